#pragma once

#include "kit/online/UpdateInfo.h"

namespace kest::online
{
// The answer to a manual check that found no update (state 1, 0 or 3); empty for state 2.
juce::String updateStatusText (int state);

// The update alert's body: "VAMOR 1.2.0 (March 2027) is available." and one "· " line per note.
juce::String updateAlertText (const UpdateInfo& info);

// The top bar's badge: "UPDATE " + latest, or empty when there is nothing to show.
juce::String updateBadgeText (bool updateAvailable, const juce::String& latest);

// The same from the process-wide update checker.
juce::String updateBadgeText();
} // namespace kest::online
