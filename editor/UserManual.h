#pragma once

#include <juce_core/juce_core.h>

namespace corvane::ui
{
// "VAMOR-User-Manual.pdf".
juce::String manualFileName();

// The manual's web page, opened when no installed copy opens.
juce::String manualWebPage();

// Where an installed manual may lie, in the order tried: the user's own copy in
// Documents / "Kest DSP" / "VAMOR", then the copy installed with the plug-in
// module (moduleFile): a VST3 bundle's Contents/Resources, else the module's folder.
juce::Array<juce::File> manualLocations (const juce::File& documentsFolder, const juce::File& moduleFile);

// Opens the first of these that is a regular file and that the desktop's opener
// opens; a file the opener fails on moves on to the next; the web page when none
// is left. Reports nothing. Message thread.
void openFirstManual (juce::Array<juce::File> candidates);

// openFirstManual over the locations of the running module.
void openUserManual();
} // namespace corvane::ui
