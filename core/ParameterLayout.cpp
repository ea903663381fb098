/*
 * Builds the plug-in's host parameter layout. It has four float parameters with their own text
 * conversions, release among them on a logarithmic range, plus choice and bool parameters, each
 * added in the order of ids::all with version 1 IDs. formatFixed produces the locale-free number
 * text that the value-to-text functions wrap with units. Small helpers adapt plain function
 * pointers to the std::function shapes that JUCE's parameter attributes take.
 */
#include "core/ParameterLayout.h"
#include "core/ParameterIds.h"

#include <cmath>
#include <cstdint>

namespace corvane
{
// Rounds to a whole count of the smallest unit, then splits its magnitude into whole and
// fractional parts so the sign is added once at the end. For example, value -1.25 with 1 decimal
// gives scaled -13 (llround of -12.5), m 13, text "1.3", result "-1.3"; -0.04 with 1 decimal
// rounds to 0 and gives "0.0".
juce::String formatFixed (double value, int decimals, bool plusSign)
{
    const auto scale = std::pow (10.0, decimals);
    const auto scaled = (int64_t) std::llround (value * scale); // halves away from zero
    const auto m = (uint64_t) (scaled < 0 ? -scaled : scaled);

    juce::String text;
    if (decimals > 0)
    {
        // paddedLeft restores the fraction's leading zeros: m 1005 with 2 decimals splits into 10
        // and 5 and becomes "10.05", not "10.5".
        const auto divisor = (uint64_t) scale;
        text = juce::String ((juce::uint64) (m / divisor)) + "."
             + juce::String ((juce::uint64) (m % divisor)).paddedLeft ('0', decimals);
    }
    else
    {
        text = juce::String ((juce::uint64) m);
    }

    if (scaled < 0)
        return "-" + text;
    // plusSign applies only to a nonzero rounded value, so 0.04 with one decimal gives "0.0", not
    // "+0.0".
    if (plusSign && scaled != 0)
        return "+" + text;
    return text;
}

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// Maps normalised v in 0..1 to s * (e/s)^v, so 0.5 gives 0.05 * 100^0.5 = 0.5 s. The second lambda
// is its inverse, and the third clamps plain values into 0.05..5 rather than snapping them to an
// interval.
juce::NormalisableRange<float> releaseRange()
{
    constexpr float start = 0.05f, end = 5.0f;
    return { start, end,
             [] (float s, float e, float v) { return s * std::pow (e / s, v); },
             [] (float s, float e, float plain) { return std::log (plain / s) / std::log (e / s); },
             [] (float s, float e, float plain) { return juce::jlimit (s, e, plain); } };
}

// For parameters whose text starts with the plain number; getFloatValue reads that leading number.
std::function<float (const juce::String&)> number()
{
    return [] (const juce::String& t) { return t.getFloatValue(); };
}

// Adapts a plain function to JUCE's value-to-text callback, ignoring the maximum-length argument.
std::function<juce::String (float, int)> text (juce::String (*f) (float))
{
    return [f] (float v, int) { return f (v); };
}

juce::String amountToText (float v) { return formatFixed (v, 1, false); }
juce::String mixToText (float v) { return formatFixed (v, 0, false) + " %"; }
juce::String outputToText (float v) { return formatFixed (v, 1, true) + " dB"; }

// Below one second shows whole milliseconds, otherwise two decimals of seconds: 0.3 gives "300
// ms", 1.234 gives "1.23 s".
juce::String releaseValueToText (float v)
{
    if (v < 1.0f)
        return formatFixed ((double) v * 1000.0, 0, false) + " ms";
    return formatFixed (v, 2, false) + " s";
}

// Text containing "ms" is read as milliseconds, so "300 ms" gives 0.3, while "1.23 s" or a bare
// "2" is taken as seconds.
float releaseTextToValue (const juce::String& t)
{
    const auto v = t.getFloatValue();
    return t.contains ("ms") ? v / 1000.0f : v;
}

// Each maker gives the ID version hint 1 and hands ownership of the new parameter to the layout.
void makeBoolParameter (Layout& layout, const char* id, const char* name, bool defaultValue,
                        juce::AudioParameterBoolAttributes attributes = {})
{
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, defaultValue, attributes));
}

void makeChoiceParameter (Layout& layout, const char* id, const char* name, const juce::StringArray& choices,
                          int defaultIndex)
{
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name, choices, defaultIndex));
}

void makeFloatParameter (Layout& layout, const char* id, const char* name, juce::NormalisableRange<float> range,
                         float defaultValue, juce::AudioParameterFloatAttributes attributes)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name, range, defaultValue, attributes));
}

// Bundles a unit label with text conversions in both directions for one float parameter.
juce::AudioParameterFloatAttributes floatAttributes (juce::String (*toText) (float), const char* label,
                                                     std::function<float (const juce::String&)> fromText)
{
    return juce::AudioParameterFloatAttributes()
        .withLabel (label)
        .withStringFromValueFunction (text (toText))
        .withValueFromStringFunction (std::move (fromText));
}
} // namespace

// Parameters are added in the same order as ids::all, which fixes their host index. The linear
// ranges have interval 0, so float values are continuous.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    Layout layout;
    const juce::NormalisableRange<float> linear0to10 { 0.0f, 10.0f, 0.0f, 1.0f };
    const juce::NormalisableRange<float> linear0to100 { 0.0f, 100.0f, 0.0f, 1.0f };
    const juce::NormalisableRange<float> linearOutput { -15.0f, 15.0f, 0.0f, 1.0f };

    makeChoiceParameter (layout, ids::mode, "Mode", { "SLAM", "EXPAND", "GATE" }, 0);
    makeFloatParameter (layout, ids::amount, "Amount", linear0to10, 1.5f, floatAttributes (amountToText, "", number()));
    makeFloatParameter (layout, ids::release, "Release", releaseRange(), 0.3f,
                        floatAttributes (releaseValueToText, "s", releaseTextToValue));
    makeFloatParameter (layout, ids::mix, "Dry/Wet", linear0to100, 50.0f, floatAttributes (mixToText, "%", number()));
    makeFloatParameter (layout, ids::output, "Output", linearOutput, -4.0f, floatAttributes (outputToText, "dB", number()));
    makeChoiceParameter (layout, ids::attack, "Attack", { "FAST", "SLOW" }, 0);
    makeBoolParameter (layout, ids::hfdet, "HF Detect", false);
    makeBoolParameter (layout, ids::autogain, "Auto Gain", true);
    makeBoolParameter (layout, ids::extsc, "Ext S/C", false);
    makeChoiceParameter (layout, ids::schpf, "SC HPF", { "Off", "30 Hz", "60 Hz", "120 Hz", "200 Hz", "250 Hz" }, 0);
    makeChoiceParameter (layout, ids::link, "Stereo Link", { "100 %", "75 %", "50 %", "25 %", "Off" }, 0);
    makeChoiceParameter (layout, ids::stmode, "Stereo Mode", { "Stereo", "Mid", "Side" }, 0);
    // Range defaults to index 3, "60 dB"; every other choice parameter here defaults to its first
    // entry.
    makeChoiceParameter (layout, ids::range, "Range", { "10 dB", "20 dB", "40 dB", "60 dB" }, 3);
    makeBoolParameter (layout, ids::smart, "Smart Release", true);
    makeBoolParameter (layout, ids::colour, "VCA Colour", true);
    makeBoolParameter (layout, ids::bypass, "Bypass", false);
    // Delta and SC Listen are the only parameters here marked not automatable.
    makeBoolParameter (layout, ids::delta, "Delta", false, juce::AudioParameterBoolAttributes().withAutomatable (false));
    makeBoolParameter (layout, ids::sclisten, "SC Listen", false, juce::AudioParameterBoolAttributes().withAutomatable (false));
    return layout;
}
} // namespace corvane
