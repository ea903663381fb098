#pragma once

#include "tests/unit/platform/TestSupport.h"

#include "core/presets/PresetStore.h"

#include <map>

namespace presetops
{
using Bank = corvane::PresetBank;
using Identity = corvane::Platform::Identity;

// Every parameter's normalised value, by ID.
inline std::map<juce::String, float> valuesOf (VamorProcessor& processor)
{
    std::map<juce::String, float> values;
    for (auto* parameter : processor.getParameters())
        if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[p->paramID] = p->getValue();
    return values;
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

inline void setPlain (platformtest::PreparedProcessor& p, const char* id, float plain)
{
    auto& param = p.param (id);
    param.beginChangeGesture();
    param.setValueNotifyingHost (param.convertTo0to1 (plain));
    param.endChangeGesture();
}

inline float plainOf (platformtest::PreparedProcessor& p, const char* id)
{
    auto& param = p.param (id);
    return param.convertFrom0to1 (param.getValue());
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

inline juce::String describe (const Identity& id)
{
    return id.presetName + "/" + corvane::presetBankText (id.bank) + "/" + juce::String (id.activeSlot);
}
} // namespace presetops

#include "core/settings/SharedSettings.h"

#include <gtest/gtest.h>

namespace presetops
{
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
