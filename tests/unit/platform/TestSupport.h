#pragma once

#include "core/VamorProcessor.h"

#include <juce_events/juce_events.h>

#include <functional>

namespace platformtest
{
// Runs the message loop on this (the message) thread for a while, or until
// `done` returns true.
void pumpMessages (double milliseconds, const std::function<bool()>& done = {});

// A processor prepared as a host does it (rate, block size, prepareToPlay).
struct PreparedProcessor
{
    explicit PreparedProcessor (double sampleRate = 48000.0, int blockSize = 512);

    corvane::Platform& platform() { return *processor.platform; }
    juce::RangedAudioParameter& param (const char* id) { return *processor.parameters.getParameter (id); }

    // One normal block of a steady level on both channels; returns the output.
    juce::AudioBuffer<float> block (int numSamples, float level = 0.5f);
    juce::AudioBuffer<float> block (int numSamples, juce::MidiBuffer& midi, float level = 0.5f);
    juce::AudioBuffer<float> bypassedBlock (int numSamples, float level = 0.5f);

    VamorProcessor processor;
};

juce::MidiBuffer controller (int cc, int value, int channel = 1);
} // namespace platformtest
