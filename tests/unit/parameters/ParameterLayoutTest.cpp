/*
 * Tests the plugin's parameter layout through a parameter tree owned by a minimal processor. A
 * table lists every parameter in host order with its kind, range, default, label, automation flag
 * and choices, and each host parameter is compared against its row. Further tests cover the
 * value-to-text and text-to-value conversions, the logarithmic release range, which parameters
 * belong to the session, and a parameterised table for formatFixed's rounding and signs.
 */
#include "core/ParameterIds.h"
#include "core/ParameterLayout.h"
#include "tests/support/MinimalProcessor.h"

#include <gtest/gtest.h>

namespace
{
// The smallest processor that can own the parameter tree.
class LayoutHost : public vamor::test::MinimalProcessor
{
public:
    // The tree is built from the layout function with no undo manager.
    LayoutHost() : tree (*this, nullptr, "VAMOR", corvane::createParameterLayout()) {}

    juce::AudioProcessorValueTreeState tree;
};

class ParameterLayout : public ::testing::Test
{
protected:
    // Declared before the host so the framework is initialised before the tree is built and shut
    // down after it is destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    LayoutHost host;

    juce::RangedAudioParameter& param (const char* id)
    {
        auto* p = host.tree.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    // Converts a plain value to the 0 to 1 range, then asks the parameter for text of at most 1024
    // characters.
    juce::String textFor (const char* id, float plain)
    {
        auto& p = param (id);
        return p.getText (p.convertTo0to1 (plain), 1024);
    }

    // Parses text to the 0 to 1 range, then converts back to a plain value, so out-of-range
    // numbers arrive clamped.
    float valueFor (const char* id, const juce::String& text)
    {
        auto& p = param (id);
        return p.convertFrom0to1 (p.getValueForText (text));
    }
};

enum class Kind
{
    choice,
    floating,
    boolean
};

struct Row
{
    const char* id;
    const char* name;
    Kind kind;
    float low, high, defaultValue;
    const char* label;
    bool automatable;
    std::vector<const char*> choices;
};

// Built once on first use; row order must match both the host's parameter order and the id list.
const std::vector<Row>& table()
{
    static const std::vector<Row> rows = {
        { "mode", "Mode", Kind::choice, 0, 2, 0, "", true, { "SLAM", "EXPAND", "GATE" } },
        { "amount", "Amount", Kind::floating, 0, 10, 1.5f, "", true, {} },
        { "release", "Release", Kind::floating, 0.05f, 5, 0.3f, "s", true, {} },
        { "mix", "Dry/Wet", Kind::floating, 0, 100, 50, "%", true, {} },
        { "output", "Output", Kind::floating, -15, 15, -4, "dB", true, {} },
        { "attack", "Attack", Kind::choice, 0, 1, 0, "", true, { "FAST", "SLOW" } },
        { "hfdet", "HF Detect", Kind::boolean, 0, 1, 0, "", true, {} },
        { "autogain", "Auto Gain", Kind::boolean, 0, 1, 1, "", true, {} },
        { "extsc", "Ext S/C", Kind::boolean, 0, 1, 0, "", true, {} },
        { "schpf", "SC HPF", Kind::choice, 0, 5, 0, "", true, { "Off", "30 Hz", "60 Hz", "120 Hz", "200 Hz", "250 Hz" } },
        { "link", "Stereo Link", Kind::choice, 0, 4, 0, "", true, { "100 %", "75 %", "50 %", "25 %", "Off" } },
        { "stmode", "Stereo Mode", Kind::choice, 0, 2, 0, "", true, { "Stereo", "Mid", "Side" } },
        { "range", "Range", Kind::choice, 0, 3, 3, "", true, { "10 dB", "20 dB", "40 dB", "60 dB" } },
        { "smart", "Smart Release", Kind::boolean, 0, 1, 1, "", true, {} },
        { "colour", "VCA Colour", Kind::boolean, 0, 1, 1, "", true, {} },
        { "bypass", "Bypass", Kind::boolean, 0, 1, 0, "", true, {} },
        { "delta", "Delta", Kind::boolean, 0, 1, 0, "", false, {} },
        { "sclisten", "SC Listen", Kind::boolean, 0, 1, 0, "", false, {} },
    };
    return rows;
}

TEST_F (ParameterLayout, EighteenParametersInHostOrderWithTheirAttributes)
{
    const auto& params = host.getParameters();
    ASSERT_EQ (params.size(), 18);
    ASSERT_EQ (table().size(), 18u);

    for (int i = 0; i < 18; ++i)
    {
        const auto& row = table()[(size_t) i];
        SCOPED_TRACE (row.id);
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);

        EXPECT_EQ (p->getParameterID(), row.id);
        // The same index must give the same id in the shared id list.
        EXPECT_STREQ (corvane::ids::all[i], row.id);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_EQ (p->getLabel(), row.label);
        EXPECT_EQ (p->isAutomatable(), row.automatable);
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_FALSE (p->isOrientationInverted());
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.low);
        EXPECT_FLOAT_EQ (range.end, row.high);
        // The default is checked after a round trip through the normalised range, within 1e-5.
        EXPECT_NEAR (p->convertFrom0to1 (p->getDefaultValue()), row.defaultValue, 1e-5f);
        // Nothing has changed the tree yet, so each current value still equals its default.
        EXPECT_NEAR (p->convertFrom0to1 (p->getValue()), row.defaultValue, 1e-5f);

        switch (row.kind)
        {
            case Kind::choice:
            {
                auto* c = dynamic_cast<juce::AudioParameterChoice*> (p);
                ASSERT_NE (c, nullptr);
                ASSERT_EQ (c->choices.size(), (int) row.choices.size());
                for (int k = 0; k < c->choices.size(); ++k)
                {
                    EXPECT_EQ (c->choices[k], row.choices[(size_t) k]);
                    // Each choice must print as its own text and parse back to its index.
                    EXPECT_EQ (p->getText (c->convertTo0to1 ((float) k), 100), row.choices[(size_t) k]);
                    EXPECT_EQ (valueFor (row.id, row.choices[(size_t) k]), (float) k);
                }
                break;
            }
            case Kind::boolean:
                ASSERT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr);
                EXPECT_EQ (p->getText (1.0f, 100), "On");
                EXPECT_EQ (p->getText (0.0f, 100), "Off");
                EXPECT_EQ (p->getValueForText ("On"), 1.0f);
                // Parsing "off" in lower case gives 0, so boolean text is read regardless of case.
                EXPECT_EQ (p->getValueForText ("off"), 0.0f);
                break;
            case Kind::floating:
                ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr);
                // An interval of 0 keeps the float parameters continuous.
                EXPECT_EQ (range.interval, 0.0f);
                break;
        }
    }
}

TEST_F (ParameterLayout, SessionParametersAreBypassDeltaAndListen)
{
    for (int i = 0; i < corvane::ids::numParameters; ++i)
        EXPECT_EQ (corvane::ids::isSessionParameter (corvane::ids::all[i]), i >= 15) << corvane::ids::all[i];
}

struct TextCase
{
    const char* id;
    float plain;
    const char* text;
};

TEST_F (ParameterLayout, ValueToText)
{
    // Amount shows one decimal, mix a whole percent rounded half away from zero, and output a sign
    // for positive values but none for a zero result; release shows whole milliseconds under one
    // second and seconds with two decimals from one second on.
    const TextCase cases[] = {
        { "amount", 1.5f, "1.5" },     { "amount", 10.0f, "10.0" },    { "amount", 0.0f, "0.0" },
        { "amount", 0.04f, "0.0" },    { "amount", 7.36f, "7.4" },     { "mix", 50.0f, "50 %" },
        { "mix", 49.5f, "50 %" },      { "mix", 0.0f, "0 %" },         { "mix", 100.0f, "100 %" },
        { "output", -4.0f, "-4.0 dB" }, { "output", 3.5f, "+3.5 dB" }, { "output", 0.0f, "0.0 dB" },
        { "output", -0.04f, "0.0 dB" }, { "output", 0.05f, "+0.1 dB" }, { "output", -0.06f, "-0.1 dB" },
        { "output", 15.0f, "+15.0 dB" }, { "output", -15.0f, "-15.0 dB" },
        { "release", 0.3f, "300 ms" }, { "release", 0.05f, "50 ms" },  { "release", 0.999f, "999 ms" },
        { "release", 1.0f, "1.00 s" }, { "release", 5.0f, "5.00 s" },  { "release", 2.345f, "2.35 s" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (textFor (c.id, c.plain), c.text) << c.id << " " << c.plain;
}

TEST_F (ParameterLayout, TextToValueReadsTheLeadingNumberAndClamps)
{
    // A bare release number is read as seconds and "ms" divides it by 1000; the result is clamped,
    // so "9" gives 5, "1 ms" gives 0.05, and text with no number reads as 0 and clamps to the low
    // end.
    const TextCase cases[] = {
        { "release", 0.3f, "300 ms" },  { "release", 0.3f, "0.3" },    { "release", 3.0f, "3000 ms" },
        { "release", 5.0f, "9" },       { "release", 0.05f, "1 ms" },  { "release", 0.25f, "250 ms" },
        { "release", 1.5f, "1.5" },     { "release", 1.5f, "1.5 s" },  { "release", 5.0f, "300 MS" }, // "ms" only in lower case
        { "release", 0.05f, "fast" },
        { "amount", 0.0f, "abc" },      { "amount", 7.25f, "7.25" },   { "amount", 10.0f, "12" },
        { "amount", 0.0f, "-3" },       { "amount", 3.5f, "3.5 dB" },
        { "mix", 49.5f, "49.5 %" },     { "mix", 100.0f, "150" },      { "mix", 0.0f, "-1 %" },
        { "output", -15.0f, "-20 dB" }, { "output", 3.5f, "+3.5 dB" }, { "output", 2.0f, "2" },
        { "output", 15.0f, "99" },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (valueFor (c.id, c.text), c.plain, 1e-5f * std::max (1.0f, std::abs (c.plain)))
            << c.id << " \"" << c.text << "\"";
}

TEST_F (ParameterLayout, ReleaseIsLogarithmicFromFiftyMillisecondsToFiveSeconds)
{
    auto& p = param ("release");
    const auto& range = p.getNormalisableRange();
    // Plain values follow 0.05 times 100 to the power of the normalised value: 0.5 gives 0.05 x 10
    // = 0.5 s, and 0.25 gives 0.05 x sqrt 10, about 0.158 s.
    const std::pair<float, float> points[] = { { 0.0f, 0.05f }, { 0.25f, 0.15811388f }, { 0.5f, 0.5f },
                                               { 0.75f, 1.5811388f }, { 1.0f, 5.0f } };
    for (const auto& [normalised, plain] : points)
    {
        EXPECT_NEAR (range.convertFrom0to1 (normalised), plain, plain * 1e-5f);
        EXPECT_NEAR (range.convertTo0to1 (plain), normalised, 1e-5f);
    }
    // Normalised 0.5 maps to 0.5 s, which is under a second and so prints in milliseconds.
    EXPECT_EQ (p.getText (0.5f, 100), "500 ms");
    // Legal values are clamped to the range, and a value inside it is left unchanged.
    EXPECT_FLOAT_EQ (range.snapToLegalValue (9.0f), 5.0f);
    EXPECT_FLOAT_EQ (range.snapToLegalValue (0.001f), 0.05f);
    EXPECT_FLOAT_EQ (range.snapToLegalValue (0.7f), 0.7f);
}

struct FormatCase
{
    double value;
    int decimals;
    bool plusSign;
    const char* text;
};

class FormatFixed : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P (FormatFixed, RoundsHalvesAwayFromZeroAndNeverSignsZero)
{
    const auto c = GetParam();
    EXPECT_EQ (corvane::formatFixed (c.value, c.decimals, c.plusSign), c.text);
}

// Each case gives value, decimals and whether a plus sign is wanted; 999.96 at one decimal carries
// to 1000.0, and -0.004 at two decimals rounds to an unsigned zero.
INSTANTIATE_TEST_SUITE_P (Table, FormatFixed,
                          ::testing::Values (FormatCase { 0.25, 1, false, "0.3" },   // half away from zero,
                                             FormatCase { -0.25, 1, true, "-0.3" },  // not to even
                                             FormatCase { 2.5, 0, false, "3" },
                                             FormatCase { -2.5, 0, false, "-3" },
                                             FormatCase { 0.5, 0, true, "+1" },
                                             FormatCase { -0.04, 1, true, "0.0" },   // no signed zero
                                             FormatCase { -0.0, 1, true, "0.0" },
                                             FormatCase { 0.0, 0, true, "0" },
                                             FormatCase { -0.004, 2, false, "0.00" },
                                             FormatCase { 0.07, 2, false, "0.07" },  // padded fraction
                                             FormatCase { -1.06, 1, false, "-1.1" },
                                             FormatCase { 5.0, 2, true, "+5.00" },
                                             FormatCase { 1234567.891, 2, false, "1234567.89" },
                                             FormatCase { 999.96, 1, false, "1000.0" }));
} // namespace
