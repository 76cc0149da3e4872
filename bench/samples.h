#pragma once

#include <string>
#include <vector>

// Repeated measurements of one quantity. The table shows the median, which
// one slow run cannot move, with the smallest and largest beside it.
struct Samples {
    std::vector<double> values;

    void add(double value) { values.push_back(value); }
    bool empty() const { return values.empty(); }
    double median() const;
    double min() const;
    double max() const;
};

// Plain decimal text with `decimals` places, the way the table prints figures.
std::string numberText(double value, int decimals);

// "12.3" and "11.9-13.0" for samples of milliseconds (or any unit), with
// fewer places for larger values so the columns stay narrow.
std::string medianText(const Samples& samples);
std::string rangeText(const Samples& samples);
