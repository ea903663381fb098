#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace statehost
{
// The VST3 host keeps the module's component state in its own XML; the module's
// block ("VC2!", the length, the XML, a zero) sits inside that component state.

// The module's block inside a host state, or an empty block.
juce::MemoryBlock pluginBlock (const juce::MemoryBlock& hostState);

// The host state with the module's block replaced by `block`; empty when the host
// state holds no block.
juce::MemoryBlock withPluginBlock (const juce::MemoryBlock& hostState, const juce::MemoryBlock& block);
} // namespace statehost
