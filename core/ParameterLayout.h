#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace corvane
{
// The plug-in's 18 host parameters, in host order.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// Fixed-point text without locale: halves away from zero, never a signed zero.
juce::String formatFixed (double value, int decimals, bool plusSign);
} // namespace corvane
