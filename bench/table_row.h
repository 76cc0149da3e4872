#pragma once

#include <string>
#include <vector>

// One row of the benchmark table. A run of the benchmark in a mode of its
// own (bench/bench.h) hands rows back as lines of tab-separated fields, so
// every field is plain text without tabs or newlines; "" prints as "-".
struct TableRow {
    std::string figure;      // which figure: rows of one figure stand together
    std::string caseName;    // what was measured
    std::string value;       // djvu320's figure (median)
    std::string valueRange;  // its min-max
    std::string beside;      // what it is compared with (median)
    std::string besideRange; // its min-max
    std::string ratio;       // value over beside, or a share
    std::string target;
    std::string verdict;     // "met", "missed by ...", or "" where there is no target

    std::string line() const;
    // A line as line() writes it; false for any other line.
    static bool parse(const std::string& line, TableRow* row);
};

// "met" when `met`, otherwise "missed by " and how far.
std::string verdictText(bool met, const std::string& shortfall);

struct Samples;
// Samples of djvu320 beside others: the medians and ranges, the ratio of the
// medians with `places` decimals and, for a target above 0, the target
// ("<= " and `targetText`) and the verdict on the ratio.
TableRow comparedRow(const std::string& figure, const std::string& caseName, const Samples& ours,
                     const Samples& theirs, int places, double target = 0, const std::string& targetText = "");

// The table: a header, then each figure's title and its rows lined up in
// columns, the figures in the order of their first row; then the closing
// note, which counts the targets and names each missed one.
void printTable(const std::vector<TableRow>& rows);
