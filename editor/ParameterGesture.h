#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

class VamorProcessor;

namespace corvane::ui
{
// A menu row's action that sets one value as a host gesture of the plug-in's own,
// an undo step of its own. It runs after its menu has closed, perhaps after the
// window: it needs only the instance, and does nothing once that has gone too.
std::function<void()> setInGesture (VamorProcessor& processor, juce::RangedAudioParameter& parameter, float normalised);
} // namespace corvane::ui
