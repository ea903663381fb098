#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>
#include <thread>

namespace vamor::test
{
// A host's audio thread: `processBlock` processes one block of a 441 Hz tone
// (amplitude 0.25, two channels, `blockFrames` long) and returns the peak of
// its output; it is called on a thread of its own each time a block is due at
// 48 kHz, until the loop is destroyed.
class RealTimeLoop
{
public:
    static constexpr int blockFrames = 256;
    static constexpr double sampleRate = 48000.0;

    using ProcessBlock = std::function<float (const juce::AudioBuffer<float>& input, int block)>;

    explicit RealTimeLoop (ProcessBlock processBlock);
    ~RealTimeLoop();

    int blocks() const noexcept { return done.load(); }
    // Whether the output fell silent in a block after `block` (a switch fader's mute).
    bool quietAfter (int block) const noexcept { return lastQuietBlock.load() > block; }

private:
    std::atomic<bool> stop { false };
    std::atomic<int> done { 0 };
    std::atomic<int> lastQuietBlock { -1 };
    std::thread thread;
};
} // namespace vamor::test
