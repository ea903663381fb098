#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

namespace corvane
{
// Tells the host that the program, the latency or what it shows of the plug-in
// changed, only from the host's own thread: the message thread while that thread is
// the host's. Called anywhere else, the news waits, merged, for the first flush
// there: under a VST3 host on Linux, once an editor is open. A VST3 host learns a
// restored program from its own state call to the controller meanwhile.
class HostDisplay
{
public:
    explicit HostDisplay (juce::AudioProcessor& p) : processor (p) {}

    // Any thread.
    void update (const juce::AudioProcessor::ChangeDetails& details);
    // Message thread: sends what waits, when this thread is the host's.
    void flush();
    bool isWaiting() const noexcept { return waiting.load() != 0; }

private:
    juce::AudioProcessor& processor;
    std::atomic<uint32_t> waiting { 0 };

    JUCE_DECLARE_NON_COPYABLE (HostDisplay)
};
} // namespace corvane
