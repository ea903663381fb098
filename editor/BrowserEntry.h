#pragma once

#include "core/presets/PresetRecord.h"
#include "core/presets/UserPresetPath.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace corvane::ui
{
// One preset as the browser feed and the quick-start tiles see it.
struct BrowserEntry
{
    bool isUser = false;
    int index = 0; // factory: position in orderedFactoryPresets; user: in listUserPresets, unreadable files counted
    juce::String name;
    juce::String category;
    juce::String description;
    juce::StringArray tags;
    bool hidden = false;
    int quickStartOrder = -1;
    juce::NamedValueSet values; // every preset parameter, defaults filled in

    float valueOf (const char* parameterId, float fallback) const;
};

// Every listed factory preset, then every readable user preset file. User
// presets come from the kept records, so unchanged files are not read again.
std::vector<BrowserEntry> buildBrowserEntries (juce::AudioProcessorValueTreeState& tree);

// The two halves of that list: the listed factory presets, and one readable user file.
std::vector<BrowserEntry> factoryBrowserEntries (juce::AudioProcessorValueTreeState& tree);
BrowserEntry userBrowserEntry (juce::AudioProcessorValueTreeState& tree, const UserPresetPath& file,
                               const PresetRecord& record, int index);

// "SLAM", "EXPAND" or "GATE".
juce::String modeLabel (const BrowserEntry& entry);

// One line of the main settings, such as "AMT 4.0 · FAST · REL 100 ms · MIX 45 % · HF DET".
juce::String presetSummary (const BrowserEntry& entry);
} // namespace corvane::ui
