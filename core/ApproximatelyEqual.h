#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvane
{
// Two floats count as equal when they differ by at most the smallest normal
// float or by at most float epsilon times the larger magnitude. Infinities and
// NaNs only match exactly (so a NaN never matches). Unlike
// juce::approximatelyEqual of this JUCE version, negative values and infinities
// get a sensible tolerance.
inline bool approximatelyEqual (float a, float b) noexcept
{
    if (! std::isfinite (a) || ! std::isfinite (b))
        return a == b;

    const float diff = std::abs (a - b);
    return diff <= std::numeric_limits<float>::min()
        || diff <= std::max (std::abs (a), std::abs (b)) * std::numeric_limits<float>::epsilon();
}
} // namespace corvane
