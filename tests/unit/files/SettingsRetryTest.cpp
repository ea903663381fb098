// A settings write that failed for a reason that passes (the disk was full, the
// folder could not be made) reaches the disk once the reason has gone, with no
// other change of the user's: a host killed later loses nothing the window
// showed as saved.

#include "core/settings/SettingsStore.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/mounts/ScopedTmpfs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iostream>

using kest::settings::SettingsStore;

namespace
{
const juce::File home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

juce::String onDisk (const juce::File& file, const juce::String& key)
{
    juce::PropertiesFile f (file, juce::PropertiesFile::Options());
    return f.getValue (key, "(none)");
}

void set (SettingsStore& store, const juce::String& key, const juce::var& value)
{
    store.update ([key, value] (juce::PropertySet& s) { s.setValue (key, value); });
}

// The change to tooltips fails with `words` until `mend` runs; then it is written
// without another change or wait.
void expectWrittenOnItsOwnOnceMended (SettingsStore& store, const juce::File& file, const juce::String& words,
                                      const std::function<bool()>& mend)
{
    set (store, "tooltips", false);
    EXPECT_FALSE (store.flush (vamor::test::conditionDeadlineMs));
    EXPECT_EQ (store.takeSaveFailure(), words);
    EXPECT_NE (onDisk (file, "tooltips"), "0");

    ASSERT_TRUE (mend());
    const auto mended = std::chrono::steady_clock::now();
    ASSERT_TRUE (vamor::test::waitUntil (vamor::test::conditionDeadlineMs, [&] { return onDisk (file, "tooltips") == "0"; }))
        << "the change waits for another";
    std::cout << "[ figures  ] " << words << ": written "
              << std::chrono::duration<double> (std::chrono::steady_clock::now() - mended).count() << " s after it was mended"
              << std::endl;
    EXPECT_TRUE (store.flush (vamor::test::conditionDeadlineMs)) << "nothing left failing";
}
} // namespace

TEST (SettingsRetry, AWriteThatFoundTheDiskFullIsWrittenOnItsOwnOnceThereIsRoom)
{
    vamor::test::ScopedTmpfs disk (home.getChildFile ("small-disk"), 256 * 1024);
    if (disk.notPermitted())
        GTEST_SKIP() << disk.error() << " (CI runs as root and runs this)";
    ASSERT_TRUE (disk.isMounted()) << disk.error();

    const auto file = home.getChildFile ("small-disk/settings.xml");
    SettingsStore store (file);
    set (store, "favourites", juce::String::repeatedString ("U:A preset with a long name\n", 300));
    ASSERT_TRUE (store.flush (vamor::test::conditionDeadlineMs));
    ASSERT_TRUE (disk.leaveFree (4096));

    expectWrittenOnItsOwnOnceMended (store, file, "the disk is full", [&] { return disk.removeFiller(); });
}

// CI runs as root, where a folder without write permission is no obstacle: a file
// lies where the settings folder should be.
TEST (SettingsRetry, AWriteThatFoundNoFolderIsWrittenOnItsOwnOnceTheFolderCanBeMade)
{
    const auto blocked = home.getChildFile ("blocked");
    ASSERT_TRUE (blocked.replaceWithText ("a file where the folder should be"));
    const auto file = blocked.getChildFile ("settings.xml");
    SettingsStore store (file);

    expectWrittenOnItsOwnOnceMended (store, file, "the settings folder cannot be made", [&] { return blocked.deleteFile(); });
    blocked.deleteRecursively();
}
