/*
 * Implements the processor helpers. The constructor sets the rate and block size, then calls
 * prepareToPlay. Each block call fills a new two-channel buffer with one steady level, runs it
 * through processBlock or processBlockBypassed, and returns that buffer as the output.
 */
#include "tests/support/PlatformTestSupport.h"

#include <gtest/gtest.h>

namespace platformtest
{
PreparedProcessor::PreparedProcessor (double sampleRate, int blockSize)
{
    // These are set before prepareToPlay, so the processor already reports this rate and block
    // size while it prepares.
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

juce::AudioBuffer<float> PreparedProcessor::block (int numSamples, float level)
{
    juce::MidiBuffer midi;
    return block (numSamples, midi, level);
}

juce::AudioBuffer<float> PreparedProcessor::block (int numSamples, juce::MidiBuffer& midi, float level)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), level, numSamples);
    processor.processBlock (buffer, midi);
    return buffer;
}

juce::AudioBuffer<float> PreparedProcessor::bypassedBlock (int numSamples, float level)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), level, numSamples);
    juce::MidiBuffer midi;
    processor.processBlockBypassed (buffer, midi);
    return buffer;
}

juce::MidiBuffer controller (int cc, int value, int channel)
{
    juce::MidiBuffer midi;
    // The event sits at sample offset 0, so it applies from the start of the block it is passed
    // with.
    midi.addEvent (juce::MidiMessage::controllerEvent (channel, cc, value), 0);
    return midi;
}
bool untilATryCounts (const std::function<bool()>& attempt, int deadlineMs)
{
    return vamor::test::waitUntil (deadlineMs, attempt);
}
} // namespace platformtest
