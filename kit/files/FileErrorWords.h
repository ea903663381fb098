#pragma once

#include <juce_core/juce_core.h>

namespace kest
{
// What a failed file operation's error number means, in words for the user:
// "the disk is full", "the folder is not writable", ..., else the system's own
// words in lower case.
juce::String fileErrorWords (int error);
} // namespace kest
