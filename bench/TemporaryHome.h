#pragma once

#include "core/settings/SharedSettings.h"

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

    // Settings for a window benchmark, on disk before any process reads them:
    // no update check, and no quick start over the panel.
    void writeWindowSettings() const
    {
        juce::PropertiesFile file (kest::settings::folder().getChildFile ("settings.xml"), kest::settings::options());
        file.setValue (kest::settings::keys::checkForUpdates, false);
        file.setValue (kest::settings::keys::quickStartSeen, true);
        file.saveIfNeeded();
    }
};
