/*
 * Holds the one-line help texts for the controls and small lookups used by the editor. The help
 * map is built once from a fixed table of rows, and each text is made by helpLine as the label, a
 * separator and the description. controlHelpText and parameterText return an empty string and "?"
 * respectively when the id is unknown.
 */
#include "editor/ControlHelpTexts.h"

#include "core/VamorProcessor.h"

namespace corvane::ui
{
juce::String helpLine (const char* label, const char* text)
{
    // A null label or text becomes empty, so the result always contains the separator.
    return juce::String::fromUTF8 (label != nullptr ? label : "")
         + juce::String::fromUTF8 (" \xc2\xb7 ")
         + juce::String::fromUTF8 (text != nullptr ? text : "");
}

const std::map<juce::String, juce::String>& controlHelpTexts()
{
    // The map is built on the first call. Initialising a function-local static is thread-safe in
    // C++11, and later calls reuse the same map.
    static const std::map<juce::String, juce::String> texts = []
    {
        struct Row { const char* key; const char* label; const char* text; };
        static constexpr Row rows[] = {
            { "mode", "MODE", "SLAM limits, EXPAND pushes quiet parts down 2:1, GATE shuts the gaps" },
            { "amount", "AMOUNT", "SLAM: how hard it limits. EXPAND / GATE: the threshold, higher acts on more" },
            { "release", "RELEASE", "seconds per 20 dB of recovery: short pumps, long glues" },
            { "mix", "DRY/WET", "blend the dry signal back in to keep the transients (parallel)" },
            { "output", "OUTPUT", "output level after the VCA" },
            { "attack", "ATTACK", "FAST: the peak detector grabs every transient. SLOW: the averaging detector lets the hit through" },
            { "hfdet", "HF DET", "the detector hears more top end: the kick pumps less, S's trigger more (de-ess)" },
            { "autogain", "AUTO GAIN", "SLAM: the gain follows the threshold, so the limited level stays put (off with EXT S/C)" },
            { "extsc", "EXT S/C", "trigger from the sidechain input: duck (SLAM) or key (GATE) from another track" },
            { "bypass", "IN", "switch VAMOR in or out (bypass)" },
            { "clip", "CLIP", "lights when the output reaches 0 dBFS" },
            { "schpf", "SC HPF", "keeps lows from triggering the VCA" },
            { "link", "Stereo link", "how much the two channels share their gain reduction" },
            { "stmode", "Stereo mode", "process both channels, the Mid or the Side only" },
            { "range", "Range", "EXPAND / GATE: how far down a closed gate goes" },
            { "smart", "Smart release", "recovers fast after short peaks, slow after long ones: less pumping" },
            { "colour", "VCA colour", "a little class-A VCA harmonics as the gain comes down" },
            { "delta", "DELTA", "listen to only what VAMOR removes" },
            { "sclisten", "SC listen", "hear what the detector hears (after SC HPF and HF DET)" },
        };

        std::map<juce::String, juce::String> map;
        for (const auto& row : rows)
            map.emplace (row.key, helpLine (row.label, row.text));
        return map;
    }();
    return texts;
}

// An id with no row gives an empty string, which callers can test for.
juce::String controlHelpText (const juce::String& id)
{
    const auto& texts = controlHelpTexts();
    const auto found = texts.find (id);
    return found != texts.end() ? found->second : juce::String();
}

juce::String parameterText (VamorProcessor& processor, const juce::String& id)
{
    // The text is the parameter's own formatting of its current value. An id that names no
    // parameter gives "?".
    if (auto* parameter = processor.parameters.getParameter (id))
        return parameter->getCurrentValueAsText();
    return "?";
}
int buildNumber()
{
    return 30;
}
} // namespace corvane::ui
