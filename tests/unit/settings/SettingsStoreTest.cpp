#include "core/settings/DamagedCopies.h"
#include "core/settings/SettingsStore.h"
#include "kit/files/CrossProcessLock.h"
#include "kit/online/Log.h"
#include "tests/support/ChineseNames.h"
#include "tests/support/FileInPlaceOfFolder.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using kest::settings::SettingsStore;

namespace
{
bool waitFor (const std::function<bool()>& condition)
{
    return vamor::test::waitUntil (vamor::test::conditionDeadlineMs, condition);
}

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

    static void set (SettingsStore& store, const juce::String& key, const juce::var& value)
    {
        store.update ([key, value] (juce::PropertySet& s) { s.setValue (key, value); });
    }

    juce::File damagedCopy (int number) const { return kest::settings::damagedCopyName (file, number); }

    static std::string bytesOf (const juce::File& f)
    {
        juce::MemoryBlock data;
        return f.loadFileAsData (data) ? std::string (static_cast<const char*> (data.getData()), data.getSize()) : std::string ("(none)");
    }

    struct Damaged
    {
        const char* name;
        std::string bytes;
    };

    static std::vector<Damaged> damagedFiles()
    {
        const std::string sound = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                                  "  <VALUE name=\"favourites\" val=\"U:Mine&#10;F:Room Nuke\"/>\n"
                                  "  <VALUE name=\"tooltips\" val=\"0\"/>\n</PROPERTIES>\n";
        const auto at = sound.find ("Mine");
        return { { "a stray Latin-1 byte", std::string (sound).replace (at, 4, "Min\xe9") },
                 { "a cut-off tail", sound.substr (0, sound.size() - 30) },
                 { "a NUL", std::string (sound).insert (at, 1, '\0') } };
    }

    static constexpr int flushTimeoutMs = vamor::test::conditionDeadlineMs;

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
            store.update ([prefix, i] (juce::PropertySet& s)
            {
                s.setValue (prefix + juce::String (i), i);
                s.setValue ("count", s.getIntValue ("count") + 1);
            });
        EXPECT_TRUE (store.flush (flushTimeoutMs)) << prefix;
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
    set (store, "kept", "1");

    store.update ([&store] (juce::PropertySet& s)
    {
        s.setValue ("outer", "1");
        set (store, "inner", "1");
    });
    ASSERT_TRUE (store.flush (flushTimeoutMs));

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

    set (store, "favourites", "F:Room Nuke");
    EXPECT_EQ (store.getValue ("favourites", {}), "F:Room Nuke") << "the change holds for this run";
    EXPECT_FALSE (store.flush (flushTimeoutMs));
    EXPECT_EQ (store.takeSaveFailure(), "the settings folder cannot be made");
    EXPECT_EQ (store.takeSaveFailure(), "") << "told once";

    set (store, "tooltips", false);
    EXPECT_FALSE (store.flush (flushTimeoutMs));
    EXPECT_EQ (store.takeSaveFailure(), "") << "still the same run of failures";

    ASSERT_TRUE (blocked.deleteFile());
    set (store, "presetKeepOpen", true);
    EXPECT_TRUE (store.flush (flushTimeoutMs));
    juce::PropertiesFile disk (blocked.getChildFile ("settings.xml"), juce::PropertiesFile::Options());
    EXPECT_EQ (disk.getValue ("favourites"), "F:Room Nuke") << "the earlier changes went with this save";
    EXPECT_FALSE (disk.getBoolValue ("tooltips", true));
    EXPECT_TRUE (disk.getBoolValue ("presetKeepOpen", false));

    // A new failure after a save that worked is told again.
    ASSERT_TRUE (blocked.deleteRecursively());
    ASSERT_TRUE (blocked.replaceWithText ("in the way again"));
    set (store, "tooltips", true);
    EXPECT_FALSE (store.flush (flushTimeoutMs));
    EXPECT_EQ (store.takeSaveFailure(), "the settings folder cannot be made");
}

// A write that failed (here: the folder could not be made) is tried again on its own,
// while the change is pending: once the folder can be made, the change reaches the
// disk without the user changing anything else.
TEST_F (SettingsStoreTest, AFailedWriteIsTriedAgainOnItsOwn)
{
    const auto sub = folder.getChildFile ("sub");
    SettingsStore store (sub.getChildFile ("settings.xml"));
    {
        vamor::test::FileInPlaceOfFolder blocked (sub);
        ASSERT_TRUE (blocked.isInPlace());
        set (store, "favourites", "F:Room Nuke");
        EXPECT_FALSE (store.flush (flushTimeoutMs));
        EXPECT_EQ (store.takeSaveFailure(), "the settings folder cannot be made");
    }

    juce::PropertiesFile disk (sub.getChildFile ("settings.xml"), juce::PropertiesFile::Options());
    EXPECT_TRUE (waitFor ([&] { return disk.reload() && disk.getValue ("favourites") == "F:Room Nuke"; }));
}

// One change that would make the settings too large for the file to read back is
// refused alone and told once; the changes before and after it are written. Also one
// that fitted when it was made, but not on what another instance wrote meanwhile.
TEST_F (SettingsStoreTest, AChangeTooLargeForTheFileIsRefusedAloneAndTold)
{
    juce::StringArray full;
    for (int i = 0; i < kest::settings::maxLinesPerValue; ++i)
        full.add ("U:" + juce::String (i));
    const auto addFavourite = [] (SettingsStore& store, const juce::String& key)
    {
        store.update ([key] (juce::PropertySet& s) { s.setValue ("favourites", s.getValue ("favourites") + "\n" + key); });
    };

    SettingsStore store (file);
    set (store, "favourites", full.joinIntoString ("\n"));
    ASSERT_TRUE (store.flush (flushTimeoutMs));

    addFavourite (store, "F:Room Nuke");
    EXPECT_EQ (store.getValue ("favourites", {}), full.joinIntoString ("\n")) << "not kept";
    EXPECT_EQ (store.takeRefusal(), "the settings would be too large");
    EXPECT_EQ (store.takeRefusal(), "") << "told once";
    set (store, "tooltips", false);
    ASSERT_TRUE (store.flush (flushTimeoutMs));
    EXPECT_EQ (onDisk().getValue ("tooltips", {}), "0") << "the next change is written";

    // Another instance fills the list while this one's favourite waits for the lock.
    set (store, "favourites", "U:Mine");
    ASSERT_TRUE (store.flush (flushTimeoutMs));
    {
        kest::CrossProcessLock otherProcess (SettingsStore::lockFileFor (file), flushTimeoutMs);
        ASSERT_TRUE (otherProcess.isLocked());
        addFavourite (store, "F:Room Nuke");
        set (store, "presetKeepOpen", true);
        juce::PropertiesFile other (file, juce::PropertiesFile::Options());
        other.setValue ("favourites", full.joinIntoString ("\n"));
    }
    ASSERT_TRUE (waitFor ([&] { return onDisk().getValue ("presetKeepOpen", {}) == "1"; }));
    EXPECT_EQ (onDisk().getValue ("favourites", {}), full.joinIntoString ("\n"));
    EXPECT_EQ (store.takeRefusal(), "the settings would be too large");
    EXPECT_EQ (store.getValue ("favourites", {}), full.joinIntoString ("\n"));
}

// Names outside ASCII count by their bytes in the file: 2,000 favourites of 40
// Chinese characters each are written and read back.
TEST_F (SettingsStoreTest, TwoThousandFavouritesOfFortyChineseCharactersAreWritten)
{
    const auto favourites = vamor::test::chineseFavourites (2000, 40);
    SettingsStore store (file);
    set (store, "favourites", favourites);
    ASSERT_TRUE (store.flush (flushTimeoutMs));
    EXPECT_EQ (onDisk().getValue ("favourites", {}), favourites);
    EXPECT_EQ (SettingsStore (file).getValue ("favourites", {}), favourites) << "read back by a fresh copy";
}

// Two copies of the code (the two modules) change the file and go while their last
// writes still run: every change made before a copy's end is on the disk after it.
TEST_F (SettingsStoreTest, EveryChangeMadeBeforeTheEndIsWritten)
{
    constexpr int rounds = 20, changes = 40, keys = 10;
    for (int round = 0; round < rounds; ++round)
    {
        {
            auto first = std::make_unique<SettingsStore> (file);
            auto second = std::make_unique<SettingsStore> (file);
            const auto changeAndGo = [&] (std::unique_ptr<SettingsStore>& store, const juce::String& prefix)
            {
                for (int i = 0; i < changes; ++i)
                {
                    set (*store, prefix + juce::String (i % keys), round * changes + i);
                    if (i % 7 == 0)
                        store->flush (0);
                }
                store.reset();
            };
            std::thread a ([&] { changeAndGo (first, "first-"); });
            std::thread b ([&] { changeAndGo (second, "second-"); });
            a.join();
            b.join();
        }

        const auto disk = onDisk();
        for (int k = 0; k < keys; ++k)
            for (const auto* prefix : { "first-", "second-" })
                ASSERT_EQ (disk.getValue (prefix + juce::String (k), {}), juce::String (round * changes + changes - keys + k))
                    << "round " << round << ", " << prefix << k;
    }
}

// Another module of this process holds the lock (a second lock on the file is as good
// as another process's): the change holds at once, the wait is told, and the change is
// written as soon as the lock is free.
TEST_F (SettingsStoreTest, AChangeWaitsForTheSharedLockInTheBackgroundAndIsWrittenWhenItIsFree)
{
    SettingsStore store (file);
    set (store, "tooltips", true);
    ASSERT_TRUE (store.flush (flushTimeoutMs));
    {
        kest::CrossProcessLock otherProcess (SettingsStore::lockFileFor (file), flushTimeoutMs);
        ASSERT_TRUE (otherProcess.isLocked());

        set (store, "tooltips", false);
        EXPECT_FALSE (store.getBoolValue ("tooltips", true));
        ASSERT_TRUE (waitFor ([&] { return store.hasSomethingToTell(); }));
        EXPECT_EQ (store.takeSaveFailure(), "another program kept the file locked");
        EXPECT_EQ (onDisk().getValue ("tooltips", {}), "1") << "nothing written without the lock";
    }

    ASSERT_TRUE (waitFor ([&] { return onDisk().getValue ("tooltips", {}) == "0"; }));
    EXPECT_TRUE (store.flush (flushTimeoutMs));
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

    set (store, "presetKeepOpen", true);
    EXPECT_FALSE (store.flush (flushTimeoutMs));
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
    set (store, "tooltips", false);
    EXPECT_FALSE (store.flush (flushTimeoutMs));
    EXPECT_EQ (store.takeSaveFailure(), "a folder has that name");
    EXPECT_TRUE (subfolder.isDirectory());
}

// A damaged file reads as the defaults and the next change replaces it with a sound
// one, as ever; but first the damaged file is copied aside, for what the user may
// still get back from it, and the user is told once. A later damage keeps its own
// copy: the earlier ones move one name along.
TEST_F (SettingsStoreTest, ADamagedFileIsKeptBesideItsReplacementAndToldOnce)
{
    const auto cases = damagedFiles();
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (file.replaceWithData (c.bytes.data(), c.bytes.size()));
        SettingsStore store (file);
        EXPECT_TRUE (store.getBoolValue ("tooltips", true)) << "read as the defaults";

        set (store, "presetKeepOpen", true);
        ASSERT_TRUE (store.flush (flushTimeoutMs));
        EXPECT_EQ (onDisk().getValue ("presetKeepOpen", {}), "1");

        ASSERT_TRUE (store.hasSomethingToTell());
        EXPECT_EQ (store.takeDamagedCopy(), damagedCopy (1));
        EXPECT_EQ (store.takeDamagedCopy(), juce::File()) << "told once";
        EXPECT_EQ (store.takeSaveFailure(), "");

        // Every damage so far, the newest first.
        for (size_t k = 0; k <= i; ++k)
            EXPECT_EQ (bytesOf (damagedCopy ((int) k + 1)), cases[i - k].bytes) << "copy " << k + 1;
        EXPECT_FALSE (damagedCopy ((int) i + 2).exists());

        // A sound file is written over without a copy.
        set (store, "tooltips", true);
        ASSERT_TRUE (store.flush (flushTimeoutMs));
        EXPECT_EQ (bytesOf (damagedCopy (1)), c.bytes);
        EXPECT_FALSE (damagedCopy ((int) i + 2).exists());
        EXPECT_FALSE (store.hasSomethingToTell());
    }
}

// A copy is a new file with the damaged file's permissions, never written through a
// link that has a copy's name (the document it leads to stays as it was) nor into a
// folder of that name: those names are stepped past. Only so many copies are kept,
// the oldest going first.
TEST_F (SettingsStoreTest, DamagedCopiesKeepTheModeFollowNoLinkStepPastWhatIsInTheWayAndAreBounded)
{
    const auto document = folder.getChildFile ("letter.txt");
    ASSERT_TRUE (document.replaceWithText ("Dear"));
    ASSERT_EQ (::symlink ("letter.txt", damagedCopy (1).getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (damagedCopy (2).createDirectory().wasOk());

    const auto damage = [&] (const std::string& bytes)
    {
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0600), 0);
        SettingsStore store (file);
        set (store, "presetKeepOpen", true);
        ASSERT_TRUE (store.flush (flushTimeoutMs));
        EXPECT_EQ (store.takeDamagedCopy(), damagedCopy (3)) << "the first name free of other things";
    };

    std::vector<std::string> damages;
    for (int i = 0; i < kest::settings::maxDamagedCopies + 2; ++i)
    {
        damages.push_back ("<PROPERTIES><VALUE name=\"damage\" val=\"" + std::to_string (i) + "\"");
        damage (damages.back());
    }

    EXPECT_TRUE (damagedCopy (1).isSymbolicLink());
    EXPECT_EQ (document.loadFileAsString(), "Dear");
    EXPECT_TRUE (damagedCopy (2).isDirectory());

    // The newest first, on the names left free; the two oldest went.
    int number = 3;
    for (int k = 0; k < kest::settings::maxDamagedCopies; ++k, ++number)
    {
        const auto copy = damagedCopy (number);
        EXPECT_EQ (bytesOf (copy), damages[damages.size() - 1 - (size_t) k]) << copy.getFileName();
        struct stat st {};
        ASSERT_EQ (::lstat (copy.getFullPathName().toRawUTF8(), &st), 0);
        EXPECT_TRUE (S_ISREG (st.st_mode));
        EXPECT_EQ (st.st_mode & 07777, 0600u) << "as private as the file it copies";
    }
    EXPECT_FALSE (damagedCopy (number).exists());
}

// Only a missing file is an empty one. A file that is there but cannot be read (a loop
// of links here: as root, nothing else refuses a read) is never written over: the
// change holds in memory, the failure is told once, and the file stays as it is.
// Refused permission, as a user other than root, is the host test's.
TEST_F (SettingsStoreTest, AFileThatCannotBeReadIsNeverWrittenOver)
{
    {
        juce::PropertiesFile sound (file, juce::PropertiesFile::Options());
        sound.setValue ("favourites", "U:Mine");
    }
    SettingsStore store (file);
    EXPECT_EQ (store.getValue ("favourites", {}), "U:Mine");

    ASSERT_TRUE (file.deleteFile());
    ASSERT_EQ (::symlink ("settings.xml", file.getFullPathName().toRawUTF8()), 0);

    set (store, "tooltips", false);
    EXPECT_FALSE (store.getBoolValue ("tooltips", true)) << "the change holds in memory";
    EXPECT_EQ (store.getValue ("favourites", {}), "U:Mine") << "with what was read before";
    EXPECT_FALSE (store.flush (flushTimeoutMs));
    EXPECT_EQ (store.takeSaveFailure(), "the settings file cannot be read (too many levels of symbolic links)");

    set (store, "presetKeepOpen", true);
    EXPECT_FALSE (store.flush (flushTimeoutMs));
    EXPECT_EQ (store.takeSaveFailure(), "") << "told once";

    EXPECT_TRUE (file.isSymbolicLink());
    EXPECT_EQ (file.getLinkedTarget(), file.getSiblingFile ("settings.xml"));
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2)
        << "the link and the lock file, nothing else";

    const auto log = kest::logFile().loadFileAsString();
    EXPECT_TRUE (log.contains ("settings.xml not read (too many levels of symbolic links): the values in memory are used, and the file is kept as it is")) << log;

    // Readable again: the changes go with the next write.
    ASSERT_TRUE (file.deleteFile());
    set (store, "favourites", "U:Mine\nU:Yours");
    ASSERT_TRUE (store.flush (flushTimeoutMs));
    EXPECT_EQ (onDisk().getValue ("tooltips", {}), "0");
    EXPECT_EQ (onDisk().getValue ("presetKeepOpen", {}), "1");
}
