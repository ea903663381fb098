#include "core/settings/SettingsStore.h"
#include "kit/files/CrossProcessLock.h"
#include "kit/online/Log.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

using kest::settings::SettingsStore;

namespace
{
class SettingsStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory().wasOk());
    }

    void TearDown() override { folder.deleteRecursively(); }

    // The framework's view of the file: what the next start (or an earlier version) reads.
    juce::StringPairArray onDisk() const
    {
        juce::PropertiesFile f (file, juce::PropertiesFile::Options());
        return f.getAllProperties();
    }

    static bool set (SettingsStore& store, const juce::String& key, const juce::var& value)
    {
        return store.update ([&] (juce::PropertySet& s) { s.setValue (key, value); });
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("store");
    juce::File file = folder.getChildFile ("settings.xml");
};
} // namespace

// Two stores on one file are the two plug-in modules in one process: each has its
// own copy of the code, its own memory and its own in-process lock.
TEST_F (SettingsStoreTest, TwoCopiesChangingAtOnceLoseNothing)
{
    SettingsStore vst3 (file), clap (file);
    constexpr int changes = 150;

    const auto writer = [&] (SettingsStore& store, const juce::String& prefix)
    {
        for (int i = 0; i < changes; ++i)
            ASSERT_TRUE (store.update ([&] (juce::PropertySet& s)
            {
                s.setValue (prefix + juce::String (i), i);
                s.setValue ("count", s.getIntValue ("count") + 1);
            }));
    };
    std::thread first ([&] { writer (vst3, "vst3-"); });
    std::thread second ([&] { writer (clap, "clap-"); });
    first.join();
    second.join();

    const auto disk = onDisk();
    EXPECT_EQ (disk.getValue ("count", {}), juce::String (2 * changes)) << "every read-modify-write saw the one before";
    for (int i = 0; i < changes; ++i)
    {
        EXPECT_TRUE (disk.containsKey ("vst3-" + juce::String (i))) << i;
        EXPECT_TRUE (disk.containsKey ("clap-" + juce::String (i))) << i;
    }
    EXPECT_EQ (vst3.getValue ("clap-0", {}), "0") << "each reads what the other wrote";
}

// A change function may change the settings itself: that change joins the one being
// written, and the outer change keeps it rather than taking its own older copy for all.
TEST_F (SettingsStoreTest, AChangeMadeInsideAChangeKeepsBoth)
{
    SettingsStore store (file);
    ASSERT_TRUE (set (store, "kept", "1"));

    ASSERT_TRUE (store.update ([&] (juce::PropertySet& s)
    {
        s.setValue ("outer", "1");
        EXPECT_TRUE (set (store, "inner", "1"));
    }));

    for (const auto* key : { "kept", "outer", "inner" })
    {
        EXPECT_EQ (store.getValue (key, {}), "1") << key;
        EXPECT_EQ (onDisk().getValue (key, {}), "1") << key;
    }
}

TEST_F (SettingsStoreTest, AFailedSaveHoldsInMemoryIsToldOnceAndGoesToDiskWithTheNextSave)
{
    const auto blocked = folder.getChildFile ("blocked");
    ASSERT_TRUE (blocked.replaceWithText ("a file where the folder should be"));
    SettingsStore store (blocked.getChildFile ("settings.xml"));

    EXPECT_FALSE (set (store, "favourites", "F:Room Nuke"));
    EXPECT_EQ (store.getValue ("favourites", {}), "F:Room Nuke") << "the change holds for this run";
    EXPECT_EQ (store.takeSaveFailure(), "the settings folder cannot be made");
    EXPECT_EQ (store.takeSaveFailure(), "") << "told once";

    EXPECT_FALSE (set (store, "tooltips", false));
    EXPECT_EQ (store.takeSaveFailure(), "") << "still the same run of failures";

    ASSERT_TRUE (blocked.deleteFile());
    EXPECT_TRUE (set (store, "presetKeepOpen", true));
    juce::PropertiesFile disk (blocked.getChildFile ("settings.xml"), juce::PropertiesFile::Options());
    EXPECT_EQ (disk.getValue ("favourites"), "F:Room Nuke") << "the earlier changes went with this save";
    EXPECT_FALSE (disk.getBoolValue ("tooltips", true));
    EXPECT_TRUE (disk.getBoolValue ("presetKeepOpen", false));

    // A new failure after a save that worked is told again.
    ASSERT_TRUE (blocked.deleteRecursively());
    ASSERT_TRUE (blocked.replaceWithText ("in the way again"));
    EXPECT_FALSE (set (store, "tooltips", true));
    EXPECT_EQ (store.takeSaveFailure(), "the settings folder cannot be made");
}

TEST_F (SettingsStoreTest, AChangeWaitsForTheSharedLockAndFailsWhenItIsNeverFreed)
{
    SettingsStore store (file);
    ASSERT_TRUE (set (store, "tooltips", true));
    {
        kest::CrossProcessLock otherProcess (SettingsStore::lockFileFor (file), 0);
        ASSERT_TRUE (otherProcess.isLocked());

        EXPECT_FALSE (set (store, "tooltips", false));
        EXPECT_EQ (store.takeSaveFailure(), "another program kept the file locked");
        EXPECT_EQ (onDisk().getValue ("tooltips", {}), "1") << "nothing written without the lock";
        EXPECT_FALSE (store.getBoolValue ("tooltips", true));
    }

    EXPECT_TRUE (set (store, "presetKeepOpen", true));
    EXPECT_EQ (onDisk().getValue ("tooltips", {}), "0");
}

TEST_F (SettingsStoreTest, ARefusedFileIsNeitherReadNorWrittenOverAndTheLogSaysWhy)
{
    // 200,000 favourites: more than the bound.
    juce::StringArray favourites;
    for (int i = 0; i < 200000; ++i)
        favourites.add ("U:" + juce::String (i));
    {
        juce::PropertiesFile big (file, juce::PropertiesFile::Options());
        big.setValue ("favourites", favourites.joinIntoString ("\n"));
        big.setValue ("tooltips", false);
    }
    juce::MemoryBlock before;
    ASSERT_TRUE (file.loadFileAsData (before));
    ASSERT_GT (before.getSize(), kest::settings::maxFileBytes);

    SettingsStore store (file);
    EXPECT_TRUE (store.getBoolValue ("tooltips", true)) << "the defaults";
    EXPECT_EQ (store.getValue ("favourites", "none"), "none");

    EXPECT_FALSE (set (store, "presetKeepOpen", true));
    EXPECT_EQ (store.takeSaveFailure(), "the settings file is too large to read");
    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    EXPECT_EQ (after, before) << "the user's favourites are still there";

    const auto log = kest::logFile().loadFileAsString();
    EXPECT_TRUE (log.contains ("settings.xml not read (larger than 1 MiB): defaults are used, and the file is kept as it is")) << log;
    EXPECT_EQ (log.indexOf ("not read"), log.lastIndexOf ("not read")) << "logged once for the file";
}

TEST_F (SettingsStoreTest, SomethingElseAtThePathReadsAsDefaultsWithoutWaiting)
{
    const auto fifo = folder.getChildFile ("fifo.xml");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto subfolder = folder.getChildFile ("folder.xml");
    ASSERT_TRUE (subfolder.createDirectory().wasOk());

    for (const auto& path : { fifo, subfolder })
    {
        SettingsStore store (path);
        EXPECT_TRUE (store.getBoolValue ("tooltips", true)) << path.getFileName(); // a FIFO would block an open for reading
    }

    SettingsStore store (subfolder);
    EXPECT_FALSE (set (store, "tooltips", false));
    EXPECT_EQ (store.takeSaveFailure(), "a folder has that name");
    EXPECT_TRUE (subfolder.isDirectory());
}
