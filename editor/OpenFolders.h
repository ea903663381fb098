#pragma once

#include <juce_core/juce_core.h>

namespace corvane::ui
{
// Makes the folder when it is missing, then shows it in the desktop's file
// manager through the kit's one opener (kest::openExternally, never a shell).
// Nothing happens when the folder cannot be made (a file in its place, say).
void openFolder (const juce::File& folder);

void openPresetsFolder();
void openLogFolder();
} // namespace corvane::ui
