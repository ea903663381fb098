#include "core/presets/PresetStore.h"
#include "core/presets/RenameTemporary.h"
#include "core/presets/UserPresetCache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvane;

namespace
{
class UserPresetCacheTest : public ::testing::Test
{
protected:
    void SetUp() override { userPresetsFolder().deleteRecursively(); }
    void TearDown() override
    {
        userPresetsFolder().deleteRecursively();
        setRenameTemporaryClockAhead (0);
    }

    static juce::File save (const juce::String& name, double amount, const juce::String& description = {})
    {
        PresetRecord record;
        record.name = name;
        record.meta.description = description;
        record.values.set ("amount", amount);
        juce::String saved;
        EXPECT_EQ (writeUserPreset (record, true, saved), saveResult::saved);
        return userPresetFile (name);
    }

    static std::string pathOf (const juce::File& f) { return f.getFullPathName().toStdString(); }

    // name -> amount, or -1 for a file that did not read.
    std::map<juce::String, double> listed()
    {
        std::map<juce::String, double> result;
        for (const auto& e : cache.list())
            result[e.file.name] = e.record != nullptr ? (double) e.record->values["amount"] : -1.0;
        return result;
    }

    int reads = 0;
    juce::StringArray readNames;
    UserPresetCache cache { [this] (const UserPresetPath& f)
                            {
                                ++reads;
                                readNames.add (f.name);
                                return readPresetFile (f);
                            } };
};
} // namespace

TEST_F (UserPresetCacheTest, UnchangedFilesAreReadOnce)
{
    save ("Kick 10", 1.0);
    save ("Kick 2", 2.0);
    ASSERT_TRUE (userPresetFile ("Broken").replaceWithText ("<nope"));

    const auto first = cache.list();
    ASSERT_EQ (first.size(), 3u);
    EXPECT_EQ (first[0].file.name, "Broken");
    EXPECT_EQ (first[1].file.name, "Kick 2");
    EXPECT_EQ (first[2].file.name, "Kick 10");
    EXPECT_EQ (first[0].record, nullptr);
    EXPECT_EQ (reads, 3);

    // A broken file is not read again either while it stays as it is.
    EXPECT_EQ (listed(), (std::map<juce::String, double> { { "Broken", -1.0 }, { "Kick 2", 2.0 }, { "Kick 10", 1.0 } }));
    EXPECT_EQ (reads, 3);
}

TEST_F (UserPresetCacheTest, ChangedAddedAndRemovedFilesAreSeen)
{
    const auto kick = save ("Kick", 1.0);
    const auto snare = save ("Snare", 2.0);
    const auto hat = save ("Hat", 3.0);
    cache.list();
    reads = 0;
    readNames.clear();

    // Size changes.
    save ("Kick", 1.0, "now with a description");
    // Same size, the time moves within the same second: only the fine time tells.
    const auto second = std::chrono::time_point_cast<std::chrono::seconds> (std::filesystem::last_write_time (pathOf (snare)));
    std::filesystem::last_write_time (pathOf (snare), second + std::chrono::milliseconds (100));
    cache.list();
    reads = 0;
    readNames.clear();
    const auto sizeBefore = snare.getSize();
    save ("Snare", 4.0);
    ASSERT_EQ (snare.getSize(), sizeBefore);
    std::filesystem::last_write_time (pathOf (snare), second + std::chrono::milliseconds (300));

    hat.deleteFile();
    save ("Tom", 5.0);

    EXPECT_EQ (listed(), (std::map<juce::String, double> { { "Kick", 1.0 }, { "Snare", 4.0 }, { "Tom", 5.0 } }));
    readNames.sort (false);
    EXPECT_EQ (readNames, juce::StringArray ({ "Snare", "Tom" }));
    juce::ignoreUnused (kick);
}

TEST_F (UserPresetCacheTest, OwnEditsNeedNoRead)
{
    const auto kick = save ("Kick", 1.0);
    save ("Snare", 2.0);
    cache.list();
    reads = 0;

    ASSERT_EQ (renameUserPresetFile ("Kick", "Big Kick"), "Big Kick");
    cache.noteRenamed (pathOf (kick), pathOf (userPresetFile ("Big Kick")), "Big Kick");

    ASSERT_EQ (deleteUserPresetFile ("Snare"), DeleteResult::trashed);
    cache.noteRemoved (pathOf (userPresetFile ("Snare")));

    PresetRecord tom;
    tom.name = "Tom";
    tom.values.set ("amount", 7.0);
    juce::String saved;
    ASSERT_EQ (writeUserPreset (tom, false, saved), saveResult::saved);
    cache.noteWritten (pathOf (userPresetFile ("Tom")), tom);

    const auto entries = cache.list();
    EXPECT_EQ (reads, 0);
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_EQ (fileOf (entries[0].file).getFileName(), "Big Kick.vamor");
    EXPECT_EQ (entries[0].record->name, "Big Kick");
    EXPECT_EQ ((double) entries[0].record->values["amount"], 1.0);
    EXPECT_EQ ((double) entries[1].record->values["amount"], 7.0);
}

TEST_F (UserPresetCacheTest, FifoNamedLikeAPresetDoesNotBlock)
{
    save ("Kick", 1.0);
    const auto fifo = userPresetFile ("Pipe");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    auto listing = std::async (std::launch::async, [this]
    {
        const auto entries = cache.list();
        return std::make_pair (entries.size(), readPresetFile (userPresetFile ("Pipe")).has_value());
    });

    if (listing.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
    {
        // Release the blocked reader so that the test program can end.
        const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close (fd);
        FAIL() << "a FIFO blocked the listing";
    }

    const auto [count, fifoRead] = listing.get();
    EXPECT_EQ (count, 2u);
    EXPECT_FALSE (fifoRead);
    EXPECT_EQ (reads, 1);
}

TEST_F (UserPresetCacheTest, ListsTheSameFilesAsTheStore)
{
    for (const char* name : { "Kick 10", "Kick 2", "kick 2", "Kick", "a", "B", ".hidden", "Zed" })
        save (name, 1.0);
    const auto folder = userPresetsFolder();
    ASSERT_TRUE (folder.getChildFile ("Folder.vamor").createDirectory().wasOk());
    ASSERT_TRUE (folder.getChildFile ("Sub").createDirectory().wasOk());
    ASSERT_TRUE (folder.getChildFile ("Sub/Inner.vamor").replaceWithText ("<VAMORPRESET/>"));
    ASSERT_TRUE (folder.getChildFile ("Other.xml").replaceWithText ("<VAMORPRESET/>"));
    ASSERT_TRUE (folder.getChildFile ("Upper.VAMOR").replaceWithText ("<VAMORPRESET/>"));
    ASSERT_TRUE (folder.getChildFile ("Kick 2.vamor").createSymbolicLink (folder.getChildFile ("Link.vamor"), true));
    ASSERT_TRUE (folder.getChildFile ("Sub").createSymbolicLink (folder.getChildFile ("DirLink.vamor"), true));
    ASSERT_TRUE (folder.getChildFile ("Gone").createSymbolicLink (folder.getChildFile ("Dangling.vamor"), true));

    const auto check = [&]
    {
        juce::StringArray expected, got;
        for (const auto& f : listUserPresets())
            expected.add (f.getFullPathName());
        for (const auto& e : cache.list())
            got.add (juce::String (e.file.path));
        EXPECT_EQ (got.joinIntoString ("\n"), expected.joinIntoString ("\n"));
        return got;
    };

    const auto first = check();
    EXPECT_TRUE (first.contains (folder.getChildFile ("Link.vamor").getFullPathName()));
    EXPECT_TRUE (first.contains (folder.getChildFile ("Dangling.vamor").getFullPathName()));

    // A new name changes the order; the same names keep it.
    save ("Kick 3", 1.0);
    check();
    folder.getChildFile ("B.vamor").deleteFile();
    save ("b", 1.0);
    check();
}

// A step asks for the files and one record: a folder left alone for a while is
// not read again, and any change to it, or to the file stepped onto, is seen.
TEST_F (UserPresetCacheTest, StepsReuseTheNamesOfAnUnchangedFolderAndSeeEveryChange)
{
    save ("Kick", 1.0);
    save ("Snare", 2.0);
    const auto folder = userPresetsFolder();
    const auto age = [&folder] { folder.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (1)); };
    const auto names = [] (const std::vector<UserPresetPath>& files)
    {
        juce::StringArray n;
        for (const auto& f : files)
            n.add (f.name);
        return n;
    };

    // Just changed: the names are read each time, as the folder's clock may
    // not show a change made in the same tick. (Changed now, to the nanosecond,
    // however long the saves took on a loaded machine.)
    ASSERT_EQ (::utimensat (AT_FDCWD, folder.getFullPathName().toRawUTF8(), nullptr, 0), 0);
    const auto fresh = cache.files();
    EXPECT_NE (cache.files(), fresh);

    age();
    const auto first = cache.files();
    EXPECT_EQ (names (*first), juce::StringArray ({ "Kick", "Snare" }));
    EXPECT_EQ (cache.files(), first) << "an unchanged folder is not read again";

    reads = 0;
    EXPECT_EQ ((double) cache.recordOf ((*first)[0])->values["amount"], 1.0);
    EXPECT_EQ (cache.recordOf ((*first)[0]), cache.recordOf ((*first)[0]));
    EXPECT_EQ (reads, 0) << "read by the first listing already";

    // Rewritten in place by someone else (the names stay): that record is read again.
    std::ofstream (pathOf (userPresetFile ("Kick")), std::ios::trunc) << "<VAMORPRESET amount=\"6\" presetName=\"Kick\"/>";
    EXPECT_EQ (cache.files(), first);
    EXPECT_EQ ((double) cache.recordOf ((*first)[0])->values["amount"], 6.0);
    EXPECT_EQ (reads, 1);

    // A name added or removed by someone else changes the folder.
    save ("Hat", 3.0);
    EXPECT_EQ (names (*cache.files()), juce::StringArray ({ "Hat", "Kick", "Snare" }));
    age();
    ASSERT_TRUE (userPresetFile ("Snare").deleteFile());
    EXPECT_EQ (names (*cache.files()), juce::StringArray ({ "Hat", "Kick" }));

    // A file that cannot be read has no record.
    ASSERT_TRUE (userPresetFile ("Hat").replaceWithText ("broken"));
    EXPECT_EQ (cache.recordOf ({ pathOf (userPresetFile ("Hat")), "Hat" }), nullptr);
}

// The browser lists through the kept records: a preset a rename left under a
// temporary name is listed under its own again, as the store's listing does. One
// renamed under a minute ago is left alone, and the folder is read again until it
// has been looked at, however long ago the folder last changed.
TEST_F (UserPresetCacheTest, APresetARenameLeftUnderATemporaryNameIsListedUnderItsOwn)
{
    save ("Snare", 2.0);
    cache.list();
    const auto kick = save ("Kick", 1.0);
    const auto temporary = userPresetsFolder().getChildFile (".Kick.vamor.vamor-rename-0123456789abcdef");
    ASSERT_TRUE (kick.moveFileTo (temporary));
    ASSERT_TRUE (userPresetsFolder().setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (1)));

    EXPECT_EQ (listed(), (std::map<juce::String, double> { { "Snare", 2.0 } }));
    EXPECT_TRUE (temporary.existsAsFile());

    setRenameTemporaryClockAhead (61);
    EXPECT_EQ (listed(), (std::map<juce::String, double> { { "Kick", 1.0 }, { "Snare", 2.0 } }));
    EXPECT_FALSE (temporary.exists());
}
