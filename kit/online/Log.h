#pragma once

#include <juce_core/juce_core.h>

// A small rotating log in the settings folder, shared by every instance (and both
// plug-in modules): "vamor.log", then "vamor.1.log" and "vamor.2.log".
namespace kest
{
inline constexpr juce::int64 maxLogBytes = 1024 * 1024;

// Appends one time-stamped line; any thread. Control and line-separator characters
// become blanks so that a message is always one line. Failures lose the line silently.
void log (const juce::String& message);

juce::File logFolder();
juce::File logFile();

// "vamor.1.log" for 1, "vamor.2.log" for 2.
juce::String rotatedLogName (int n);

// The message as it is written: every control character (U+0000-U+001F,
// U+007F-U+009F) and U+2028, U+2029 replaced by a blank.
juce::String singleLine (const juce::String& message);
} // namespace kest
