#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace vamor::tools
{
// Loads a built VST3 module the way a host does (no display needed).
// Returns null and fills `error` when the module cannot be loaded.
std::unique_ptr<juce::AudioPluginInstance> loadVst3 (const juce::File& module, double sampleRate, int blockSize,
                                                     juce::String& error);

// Finds a parameter by its ID (the host-side parameter's ID), or null.
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& p, const juce::String& id);

// Sets a parameter from a text the way a host's text field does, or from a plain
// number when the text is numeric and the parameter is continuous. Returns false
// when the ID is unknown.
bool setParameterFromText (juce::AudioProcessor& p, const juce::String& id, const juce::String& text);

// Processes `audio` in place through `plugin` in blocks of `blockSize`.
void processInBlocks (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, int blockSize);

// The test signal of the README's main command: drum-like hits plus a steady tone.
juce::AudioBuffer<float> makeDemoSignal (double sampleRate, double seconds);
} // namespace vamor::tools
