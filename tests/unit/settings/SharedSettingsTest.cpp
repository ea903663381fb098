#include "core/settings/SharedSettings.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

namespace
{
juce::File settingsPath()
{
    return kest::settings::folder().getChildFile ("settings.xml");
}

// A second, independent view of the file on disk.
std::unique_ptr<juce::PropertiesFile> diskView()
{
    return std::make_unique<juce::PropertiesFile> (settingsPath(), kest::settings::options());
}

// Runs the framework up and down once, so the shared object is released at its shut-down.
void releaseSharedObject()
{
    juce::ScopedJuceInitialiser_GUI framework;
    kest::settings::file();
}
} // namespace

TEST (SharedSettings, LivesWithTheUsersApplicationData)
{
    const auto expected = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                              .getChildFile ("Kest DSP")
                              .getChildFile ("VAMOR");
    EXPECT_EQ (kest::settings::folder(), expected);

    const char* home = std::getenv ("HOME");
    ASSERT_NE (home, nullptr);
    EXPECT_TRUE (expected.isAChildOf (juce::File (home))) << "tests must never see the real user's files";

    const auto o = kest::settings::options();
    EXPECT_EQ (o.millisecondsBeforeSaving, 0);
    EXPECT_FALSE (o.ignoreCaseOfKeyNames);
    EXPECT_EQ (o.storageFormat, juce::PropertiesFile::storeAsXML);
}

TEST (SharedSettings, EveryUserSeesTheSameObject)
{
    auto& first = kest::settings::file();
    auto& second = kest::settings::file();
    EXPECT_EQ (&first, &second);

    first.setValue ("presetKeepOpen", true);
    EXPECT_TRUE (second.getBoolValue ("presetKeepOpen", false));
    first.removeValue ("presetKeepOpen");
}

TEST (SharedSettings, AChangeIsOnDiskBeforeTheCallReturns)
{
    kest::settings::file().setValue ("recentPresets", "U:One\nF:Room Nuke");
    EXPECT_EQ (diskView()->getValue ("recentPresets"), "U:One\nF:Room Nuke");

    kest::settings::file().setValue ("tooltips", false);
    EXPECT_FALSE (diskView()->getBoolValue ("tooltips", true));

    kest::settings::file().removeValue ("tooltips");
    EXPECT_FALSE (diskView()->containsKey ("tooltips"));
}

TEST (SharedSettings, TheFolderIsKnownWithoutMakingTheFileObject)
{
    releaseSharedObject();

    diskView()->setValue ("quickStartSeen", false);
    const auto folder = kest::settings::folder();
    diskView()->setValue ("quickStartSeen", true);

    // Had folder() made the object, it would hold the value from before the second write.
    EXPECT_EQ (folder, settingsPath().getParentDirectory());
    EXPECT_TRUE (kest::settings::file().getBoolValue ("quickStartSeen", false));
}

TEST (SharedSettings, AUseAfterShutDownMakesANewObjectWithTheSavedValues)
{
    {
        juce::ScopedJuceInitialiser_GUI framework;
        kest::settings::file().setValue ("quickStartAtStartup", true);
    }

    // Changed behind the released object's back: only a new object can see it.
    diskView()->setValue ("checkForUpdates", false);

    auto& fresh = kest::settings::file();
    EXPECT_TRUE (fresh.getBoolValue ("quickStartAtStartup", false));
    EXPECT_FALSE (fresh.getBoolValue ("checkForUpdates", true));

    // The object made without a framework gets its releaser once the framework runs.
    {
        juce::ScopedJuceInitialiser_GUI framework;
        kest::settings::file().setValue ("checkForUpdates", true);
    }
    diskView()->setValue ("checkForUpdates", false);
    EXPECT_FALSE (kest::settings::file().getBoolValue ("checkForUpdates", true));
}

TEST (SharedSettings, KeyNamesAreCaseSensitive)
{
    auto& settings = kest::settings::file();
    settings.removeValue ("tooltips");
    settings.setValue ("Tooltips", false);

    EXPECT_TRUE (settings.getBoolValue ("tooltips", kest::settings::defaults::tooltips));
    EXPECT_FALSE (settings.containsKey ("TOOLTIPS"));

    releaseSharedObject();
    EXPECT_FALSE (kest::settings::file().getBoolValue ("Tooltips", true));
    EXPECT_FALSE (kest::settings::file().containsKey ("tooltips"));
}

TEST (SharedSettings, ADamagedFileReadsAsDefaults)
{
    releaseSharedObject();
    ASSERT_TRUE (settingsPath().replaceWithText ("<PROPERTIES><VALUE name=\"tooltips\" val=\"0\""));

    auto& settings = kest::settings::file();
    EXPECT_EQ (settings.getBoolValue (kest::settings::keys::tooltips, kest::settings::defaults::tooltips), true);
    EXPECT_EQ (settings.getValue (kest::settings::keys::lastUpdateCheck, kest::settings::defaults::lastUpdateCheck), "0");

    // ...and the next change writes a sound file again.
    settings.setValue ("tooltips", false);
    EXPECT_FALSE (diskView()->getBoolValue ("tooltips", true));
}
