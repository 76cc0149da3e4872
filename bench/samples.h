#pragma once

#include <algorithm>
#include <string>
#include <vector>

// Repeated measurements of one quantity. The table shows the median, which
// one slow run cannot move, with the smallest and largest beside it.
struct Samples {
    std::vector<double> values;

    void add(double value) { values.push_back(value); }
    double median() const;
    // The value below which a share `q` (0 to 1) of them lie, interpolated
    // between the two nearest: 0.25 and 0.75 give the quartiles.
    double quantile(double q) const;
    double min() const { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
    double max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

// Plain decimal text with `decimals` places, the way the table prints figures.
std::string numberText(double value, int decimals);
// "12.3" and "11.9-13.0": fewer places for larger values, so the columns stay narrow.
std::string medianText(const Samples& samples);
std::string rangeText(const Samples& samples);
