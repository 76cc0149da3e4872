#include "bench/samples.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

double Samples::median() const
{
    if (values.empty())
        return 0;
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    size_t middle = sorted.size() / 2;
    return sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

double Samples::min() const
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

double Samples::max() const
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

std::string numberText(double value, int decimals)
{
    char text[64];
    snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

namespace {
// Three significant figures or so, never more than two places.
int placesFor(double value)
{
    double size = std::fabs(value);
    if (size >= 100)
        return 0;
    if (size >= 10)
        return 1;
    return 2;
}
} // namespace

std::string medianText(const Samples& samples)
{
    double median = samples.median();
    return numberText(median, placesFor(median));
}

std::string rangeText(const Samples& samples)
{
    int places = placesFor(samples.median());
    return numberText(samples.min(), places) + "-" + numberText(samples.max(), places);
}
