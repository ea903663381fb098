#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <vector>

namespace switching
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

struct Recording
{
    explicit Recording (int numBlocks);

    // The longest time between the starts of two blocks in a row from
    // `fromBlock` on (read once the recording is finished). The Platform counts
    // audio as stopped after 100 ms without a block: a pause near that long
    // means the audio thread was held up (a busy machine) and the Platform may
    // rightly have taken its quick way.
    double longestPauseMs (int fromBlock) const;

    const int numBlocks;
    std::vector<float> output;     // channel 0 of every block
    std::vector<double> startedAt; // Time::getMillisecondCounterHiRes() as each block started
    std::atomic<int> blocksDone { 0 };
    std::atomic<bool> finished { false };
};

// Plays a 441 Hz tone (amplitude 0.25, on every input channel) through
// `processor` in real time on the calling thread, with a MIDI controller
// message (CC 1, value 64) every tenth block. `beforeBlock` runs before each
// block; processBlock itself runs inside a probe::Watch.
void playInRealTime (juce::AudioProcessor& processor, Recording& rec,
                     const std::function<void (int block)>& beforeBlock = {});
} // namespace switching
