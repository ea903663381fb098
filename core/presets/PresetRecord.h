#pragma once

#include <juce_core/juce_core.h>

namespace corvane
{
struct PresetMeta
{
    juce::String category { "User" }; // shown as "User" when empty
    juce::StringArray tags;           // lower case, without "#"
    juce::String description;
};

// One preset as stored: parameter ID to plain value (a double).
struct PresetRecord
{
    juce::String name;
    PresetMeta meta;
    juce::NamedValueSet values;
};
} // namespace corvane
