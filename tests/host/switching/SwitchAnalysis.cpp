/*
 * Measures recorded output for the switching tests. analyse() finds the longest run of exact zeros
 * and the largest sample-to-sample steps, and maxStepIn() and allZero() check ranges. heldUp()
 * decides from block timing and that silence whether a busy machine disturbed a try.
 */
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
            // The comparison is strict, so the earlier of two equally long runs is kept.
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

    // The steady part ends two blocks (512 samples) before the silence so the fade-out stays out
    // of it. With no silence (-1) it runs to the end; silence at 30000 gives [from + 1, 29488).
    const auto steadyEnd = shape.silenceStart > 0 ? (std::size_t) shape.silenceStart - 512 : samples.size();
    for (std::size_t i = from + 1; i < steadyEnd && i < samples.size(); ++i)
        shape.maxStepBefore = std::max (shape.maxStepBefore, std::abs (samples[i] - samples[i - 1]));

    return shape;
}

float maxStepIn (const std::vector<float>& samples, std::ptrdiff_t from, std::ptrdiff_t to)
{
    float step = 0.0f;
    // Both ends are clamped to the vector, and an empty range gives 0.
    for (auto i = std::max<std::ptrdiff_t> (from, 0) + 1; i < std::min<std::ptrdiff_t> (to, (std::ptrdiff_t) samples.size()); ++i)
        step = std::max (step, std::abs (samples[(size_t) i] - samples[(size_t) i - 1]));
    return step;
}

bool allZero (const std::vector<float>& samples, std::ptrdiff_t from, std::ptrdiff_t to)
{
    // An out-of-range or reversed range gives false; from == to is empty and gives true.
    if (from < 0 || to > (std::ptrdiff_t) samples.size() || from > to)
        return false;
    return std::all_of (samples.begin() + from, samples.begin() + to, [] (float v) { return v == 0.0f; });
}

bool heldUp (const Recording& rec, int fromBlock, const Shape& shape)
{
    // This is 0.25 s at 48 kHz less two blocks: 12000 − 512 = 11488 samples.
    const auto givenUp = (std::ptrdiff_t) (0.25 * sampleRate) - 2 * blockSize;
    const auto silenceEnd = shape.silenceStart + shape.silenceLength;
    return rec.longestPauseMs (fromBlock) >= 90.0 || shape.silenceLength >= givenUp
           || (shape.silenceStart >= 0 && silenceEnd == (std::ptrdiff_t) rec.output.size());
}

std::string describe (const Recording& rec, int fromBlock, const Shape& shape)
{
    return "longest pause " + std::to_string (rec.longestPauseMs (fromBlock)) + " ms, silence of "
           + std::to_string (shape.silenceLength) + " samples from " + std::to_string (shape.silenceStart) + " of "
           + std::to_string (rec.output.size());
}
} // namespace switching
