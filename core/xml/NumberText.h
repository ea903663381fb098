#pragma once

#include <juce_core/juce_core.h>

namespace corvane
{
// The framework's text-to-number readers overflow a 32-bit int on a long run of
// exponent or integer digits, which is undefined behaviour. These give, for number
// text from outside, what the readers give for sane text.

// The text with an exponent of more than five digits cut to 99999 (the number is then
// infinite or zero, as it would be), otherwise unchanged.
juce::String withBoundedExponent (const juce::String& text);

// Like juce::String::getIntValue, but out-of-range numbers give a value outside
// every range we accept instead of wrapping.
int boundedIntValue (const juce::String& text);
} // namespace corvane
