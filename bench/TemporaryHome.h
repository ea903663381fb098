#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

// A private HOME for a benchmark's settings file, presets and trash, made
// before JUCE starts and removed at the end.
struct TemporaryHome
{
    juce::File folder = juce::File::createTempFile ("vamor-bench-home");

    TemporaryHome()
    {
        folder.createDirectory();
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_DATA_HOME", folder.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome() { folder.deleteRecursively(); }
};
