#pragma once

#include "RealTimePlayer.h"

#include <cstddef>
#include <string>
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

// Largest sample-to-sample step over [from, to).
float maxStepIn (const std::vector<float>& samples, std::ptrdiff_t from, std::ptrdiff_t to);

// True when every sample in [from, to) is exactly zero.
bool allZero (const std::vector<float>& samples, std::ptrdiff_t from, std::ptrdiff_t to);

// Whether a thread was held up past one of the Platform's time-outs after
// `fromBlock` (a busy machine), so that a switch may rightly have taken the
// quick way: the audio thread paused near the 100 ms after which audio counts
// as stopped, or the silence (`shape` of the recording) ran until the fader
// gave up on the change after 0.25 s, or until the recording ended, because
// the message thread had not applied it.
bool heldUp (const Recording& rec, int fromBlock, const Shape& shape);
// What heldUp() looked at, for the log.
std::string describe (const Recording& rec, int fromBlock, const Shape& shape);
} // namespace switching
