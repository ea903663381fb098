#pragma once

#include "tests/support/JuceTestEnvironment.h"
#include "tools/render/PluginLoader.h"

#include <memory>
#include <vector>

// The built VAMOR.vst3, loaded through JUCE's VST3 hosting for one test.
// Hosting needs a message manager: the including program gets JUCE set up.
struct HostedPlugin
{
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 256;

    static juce::File moduleFile();

    // Loads the module; a failure fails the calling test and leaves it empty.
    HostedPlugin();
    ~HostedPlugin();

    explicit operator bool() const { return instance != nullptr; }
    juce::AudioPluginInstance& operator*() const { return *instance; }
    juce::AudioPluginInstance* operator->() const { return instance.get(); }

    // Applies `layout` (when given) and prepares for playback.
    bool prepare (const juce::AudioProcessor::BusesLayout& layout = {});

    // A hosted parameter by our string ID; throws when the plug-in lacks it.
    juce::AudioProcessorParameter& param (const char* id) const;
    void set (const char* id, const juce::String& text) const;

    // Runs `main` (and `sidechain`, when the bus is enabled) through the
    // plug-in in blocks, in place; returns the main output.
    juce::AudioBuffer<float> process (const juce::AudioBuffer<float>& main,
                                      const juce::AudioBuffer<float>* sidechain = nullptr) const;

    std::unique_ptr<juce::AudioPluginInstance> instance;
};

namespace testsignal
{
juce::AudioBuffer<float> sine (int channels, int samples, float amplitude, double hz);
float rmsDb (const juce::AudioBuffer<float>& b, int start = 0, int length = -1);
float peak (const juce::AudioBuffer<float>& b, int start = 0, int length = -1);
} // namespace testsignal

juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out,
                                              const juce::AudioChannelSet& sidechain);
