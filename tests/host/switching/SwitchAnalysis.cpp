#include "SwitchAnalysis.h"

#include <algorithm>
#include <cmath>

namespace switching
{
Shape analyse (const std::vector<float>& samples, std::size_t from)
{
    Shape shape;
    std::ptrdiff_t runStart = -1;
    for (std::size_t i = from; i < samples.size(); ++i)
    {
        if (samples[i] == 0.0f)
        {
            if (runStart < 0)
                runStart = (std::ptrdiff_t) i;
            const auto length = (std::ptrdiff_t) i - runStart + 1;
            if (length > shape.silenceLength)
            {
                shape.silenceLength = length;
                shape.silenceStart = runStart;
            }
        }
        else
        {
            runStart = -1;
        }

        if (i > from)
            shape.maxStep = std::max (shape.maxStep, std::abs (samples[i] - samples[i - 1]));
    }

    const auto steadyEnd = shape.silenceStart > 0 ? (std::size_t) shape.silenceStart - 512 : samples.size();
    for (std::size_t i = from + 1; i < steadyEnd && i < samples.size(); ++i)
        shape.maxStepBefore = std::max (shape.maxStepBefore, std::abs (samples[i] - samples[i - 1]));

    return shape;
}

bool allZero (const std::vector<float>& samples, std::ptrdiff_t from, std::ptrdiff_t to)
{
    if (from < 0 || to > (std::ptrdiff_t) samples.size() || from > to)
        return false;
    return std::all_of (samples.begin() + from, samples.begin() + to, [] (float v) { return v == 0.0f; });
}
} // namespace switching
