/*
 * Turns benchmark results into rows of text and prints them. comparedRow builds a row from two
 * sets of samples; line() flattens a row into one tab-separated line and parse() reads it back.
 * printTable measures the columns first, then prints the rows figure by figure, telling met from
 * missed by the verdict's text, so verdictText and printTable must agree on that wording.
 */
#include "bench/table_row.h"

#include "bench/samples.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace {
// The dash for an empty text also keeps parse() working: getline yields no field after a trailing
// tab, so a row with an empty verdict would come back as eight fields and be refused.
std::string field(const std::string& text)
{
    std::string clean = text.empty() ? "-" : text;
    std::replace(clean.begin(), clean.end(), '\t', ' ');
    std::replace(clean.begin(), clean.end(), '\n', ' ');
    return clean;
}

// The order must match `head` in printTable and the right-aligned columns 1, 3 and 5 in
// printCells.
std::vector<std::string> cells(const TableRow& row)
{
    return {row.caseName, row.value,  row.valueRange, row.beside,
            row.besideRange, row.ratio, row.target,     row.verdict};
}

void printCells(const std::vector<std::string>& texts, const std::vector<size_t>& widths)
{
    std::string line;
    for (size_t i = 0; i < texts.size(); ++i) {
        // Figures right-aligned, words left; the last column unpadded.
        bool right = i == 1 || i == 3 || i == 5;
        // The min keeps the unsigned subtraction from wrapping when a text is wider than its
        // column, as the header is when there are no rows and the widths are still 0.
        std::string padding(i + 1 < texts.size() ? widths[i] - std::min(widths[i], texts[i].size()) : 0, ' ');
        line += "  " + (right ? padding + texts[i] : texts[i] + padding);
    }
    printf("%s\n", line.c_str());
}
} // namespace

std::string TableRow::line() const
{
    std::string text = field(figure);
    for (const std::string& cell : cells(*this))
        text += "\t" + field(cell);
    return text;
}

bool TableRow::parse(const std::string& line, TableRow* row)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');)
        fields.push_back(field);
    // Checked before `row` is written, so a refused line leaves it untouched.
    if (fields.size() != 9)
        return false;
    *row = {fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6], fields[7], fields[8]};
    return true;
}

std::string verdictText(bool met, const std::string& shortfall)
{
    return met ? "met" : "missed by " + shortfall;
}

TableRow comparedRow(const std::string& figure, const std::string& caseName, const Samples& ours,
                     const Samples& theirs, int places, double target, const std::string& targetText)
{
    // The verdict uses the unrounded ratio: 1.004 against a target of 1 with two places prints as
    // 1.00, yet is missed by 0.004.
    double ratio = ours.median() / theirs.median(), shortfall = ratio - target;
    // A miss finer than the ratio's places still shows a digit of its own.
    return {figure, caseName, medianText(ours), rangeText(ours), medianText(theirs), rangeText(theirs),
            numberText(ratio, places), target > 0 ? "<= " + targetText : "",
            target > 0 ? verdictText(ratio <= target, numberText(shortfall, shortfall < 0.001 ? 4 : shortfall < 0.01 ? 3 : places)) : ""};
}

void printTable(const std::vector<TableRow>& rows)
{
    const std::vector<std::string> head = {"case", "djvu320", "min-max", "beside", "min-max", "ratio",
                                           "target", "verdict"};
    std::vector<size_t> widths(head.size());
    std::vector<std::string> figures;
    for (const TableRow& row : rows) {
        if (std::find(figures.begin(), figures.end(), row.figure) == figures.end())
            figures.push_back(row.figure);
        std::vector<std::string> texts = cells(row);
        for (size_t i = 0; i < texts.size(); ++i)
            widths[i] = std::max({widths[i], field(texts[i]).size(), head[i].size()});
    }
    printf("\n");
    printCells(head, widths);
    int met = 0;
    std::vector<std::string> missed;
    for (const std::string& figure : figures) {
        printf("\n%s\n", figure.c_str());
        for (const TableRow& row : rows) {
            if (row.figure != figure)
                continue;
            std::vector<std::string> texts = cells(row);
            std::transform(texts.begin(), texts.end(), texts.begin(), field);
            printCells(texts, widths);
            // A row without a target has an empty verdict and counts as neither.
            met += row.verdict == "met";
            if (row.verdict.rfind("missed", 0) == 0)
                missed.push_back(figure + ": " + row.caseName + ": " + row.verdict);
        }
    }
    printf("\nTargets: %d met, %zu missed.\n", met, missed.size());
    for (const std::string& miss : missed)
        printf("  missed: %s\n", miss.c_str());
}
