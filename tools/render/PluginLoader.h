#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <memory>

namespace vamor::tools
{
// Loads a built VST3 module the way a host does (no display needed).
// Returns null and fills `error` when the module cannot be loaded.
std::unique_ptr<juce::AudioPluginInstance> loadVst3 (const juce::File& module, double sampleRate, int blockSize,
                                                     juce::String& error);

// The number a VST3 host knows one of our parameters by: JUCE's VST3 wrapper
// derives it from the string ID (its hash, top bit cleared).
uint32_t vst3ParameterNumber (const juce::String& id);

// Finds a hosted parameter by our string ID, or null.
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& p, const juce::String& id);

// Sets a parameter from a text the way a host's text field does (the plug-in
// parses it), inside one change gesture. Returns false when the ID is unknown.
bool setParameterFromText (juce::AudioProcessor& p, const juce::String& id, const juce::String& text);

// The index of the host program with this name, or -1. The plug-in lists its
// presets as "Category - Name"; either form finds one.
int findProgram (juce::AudioProcessor& p, const juce::String& name);

// Selects host program `index` and runs the message loop until the plug-in has
// taken it (it loads a program on its message thread), for at most
// `deadlineMs`. True when it has, or when the program was already the current one.
bool selectProgram (juce::AudioPluginInstance& plugin, int index, int deadlineMs = 5000);

// Runs the message loop until the plug-in's state is no longer `before`, for
// at most `deadlineMs`: a host's changes reach a plug-in's controller on the
// message thread. True when it changed.
bool waitForStateChange (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& before, int deadlineMs = 5000);

// Processes `audio` in place through `plugin` in blocks of `blockSize`.
// `sidechain` (may be null) feeds the plug-in's second input bus when the
// host has enabled it.
void processInBlocks (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, int blockSize,
                      const juce::AudioBuffer<float>* sidechain = nullptr);

// The test signal of the README's main command: drum-like hits plus a steady tone.
juce::AudioBuffer<float> makeDemoSignal (double sampleRate, double seconds);
} // namespace vamor::tools
