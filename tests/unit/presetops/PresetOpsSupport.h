#pragma once

#include "tests/support/PlatformTestSupport.h"

#include "core/presets/PresetStore.h"
#include "core/settings/SharedSettings.h"

#include <gtest/gtest.h>

#include <map>

namespace presetops
{
using Bank = corvane::PresetBank;
using Identity = corvane::Platform::Identity;
using platformtest::describe;
using platformtest::plainOf;
using platformtest::setPlain;

inline std::map<juce::String, float> valuesOf (VamorProcessor& processor)
{
    return platformtest::normalisedValues (processor);
}

inline const corvane::FactoryPreset& factoryEntry (int index)
{
    return corvane::orderedFactoryPresets()[(size_t) index];
}

// True when every preset parameter holds what the values (or its default) say.
inline bool holds (platformtest::PreparedProcessor& p, const juce::NamedValueSet& values)
{
    return corvane::countChangedParameters (p.processor.parameters, values) == 0;
}

inline bool holdsFactory (platformtest::PreparedProcessor& p, int index)
{
    return holds (p, corvane::factoryValuesToSnapshot (factoryEntry (index)));
}

inline float defaultPlain (platformtest::PreparedProcessor& p, const char* id)
{
    auto& param = p.param (id);
    return param.convertFrom0to1 (param.getDefaultValue());
}

// Lets a faded change run: one block (the fader goes silent) and a timer tick.
inline void completeSwitch (platformtest::PreparedProcessor& p)
{
    p.block (512);
    p.platform().timerCallback();
}

// Each test starts with no user presets and empty preset lists.
struct Fixture : ::testing::Test
{
    void SetUp() override
    {
        corvane::userPresetsFolder().deleteRecursively();
        corvane::writeListSetting (kest::settings::keys::recentPresets, {});
        corvane::writeListSetting (kest::settings::keys::hiddenPresets, {});
        corvane::setShowHiddenPresets (false);
    }

    static juce::File writeUserPresetFile (const juce::String& name, const juce::NamedValueSet& values)
    {
        corvane::PresetRecord record;
        record.name = name;
        record.values = values;
        juce::String saved;
        EXPECT_EQ (corvane::writeUserPreset (record, true, saved), corvane::saveResult::saved);
        return corvane::userPresetFile (name);
    }

    platformtest::PreparedProcessor p;
    corvane::Platform& platform = p.platform();
};
} // namespace presetops
