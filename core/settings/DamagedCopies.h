#pragma once

#include <juce_core/juce_core.h>

namespace kest::settings
{
// A damaged settings file may still hold what the user can get back by hand, so a
// save that replaces it copies it aside first, beside it: "settings.xml.damaged".
// Earlier copies are kept, each moved one name along ("settings.xml.damaged-2" and
// on, as a log's are), at most maxDamagedCopies, the oldest going first. A copy is
// always a new file, never written through a link or over anything, with the
// original's permissions; a name that something else has (a link, a folder) is
// stepped past.
inline constexpr int maxDamagedCopies = 5;

// The copy's name for number 1, 2, ...
juce::File damagedCopyName (const juce::File& settingsFile, int number);

// Writes the copy and names it in `copy`; a failed result (in words for the user)
// when no copy could be made.
juce::Result keepDamagedCopy (const juce::File& settingsFile, const juce::MemoryBlock& bytes, int mode, juce::File& copy);
} // namespace kest::settings
