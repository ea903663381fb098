// Two processes changing the settings file at once, as two hosts (or a host and
// its plug-in scanner) with the plug-in open do.

#include "core/settings/SharedSettings.h"

#include <gtest/gtest.h>

namespace
{
juce::PropertiesFile onDisk()
{
    return juce::PropertiesFile (kest::settings::folder().getChildFile ("settings.xml"), kest::settings::options());
}
} // namespace

TEST (SettingsProcesses, TwoProcessesChangingAtOnceLoseNothing)
{
    constexpr int changes = 1000;
    kest::settings::remove ("count");

    juce::ChildProcess first, second;
    ASSERT_TRUE (first.start (juce::StringArray { VAMOR_SETTINGS_WRITER, "first-", juce::String (changes) }));
    ASSERT_TRUE (second.start (juce::StringArray { VAMOR_SETTINGS_WRITER, "second-", juce::String (changes) }));
    ASSERT_TRUE (first.waitForProcessToFinish (120000));
    ASSERT_TRUE (second.waitForProcessToFinish (120000));
    EXPECT_EQ (first.getExitCode(), 0u) << "every change of the first was saved";
    EXPECT_EQ (second.getExitCode(), 0u);

    auto disk = onDisk();
    EXPECT_EQ (disk.getIntValue ("count"), 2 * changes) << "no change was made on a stale copy";
    for (int k = 0; k < 50; ++k)
    {
        EXPECT_EQ (disk.getIntValue ("first-" + juce::String (k), -1), changes - 50 + k) << k;
        EXPECT_EQ (disk.getIntValue ("second-" + juce::String (k), -1), changes - 50 + k) << k;
    }
}
