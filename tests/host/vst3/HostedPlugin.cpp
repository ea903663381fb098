/*
 * Implements the harness the VST3 tests share: it loads the built module through the tools loader
 * at a fixed 48 kHz and 256-sample block size, then forwards layout, parameter and processing
 * calls to that instance. The expected order is construct, check the bool, prepare with an
 * optional layout, set parameters, then process. Also provides sine generation, RMS and peak
 * measurement, and a builder for main-plus-sidechain layouts.
 */
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

juce::File HostedPlugin::moduleFile()
{
    return juce::File (VAMOR_VST3_PATH);
}

HostedPlugin::HostedPlugin()
{
    juce::String error;
    instance = vamor::tools::loadVst3 (moduleFile(), sampleRate, blockSize, error);
    // The failure is non-fatal and leaves instance null, so callers must check the bool before
    // use.
    if (instance == nullptr)
        ADD_FAILURE() << "cannot load " << moduleFile().getFullPathName() << ": " << error;
}

HostedPlugin::~HostedPlugin()
{
    if (instance != nullptr)
        instance->releaseResources();
}

bool HostedPlugin::prepare (const juce::AudioProcessor::BusesLayout& layout)
{
    if (instance == nullptr)
        return false;
    // An empty layout, the default, keeps the current buses; a rejected layout returns false
    // before prepareToPlay is called.
    if ((! layout.inputBuses.isEmpty() || ! layout.outputBuses.isEmpty()) && ! instance->setBusesLayout (layout))
        return false;
    instance->prepareToPlay (sampleRate, blockSize);
    return true;
}

juce::AudioProcessorParameter& HostedPlugin::param (const char* id) const
{
    auto* p = vamor::tools::findParameter (*instance, id);
    if (p == nullptr)
        throw std::runtime_error (std::string ("no hosted parameter ") + id);
    return *p;
}

void HostedPlugin::set (const char* id, const juce::String& text) const
{
    // A rejected text is recorded as a non-fatal failure naming the parameter.
    EXPECT_TRUE (vamor::tools::setParameterFromText (*instance, id, text)) << id;
}

juce::AudioBuffer<float> HostedPlugin::process (const juce::AudioBuffer<float>& main,
                                                const juce::AudioBuffer<float>* sidechain) const
{
    // Works on a copy, so the caller's buffer stays untouched.
    juce::AudioBuffer<float> audio (main);
    vamor::tools::processInBlocks (*instance, audio, blockSize, sidechain);
    return audio;
}

namespace testsignal
{
juce::AudioBuffer<float> sine (int channels, int samples, float amplitude, double hz)
{
    juce::AudioBuffer<float> b (channels, samples);
    for (int i = 0; i < samples; ++i)
    {
        // Every channel gets the same sample value.
        const auto v = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / HostedPlugin::sampleRate);
        for (int ch = 0; ch < channels; ++ch)
            b.setSample (ch, i, v);
    }
    return b;
}

float rmsDb (const juce::AudioBuffer<float>& b, int start, int length)
{
    // A negative length means everything from start to the end.
    if (length < 0)
        length = b.getNumSamples() - start;
    double sum = 0.0;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        sum += juce::square ((double) b.getRMSLevel (ch, start, length));
    return juce::Decibels::gainToDecibels ((float) std::sqrt (sum / b.getNumChannels()), -200.0f);
}

float peak (const juce::AudioBuffer<float>& b, int start, int length)
{
    if (length < 0)
        length = b.getNumSamples() - start;
    return b.getMagnitude (start, length);
}
} // namespace testsignal

juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out,
                                              const juce::AudioChannelSet& sidechain)
{
    juce::AudioProcessor::BusesLayout layout;
    // Input bus 0 is main and bus 1 is sidechain, matching getBus (true, 1) in the tests.
    layout.inputBuses.add (in);
    layout.inputBuses.add (sidechain);
    layout.outputBuses.add (out);
    return layout;
}
