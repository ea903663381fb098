/*
 * Tests for the shared settings store: each test compares what the module reads and writes with an
 * independent `juce::PropertiesFile` over the same `settings.xml`, which stands in for another
 * plug-in instance. `SetUp` deletes the file, so every test starts from defaults. Changes are
 * readable at once, and `flush` waits, up to a deadline, until they are on disk.
 */
#include "core/settings/SharedSettings.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace
{
// `flush` and `updateAndWait` wait at most this long, so a write that never lands fails the test
// instead of hanging it.
constexpr int flushTimeoutMs = vamor::test::conditionDeadlineMs;

// The one path that both the module and `diskView` are expected to use.
juce::File settingsPath()
{
    return kest::settings::folder().getChildFile ("settings.xml");
}

// The framework's own view of the file, as an earlier version of the plug-in read it.
std::unique_ptr<juce::PropertiesFile> diskView()
{
    // A new `PropertiesFile` is made on each call, so it loads the file as it is on disk at that
    // moment.
    return std::make_unique<juce::PropertiesFile> (settingsPath(), kest::settings::options());
}

class SharedSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder is created before the file is deleted, so writes have somewhere to go and
        // reads start from defaults.
        kest::settings::folder().createDirectory();
        settingsPath().deleteFile();
    }
};
} // namespace

TEST_F (SharedSettings, LivesWithTheUsersApplicationData)
{
    const auto expected = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                              .getChildFile ("Kest DSP")
                              .getChildFile ("VAMOR");
    EXPECT_EQ (kest::settings::folder(), expected);
    EXPECT_EQ (settingsPath(), expected.getChildFile ("settings.xml"));

    // The expected folder is checked to lie under `HOME`, as the failure message demands.
    const char* home = std::getenv ("HOME");
    ASSERT_NE (home, nullptr);
    EXPECT_TRUE (expected.isAChildOf (juce::File (home))) << "tests must never see the real user's files";
}

TEST_F (SharedSettings, AChangeHoldsAtOnceAndReachesTheDisk)
{
    kest::settings::write ("recentPresets", "U:One\nF:Room Nuke");
    EXPECT_EQ (kest::settings::readText ("recentPresets"), "U:One\nF:Room Nuke");
    // `ASSERT` stops the test if the flush times out, since the disk checks after it would then
    // say nothing.
    ASSERT_TRUE (kest::settings::flush (flushTimeoutMs));
    EXPECT_EQ (diskView()->getValue ("recentPresets"), "U:One\nF:Room Nuke");

    kest::settings::write ("tooltips", false);
    EXPECT_FALSE (kest::settings::readBool ("tooltips", true));
    ASSERT_TRUE (kest::settings::flush (flushTimeoutMs));
    EXPECT_FALSE (diskView()->getBoolValue ("tooltips", true));

    kest::settings::remove ("tooltips");
    EXPECT_FALSE (kest::settings::contains ("tooltips"));
    ASSERT_TRUE (kest::settings::flush (flushTimeoutMs));
    EXPECT_FALSE (diskView()->containsKey ("tooltips"));
}

TEST_F (SharedSettings, AChangeAnotherInstanceWroteIsReadAtOnce)
{
    // `SetUp` deleted the file, so the caller's default comes back.
    EXPECT_TRUE (kest::settings::readBool ("quickStartSeen", true));

    // This value is written outside the module, and the next read must see it without any flush by
    // the module.
    diskView()->setValue ("quickStartSeen", false);
    EXPECT_FALSE (kest::settings::readBool ("quickStartSeen", true));

    diskView()->setValue ("quickStartSeen", true);
    EXPECT_TRUE (kest::settings::readBool ("quickStartSeen", false));
}

TEST_F (SharedSettings, ChangesAnotherInstanceMadeMeanwhileSurviveAChange)
{
    // This module has read the file; then another instance adds a favourite.
    EXPECT_TRUE (kest::settings::readBool ("tooltips", true));
    // The favourite appears after the module's read, so the write below must merge into the
    // current file, not replace it with the older copy.
    diskView()->setValue ("favourites", "F:Room Nuke");

    kest::settings::write ("tooltips", false);
    ASSERT_TRUE (kest::settings::flush (flushTimeoutMs));
    EXPECT_EQ (diskView()->getValue ("favourites"), "F:Room Nuke");
    EXPECT_FALSE (diskView()->getBoolValue ("tooltips", true));
}

TEST_F (SharedSettings, KeyNamesAreCaseSensitive)
{
    kest::settings::write ("Tooltips", false);
    ASSERT_TRUE (kest::settings::flush (flushTimeoutMs));

    // `"Tooltips"` and `"tooltips"` are separate keys, so the lower-case one still reads its
    // default.
    EXPECT_TRUE (kest::settings::readBool ("tooltips", true));
    EXPECT_FALSE (kest::settings::contains ("TOOLTIPS"));
    EXPECT_FALSE (kest::settings::readBool ("Tooltips", true));
    EXPECT_FALSE (diskView()->containsKey ("tooltips"));
}

TEST_F (SharedSettings, ADamagedFileReadsAsDefaultsAndTheNextChangeWritesASoundOne)
{
    // The XML is cut off inside its tag, so the reads below must fall back to their defaults.
    ASSERT_TRUE (settingsPath().replaceWithText ("<PROPERTIES><VALUE name=\"tooltips\" val=\"0\""));

    EXPECT_TRUE (kest::settings::readBool (kest::settings::keys::tooltips, kest::settings::defaults::tooltips));
    EXPECT_EQ (kest::settings::readText (kest::settings::keys::lastUpdateCheck, kest::settings::defaults::lastUpdateCheck), "0");

    kest::settings::write ("tooltips", false);
    ASSERT_TRUE (kest::settings::flush (flushTimeoutMs));
    EXPECT_FALSE (diskView()->getBoolValue ("tooltips", true));
}

TEST_F (SharedSettings, OneChangeSetsAndRemovesSeveralKeysAndSeesTheValuesAsTheyAre)
{
    kest::settings::write ("quickStartShownOnce", true);
    ASSERT_TRUE (kest::settings::flush (flushTimeoutMs));
    // This key is set on disk after the module's last write, so the callback must see `true` from
    // the file, not a stale copy.
    diskView()->setValue ("quickStartAtStartup", true);

    // The callback records what it saw in a shared atomic flag, which the test checks after
    // `updateAndWait` returns.
    auto seen = std::make_shared<std::atomic<bool>> (false);
    EXPECT_TRUE (kest::settings::updateAndWait ([seen] (juce::PropertySet& s)
    {
        seen->store (s.getBoolValue ("quickStartAtStartup", false));
        s.setValue ("quickStartSeen", true);
        s.setValue ("quickStartAtStartup", false);
        s.removeValue ("quickStartShownOnce");
    }, flushTimeoutMs));

    EXPECT_TRUE (seen->load());
    auto disk = diskView();
    EXPECT_TRUE (disk->getBoolValue ("quickStartSeen", false));
    EXPECT_FALSE (disk->getBoolValue ("quickStartAtStartup", true));
    EXPECT_FALSE (disk->containsKey ("quickStartShownOnce"));
}

TEST_F (SharedSettings, AChangeThatChangesNothingWritesNothing)
{
    kest::settings::write ("tooltips", false);
    ASSERT_TRUE (kest::settings::flush (flushTimeoutMs));
    const auto before = settingsPath().getLastModificationTime();
    // The file's time is moved back an hour, so any rewrite by the identical write below would
    // move it away from this value.
    ASSERT_TRUE (settingsPath().setLastModificationTime (before - juce::RelativeTime::hours (1)));

    kest::settings::write ("tooltips", false);
    EXPECT_TRUE (kest::settings::flush (flushTimeoutMs));
    EXPECT_EQ (settingsPath().getLastModificationTime(), before - juce::RelativeTime::hours (1));
}
