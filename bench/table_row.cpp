#include "bench/table_row.h"

#include <cstdio>

namespace {
std::string field(const std::string& text)
{
    std::string clean = text.empty() ? "-" : text;
    for (char& c : clean)
        if (c == '\t' || c == '\n')
            c = ' ';
    return clean;
}
} // namespace

void TableRow::print() const
{
    printf("%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", field(figure).c_str(), field(caseName).c_str(),
           field(value).c_str(), field(valueRange).c_str(), field(beside).c_str(),
           field(besideRange).c_str(), field(ratio).c_str(), field(target).c_str(),
           field(verdict).c_str());
    fflush(stdout);
}

std::string verdictText(bool met, const std::string& shortfall)
{
    return met ? "met" : "missed by " + shortfall;
}
