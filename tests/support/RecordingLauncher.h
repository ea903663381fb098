#pragma once

#include "kit/files/OpenExternally.h"

#include <juce_core/juce_core.h>

namespace vamor::test
{
// Stands in for the desktop's opener behind kest::openExternally while it
// lives: records each call's arguments joined with "|" ("xdg-open|<target>",
// so where an argument ends shows) and starts a harmless process instead,
// which ends with exit code 1 for the targets in `failing` (as xdg-open does
// without an application for them); for the targets in `unstartable` nothing
// starts.
class RecordingLauncher
{
public:
    RecordingLauncher();
    ~RecordingLauncher();

    juce::StringArray calls;
    juce::StringArray failing, unstartable;

private:
    kest::ProcessLauncher previous;

    JUCE_DECLARE_NON_COPYABLE (RecordingLauncher)
};
} // namespace vamor::test
