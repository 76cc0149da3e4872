/*
 * Reduces repeated measurements to a median or quantile, sorting a copy so the samples keep their
 * order, and formats them as short table text.
 */
#include "bench/samples.h"

#include <cmath>
#include <cstdio>

double Samples::median() const
{
    if (values.empty())
        return 0;
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    size_t middle = sorted.size() / 2;
    // An even count averages the two middle values: 1, 2, 4, 9 gives 3.
    return sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

double Samples::quantile(double q) const
{
    if (values.empty())
        return 0;
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    // A fractional index: five values at 0.3 give 1.2, a fifth of the way from the second to the
    // third.
    double at = std::clamp(q, 0.0, 1.0) * static_cast<double>(sorted.size() - 1);
    size_t below = static_cast<size_t>(at);
    // At q = 1 the last element serves as both neighbours.
    size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (sorted[above] - sorted[below]) * (at - static_cast<double>(below));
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
    // Judged before rounding, so 9.999 prints as 10.00.
    return std::fabs(value) >= 100 ? 0 : std::fabs(value) >= 10 ? 1 : 2;
}
} // namespace

std::string medianText(const Samples& samples)
{
    return numberText(samples.median(), placesFor(samples.median()));
}

std::string rangeText(const Samples& samples)
{
    // The median sets the places for both ends: 9.5 and 12 around 10 print as 9.5-12.0.
    int places = placesFor(samples.median());
    return numberText(samples.min(), places) + "-" + numberText(samples.max(), places);
}
