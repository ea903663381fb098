#pragma once

#include <juce_core/juce_core.h>

namespace kest::online
{
// Compares dotted versions part by part as whole numbers (missing parts are 0, a
// part reads like the C library's atol but saturates at 32 bits): -1, 0 or 1.
int compareVersions (const juce::String& a, const juce::String& b);

// Digits and dots only, 1 to 32 characters: a version fit to become part of a settings key.
bool isPlainVersion (const juce::String& version);
} // namespace kest::online
