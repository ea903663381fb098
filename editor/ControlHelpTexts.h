#pragma once

#include <juce_core/juce_core.h>

#include <map>

class VamorProcessor;

namespace corvane::ui
{
// label + " · " + text: the one shape of tooltips, control help and menu help lines.
juce::String helpLine (const char* label, const char* text);

// Parameter ID (or "clip" for the clip lamp) -> help line; built once, never changed.
const std::map<juce::String, juce::String>& controlHelpTexts();

// The help line for a key, compared exactly; empty for any other key.
juce::String controlHelpText (const juce::String& id);

// The parameter's current value as its own text, or "?" when there is no such parameter.
juce::String parameterText (VamorProcessor& processor, const juce::String& id);

// The build number the copied system information names. The setup summary
// around that information comes with the main menu's "Copy system info".
int buildNumber();
} // namespace corvane::ui
