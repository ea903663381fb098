#pragma once

#include <juce_core/juce_core.h>

namespace kest
{
// Makes the folder and any of its parents that are missing; true when it is there
// afterwards. The folders the processes share are made by whichever comes first: a
// folder another process or the other plug-in module made meanwhile is as good as
// one made here (the framework's createDirectory fails on it).
bool makeFolder (const juce::File& folder);
} // namespace kest
