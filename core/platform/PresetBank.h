#pragma once

#include <juce_core/juce_core.h>

namespace corvane
{
// Where the current preset came from: the factory list, the user presets folder or
// any other preset file.
enum class PresetBank : int32_t
{
    factory = 0,
    user = 1,
    file = 2
};

// "user", "file", and "factory" for every other value.
inline juce::String presetBankText (PresetBank bank)
{
    switch (bank)
    {
        case PresetBank::user: return "user";
        case PresetBank::file: return "file";
        case PresetBank::factory: break;
    }
    return "factory";
}

// Exactly "user" or "file"; any other text (letter case counts) is the factory bank.
inline PresetBank presetBankFromText (const juce::String& text)
{
    if (text == "user")
        return PresetBank::user;
    if (text == "file")
        return PresetBank::file;
    return PresetBank::factory;
}
} // namespace corvane
