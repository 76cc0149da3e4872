#pragma once

#include <string>

// One row of the benchmark table. The programs print rows as lines of
// tab-separated fields and bench/run lines them up under one header, so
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

    void print() const;
};

// "met" when `met`, otherwise "missed by " and how far.
std::string verdictText(bool met, const std::string& shortfall);
