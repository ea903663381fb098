/*
 * Checks the editor's help texts: how helpLine joins a label and text, exact-key lookup in the
 * help text table, and parameterText, which reads a live VamorProcessor parameter's current text.
 * The ParameterText fixture sets the framework up before the processor and sets parameters by
 * their plain values.
 */
#include "core/ParameterIds.h"
#include "core/VamorProcessor.h"
#include "editor/ControlHelpTexts.h"

#include <gtest/gtest.h>

namespace
{
using corvane::ui::controlHelpText;
using corvane::ui::controlHelpTexts;
using corvane::ui::helpLine;
using corvane::ui::parameterText;

// A middle dot with a space on each side, built from UTF-8 bytes so the test does not depend on
// the source file's encoding.
const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");

TEST (HelpLine, JoinsLabelAndTextWithAMiddleDot)
{
    const auto line = helpLine ("OUTPUT", "level");
    EXPECT_EQ (line, "OUTPUT" + dot + "level");
    // "OUTPUT" fills indices 0 to 5 and index 6 is the space, so index 7 is the dot itself.
    EXPECT_EQ (line[7], (juce::juce_wchar) 0x00b7);
    // Null parts count as empty, leaving just the separator.
    EXPECT_EQ (helpLine (nullptr, nullptr), dot);
    EXPECT_EQ (helpLine ("IN", nullptr), "IN" + dot);
}

TEST (ControlHelpText, LooksUpKeysExactly)
{
    struct Case { const char* key; const char* expectedStart; };
    // Lookup is exact: other casing, a trailing space or an empty key gives an empty text.
    const Case cases[] = {
        { "mix", "DRY/WET \xc2\xb7 blend the dry signal back in" },
        { "clip", "CLIP \xc2\xb7 lights when the output reaches 0 dBFS" },
        { "bypass", "IN \xc2\xb7 switch VAMOR in or out" },
        { "stmode", "Stereo mode \xc2\xb7 process both channels" },
        { "Mix", "" },
        { "MIX", "" },
        { "mix ", "" },
        { "", "" },
        { "Clip", "" },
        { "unknown", "" },
    };
    for (const auto& c : cases)
    {
        const auto text = controlHelpText (c.key);
        const auto expected = juce::String::fromUTF8 (c.expectedStart);
        if (expected.isEmpty())
            EXPECT_TRUE (text.isEmpty()) << c.key << ": " << text;
        else
            EXPECT_TRUE (text.startsWith (expected)) << c.key << ": " << text;
    }
}

TEST (ControlHelpText, EveryParameterAndTheClipLampHaveOne)
{
    for (const auto* id : corvane::ids::all)
        EXPECT_TRUE (controlHelpText (id).contains (dot)) << id;

    // One entry per parameter plus one for the clip lamp, which is not a parameter.
    EXPECT_EQ (controlHelpTexts().size(), (size_t) corvane::ids::numParameters + 1);
    // Each call returns the same container, not a fresh copy.
    EXPECT_EQ (&controlHelpTexts(), &controlHelpTexts());
}

class ParameterText : public ::testing::Test
{
protected:
    // Declared first so the framework is up before the processor member is constructed.
    juce::ScopedJuceInitialiser_GUI juce;
    VamorProcessor processor;

    void set (const char* id, float plain)
    {
        auto* p = processor.parameters.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        // Converts the plain value to the parameter's 0 to 1 range before setting it.
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }
};

TEST_F (ParameterText, ShowsTheParametersOwnTextOrAQuestionMark)
{
    // The default values' texts.
    EXPECT_EQ (parameterText (processor, "mode"), "SLAM");
    EXPECT_EQ (parameterText (processor, "schpf"), "Off");
    EXPECT_EQ (parameterText (processor, "output"), "-4.0 dB");

    set ("mode", 2.0f);
    set ("link", 2.0f);
    set ("release", 1.5f);
    EXPECT_EQ (parameterText (processor, "mode"), "GATE");
    EXPECT_EQ (parameterText (processor, "link"), "50 %");
    EXPECT_EQ (parameterText (processor, "release"), "1.50 s");

    // Any id that is not a parameter gives "?". This includes "clip", which does have a help text.
    for (const auto* unknown : { "", "Mode", "clip", "volume" })
        EXPECT_EQ (parameterText (processor, unknown), "?") << unknown;
}
} // namespace
