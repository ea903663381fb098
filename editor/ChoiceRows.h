#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class VamorProcessor;

namespace corvane::ui
{
// One row per choice of a choice parameter, the current one ticked; a row sets
// its choice as one gesture (setInGesture). With markDefault the default choice
// says "default" at the right. The main menu's submenus and the control menu
// list choices this way.
void addChoiceRows (juce::PopupMenu& menu, VamorProcessor& processor, juce::AudioParameterChoice& choice, bool markDefault);
} // namespace corvane::ui
