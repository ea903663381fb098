#pragma once

#include <juce_core/juce_core.h>

class VamorProcessor;

namespace corvane::ui
{
// What "Copy system info" puts on the clipboard: the system information, one
// "Setup: " line with the processor's main settings, then where the settings and
// the log live. Lines joined with "\n". Message thread.
juce::String setupSummary (VamorProcessor& processor);
} // namespace corvane::ui
