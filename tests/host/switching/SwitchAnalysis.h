#pragma once

#include <cstddef>
#include <vector>

namespace switching
{
// What a faded switch looks like in one recorded output channel.
struct Shape
{
    std::ptrdiff_t silenceStart = -1; // first sample of the longest run of exact zeros
    std::ptrdiff_t silenceLength = 0;
    float maxStep = 0.0f;             // largest sample-to-sample step from `from` on
    float maxStepBefore = 0.0f;       // the same in the steady part before the silence
};

Shape analyse (const std::vector<float>& samples, std::size_t from);

// True when every sample in [from, to) is exactly zero.
bool allZero (const std::vector<float>& samples, std::ptrdiff_t from, std::ptrdiff_t to);
} // namespace switching
