#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace corvane
{
// One built-in preset: plain parameter values (choice index, 0/1, percent, dB, seconds).
// Parameters it does not list go to their defaults when it is loaded.
struct FactoryPreset
{
    juce::String category;
    juce::String name;
    std::vector<std::pair<const char*, float>> values;
    juce::String description;
    juce::StringArray tags;
};

struct FactoryPresetRow
{
    FactoryPreset preset;
    bool quickStart = false;
};

struct QuickStartTile
{
    juce::String title;
    juce::String description;
    juce::String presetName;
};

// Appends amount 3, mix 100 and output 0 for each of them the given values lack;
// the tags are the keywords lower-cased and split at spaces.
FactoryPresetRow makeFactoryPreset (const juce::String& category,
                                    const juce::String& name,
                                    bool quickStart,
                                    std::vector<std::pair<const char*, float>> values,
                                    const juce::String& description,
                                    const juce::String& keywords);

const std::vector<FactoryPresetRow>& factoryPresetTable();
const juce::StringArray& presetCategories();

// "Init", then the table grouped by category; the index is the host program number.
const std::vector<FactoryPreset>& orderedFactoryPresets();

// Index in orderedFactoryPresets of the entry with exactly that name, or -1.
int factoryPresetIndex (const juce::String& name);

const std::vector<QuickStartTile>& quickStartTiles();
} // namespace corvane
