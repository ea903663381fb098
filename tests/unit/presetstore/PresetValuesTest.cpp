/*
 * Tests the preset value layer over the processor's parameter tree. snapshotParameters captures
 * the preset parameters as plain values in a fixed order, and presetValueFor turns one stored
 * value into a parameter value, falling back to the default or clamping as needed. applySnapshot
 * writes a snapshot back, while countChangedParameters reports how many writes it would make.
 * Factory presets become sparse snapshots that snapshotParametersOver completes over the defaults.
 */
#include "core/VamorProcessor.h"
#include "core/presets/PresetStore.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <limits>

using namespace corvane;

namespace
{
// Each test gets a fresh processor. The GUI initialiser is declared first, so JUCE is set up
// before the processor is built, because members are built in declaration order.
class PresetValuesTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI framework;
    VamorProcessor processor;
    juce::AudioProcessorValueTreeState& tree = processor.parameters;

    juce::RangedAudioParameter& param (const char* id) { return *tree.getParameter (id); }
    // Maps the parameter's normalised value back to its plain range, so checks read in the same
    // units a preset stores.
    float plain (const char* id) { return param (id).convertFrom0to1 (param (id).getValue()); }
};
} // namespace

TEST_F (PresetValuesTest, SnapshotHoldsPresetParametersInOrder)
{
    const auto values = snapshotParameters (tree);

    // The fifteen preset parameters in their expected order. bypass, delta and sclisten are not
    // among them.
    const char* order[] = { "mode", "amount", "release", "mix", "output", "attack", "hfdet", "autogain",
                            "extsc", "schpf", "link", "stmode", "range", "smart", "colour" };
    ASSERT_EQ (values.size(), (int) std::size (order));
    for (int i = 0; i < values.size(); ++i)
        EXPECT_EQ (values.getName (i).toString(), order[i]);

    // Defaults are held in plain units: amount 1.5 and output -4. Range is held as its choice
    // index 3, not as a decibel value.
    EXPECT_EQ ((double) values["amount"], 1.5);
    // Release is held as a float, so the double read back is only near 0.3.
    EXPECT_NEAR ((double) values["release"], 0.3, 1.0e-6);
    EXPECT_EQ ((double) values["output"], -4.0);
    EXPECT_EQ ((double) values["range"], 3.0);
    EXPECT_TRUE (values.getVarPointer ("bypass") == nullptr);
}

TEST_F (PresetValuesTest, PresetValueForFallsBackAndClamps)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    const struct
    {
        const char* id;
        juce::var stored;
        float expected;
    } cases[] = {
        { "amount", juce::var(), 1.5f },          // missing: default
        { "amount", 7.25, 7.25f },
        { "amount", nan, 1.5f },
        { "amount", inf, 1.5f },
        { "amount", -inf, 1.5f },
        { "amount", 1.0e300, 1.5f },              // infinite as a float
        { "amount", 42.0, 10.0f },                // clamped, not defaulted
        { "output", -99.0, -15.0f },
        { "amount", "2.5", 2.5f },                // text read as a number
        { "amount", juce::var (3), 3.0f },
        { "hfdet", true, 1.0f },
        { "schpf", 2.6, 2.6f },                   // no snapping here
        { "release", 0.0, 0.05f },
    };

    for (const auto& c : cases)
    {
        juce::NamedValueSet values;
        // A void stored value stands for a missing entry: nothing is set, and presetValueFor has
        // to fall back to the default.
        if (! c.stored.isVoid())
            values.set (c.id, c.stored);
        // Non-finite values, and values too large for a float, give the default. Finite values out
        // of range are clamped: 42 goes to the top, 10, and release 0 goes up to 0.05. Text and
        // booleans are read as numbers.
        EXPECT_FLOAT_EQ (presetValueFor (param (c.id), values), c.expected) << c.id << " " << c.stored.toString();
    }
}

TEST_F (PresetValuesTest, ApplyingSetsOnlyWhatChanges)
{
    juce::NamedValueSet values;
    values.set ("amount", 4.0);
    values.set ("schpf", 2.6);      // snapped to the choice 3
    values.set ("bypass", 1.0);     // session parameters are never applied
    values.set ("unknown", 1.0);

    // A snapshot of the current state, compared with that same state, changes nothing.
    EXPECT_EQ (countChangedParameters (tree, snapshotParameters (tree)), 0);

    // Everything not listed goes to its default: mix 100 -> 50 counts as a change too.
    param ("mix").setValueNotifyingHost (1.0f);
    // Three changes: amount 1.5 to 4, schpf to choice 3, and mix back to its default 50. bypass
    // and the unknown ID add nothing.
    EXPECT_EQ (countChangedParameters (tree, values), 3);
    EXPECT_EQ (applySnapshot (tree, values), 3);

    EXPECT_FLOAT_EQ (plain ("amount"), 4.0f);
    EXPECT_FLOAT_EQ (plain ("schpf"), 3.0f);
    EXPECT_FLOAT_EQ (plain ("mix"), 50.0f);
    EXPECT_EQ (param ("bypass").getValue(), 0.0f);
    // Once applied, the same values need no further writes, so a repeated apply does nothing.
    EXPECT_EQ (countChangedParameters (tree, values), 0);
    EXPECT_EQ (applySnapshot (tree, values), 0);
}

TEST_F (PresetValuesTest, FactoryValuesOverTheDefaults)
{
    const auto& presets = orderedFactoryPresets();

    // The first factory preset, completed over the defaults, reads as the default state.
    const auto init = snapshotParametersOver (tree, factoryValuesToSnapshot (presets[0]));
    EXPECT_EQ ((double) init["amount"], 1.5);
    EXPECT_EQ ((double) init["mix"], 50.0);
    EXPECT_EQ ((double) init["output"], -4.0);

    const auto& crack = presets[(size_t) factoryPresetIndex ("Snare Crack")];
    const auto raw = factoryValuesToSnapshot (crack);
    // The raw factory entry lists only its own five parameters, amount first. Release comes back
    // as the float 0.08 widened to double.
    ASSERT_EQ (raw.size(), 5);
    EXPECT_EQ (raw.getName (0).toString(), "amount");
    EXPECT_EQ ((double) raw["release"], (double) 0.08f);

    // Filled in over the defaults, the snapshot covers all fifteen preset parameters.
    const auto full = snapshotParametersOver (tree, raw);
    EXPECT_EQ (full.size(), 15);
    EXPECT_EQ ((double) full["output"], -10.0);
    EXPECT_EQ ((double) full["range"], 3.0);

    // Applying only the sparse values sends every unlisted parameter to its default, so the tree
    // then matches the full snapshot.
    applySnapshot (tree, raw);
    EXPECT_EQ (countChangedParameters (tree, full), 0);
}
