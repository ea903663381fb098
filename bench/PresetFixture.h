#pragma once

#include <juce_core/juce_core.h>

// The benchmark's library: user presets with the names, categories, tags and
// descriptions a busy user collects, generated from a fixed seed.
namespace benchfixture
{
// Writes count presets into the user presets folder (emptied first).
void writeUserPresets (int count);
} // namespace benchfixture
