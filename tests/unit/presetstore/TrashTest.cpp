/*
 * Tests how deleting a user preset moves it into the home trash folder. The file goes into a files
 * subfolder, and an info file with the escaped original path and the deletion time goes into an
 * info subfolder. The preset's favourite entry is dropped. The fixture empties the presets folder,
 * the trash and the favourites around each test. When the trash cannot take the whole file, the
 * preset and its favourite stay, and only an explicit permanent delete removes them.
 */
#include "core/presets/PresetStore.h"
#include "core/presets/Trash.h"
#include "core/settings/SharedSettings.h"
#include "tests/support/mounts/ScopedTmpfs.h"

#include <gtest/gtest.h>

#include <memory>

using namespace corvane;

namespace
{
class TrashTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Never the real user's trash: the test runner gives every process its own HOME.
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        // Stops the test before reset() deletes anything if the trash does not lie inside that
        // home folder.
        ASSERT_TRUE (trash.isAChildOf (home)) << trash.getFullPathName();
        reset();
    }

    void TearDown() override { reset(); }

    void reset()
    {
        userPresetsFolder().deleteRecursively();
        // After some tests the trash is a plain file instead of a folder, so both kinds of
        // deletion run.
        trash.deleteRecursively();
        trash.deleteFile();
        // Clears the favourites so an entry from one test cannot carry into the next.
        writeFavourites ({});
    }

    // Saves a minimal preset with only amount set, and returns the file it is expected to be
    // written to.
    static juce::File save (const juce::String& name)
    {
        PresetRecord record;
        record.name = name;
        record.values.set ("amount", 2.0);
        juce::String saved;
        EXPECT_EQ (writeUserPreset (record, true, saved), saveResult::saved);
        return userPresetFile (name);
    }

    // Parses a trash info file into key/value pairs split at the first equals sign. Its first line
    // is stored under the key header.
    static juce::StringPairArray infoOf (const juce::File& infoFile)
    {
        juce::StringPairArray pairs;
        juce::StringArray lines;
        lines.addLines (infoFile.loadFileAsString());
        for (const auto& line : lines)
            if (line.contains ("="))
                pairs.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));
        pairs.set ("header", lines[0]);
        return pairs;
    }

    const juce::File trash = homeTrashFolder();
};
} // namespace

TEST_F (TrashTest, DeletedPresetCanBeRestoredFromTheTrash)
{
    // The trash folder does not exist yet: the move creates it.
    const auto file = save ("My Kick");
    const auto original = file.getFullPathName();
    const auto before = juce::Time::getCurrentTime();
    // A favourite for the preset, so the test can check that trashing the preset removes the
    // entry.
    writeFavourites ({ "U:My Kick" });

    ASSERT_EQ (deleteUserPresetFile ("My Kick"), corvane::DeleteResult::trashed);

    EXPECT_FALSE (file.exists());
    const auto trashed = trash.getChildFile ("files/My Kick.vamor");
    ASSERT_TRUE (trashed.existsAsFile());
    EXPECT_TRUE (readPresetFile (trashed).has_value());
    EXPECT_TRUE (readFavourites().isEmpty());

    const auto info = infoOf (trash.getChildFile ("info/My Kick.vamor.trashinfo"));
    EXPECT_EQ (info["header"], "[Trash Info]");
    // Path is written percent-escaped, for example each space as %20, and unescapes back to the
    // original full path.
    EXPECT_EQ (info["Path"], original.replace (" ", "%20"));
    EXPECT_EQ (juce::URL::removeEscapeChars (info["Path"]), original);

    const auto date = info["DeletionDate"];
    // DeletionDate is the 19-character local time YYYY-MM-DDTHH:MM:SS, read back field by field.
    // juce::Time counts months from zero, hence the minus one.
    ASSERT_EQ (date.length(), 19) << date;
    EXPECT_EQ (date.substring (10, 11), "T");
    const juce::Time stamp (date.substring (0, 4).getIntValue(), date.substring (5, 7).getIntValue() - 1,
                            date.substring (8, 10).getIntValue(), date.substring (11, 13).getIntValue(),
                            date.substring (14, 16).getIntValue(), date.substring (17, 19).getIntValue(), 0, true);
    // Five seconds of slack either way, because the stamp holds only whole seconds and the save
    // and move take time.
    EXPECT_LE (std::abs ((stamp - before).inSeconds()), 5.0) << date;
}

TEST_F (TrashTest, SameNameTwiceKeepsBothItems)
{
    save ("Kick");
    ASSERT_EQ (deleteUserPresetFile ("Kick"), corvane::DeleteResult::trashed);
    save ("Kick");
    ASSERT_EQ (deleteUserPresetFile ("Kick"), corvane::DeleteResult::trashed);

    EXPECT_TRUE (trash.getChildFile ("files/Kick.vamor").existsAsFile());
    // The second item of the same name gets .2 before the extension, both in files and in info, so
    // the first item is kept.
    EXPECT_TRUE (trash.getChildFile ("files/Kick.2.vamor").existsAsFile());
    EXPECT_TRUE (trash.getChildFile ("info/Kick.2.vamor.trashinfo").existsAsFile());
}

TEST_F (TrashTest, PathIsEscapedByteByByte)
{
    // A name with a character outside ASCII, a percent sign, spaces and brackets.
    const auto file = save (juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 100% [x]")));
    ASSERT_TRUE (moveFileToTrash (file));

    const auto trashedInfo = trash.getChildFile ("info").findChildFiles (juce::File::findFiles, false, "*.trashinfo");
    ASSERT_EQ (trashedInfo.size(), 1);
    const auto path = infoOf (trashedInfo[0])["Path"];
    // Each UTF-8 byte is escaped on its own and % itself becomes %25, so unescaping gives back the
    // exact path.
    EXPECT_TRUE (path.endsWith ("/Caf%C3%A9%20100%25%20%5Bx%5D.vamor")) << path;
    EXPECT_EQ (juce::URL::removeEscapeChars (path), file.getFullPathName());
}

// The file stays until the user agrees to lose it: a delete the trash refused is
// never made permanent on its own, nor reported as a move to the trash.
TEST_F (TrashTest, WhenTheTrashCannotTakeItTheFileStaysUntilDeletedForGood)
{
    // A regular file where the trash folder should be.
    ASSERT_TRUE (trash.getParentDirectory().createDirectory().wasOk());
    // With this file in its place, the trash folder cannot be used and every move into it is
    // refused.
    ASSERT_TRUE (trash.replaceWithText ("not a folder"));
    const auto file = save ("Kick");
    writeFavourites ({ "U:Kick" });

    EXPECT_FALSE (moveFileToTrash (file));
    EXPECT_TRUE (file.existsAsFile());

    // A plain delete reports the refusal and leaves both the preset and its favourite as they
    // were.
    EXPECT_EQ (deleteUserPresetFile ("Kick"), DeleteResult::trashRefused);
    EXPECT_TRUE (readPresetFile (file).has_value());
    EXPECT_EQ (readFavourites(), juce::StringArray ({ "U:Kick" }));

    // Only DeleteMode::forGood deletes for good, and it also drops the favourite. The file
    // standing in the trash's place is left alone.
    EXPECT_EQ (deleteUserPresetFile ("Kick", DeleteMode::forGood), DeleteResult::deleted);
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (readFavourites().isEmpty());
    EXPECT_TRUE (trash.existsAsFile());
}

// The trash on a file system of its own (the presets are on another one), full
// or nearly so: nothing but a whole item in the trash, or the file where it was.
TEST_F (TrashTest, TrashOnAFullFileSystem)
{
    struct Case
    {
        const char* what;
        int freeBlocks; // of 4096 bytes
        bool takes;
    };
    // With no free blocks nothing fits, and one block holds the info file but not the preset.
    // Sixteen blocks hold both, even though the preset is copied across file systems.
    const Case cases[] = {
        { "no room at all", 0, false },
        { "room for the info file, not the preset", 1, false },
        { "room for both, across file systems", 16, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A 256 KiB tmpfs mounted over the trash folder puts the trash on a file system apart from
        // the presets, so the preset cannot simply be renamed into it.
        auto mount = std::make_unique<vamor::test::ScopedTmpfs> (trash, (size_t) 256 * 1024);
        // Where no tmpfs can be mounted, the test is skipped and the mount's error is reported,
        // instead of failing.
        if (! mount->isMounted())
            GTEST_SKIP() << "NOT TESTED: no tmpfs for the trash (" << mount->error() << ")";

        ASSERT_TRUE (trash.getChildFile ("files").createDirectory().wasOk());
        ASSERT_TRUE (trash.getChildFile ("info").createDirectory().wasOk());
        // Fills the mount until only the given number of 4096-byte blocks is free.
        ASSERT_TRUE (mount->leaveFree ((juce::int64) c.freeBlocks * 4096));

        const auto file = save ("Kick");
        const auto text = file.loadFileAsString();
        writeFavourites ({ "U:Kick" });

        if (c.takes)
        {
            ASSERT_EQ (deleteUserPresetFile ("Kick"), DeleteResult::trashed);
            EXPECT_FALSE (file.exists());
            EXPECT_EQ (trash.getChildFile ("files/Kick.vamor").loadFileAsString(), text);
            EXPECT_TRUE (trash.getChildFile ("info/Kick.vamor.trashinfo").existsAsFile());
            EXPECT_TRUE (readFavourites().isEmpty());
        }
        else
        {
            // A refused move leaves the preset text exactly as it was, and the favourite in place.
            EXPECT_EQ (deleteUserPresetFile ("Kick"), DeleteResult::trashRefused);
            EXPECT_EQ (file.loadFileAsString(), text);
            EXPECT_FALSE (trash.getChildFile ("files/Kick.vamor").exists()) << "no partial copy is left";
            EXPECT_FALSE (trash.getChildFile ("info/Kick.vamor.trashinfo").exists()) << "no info without its file";
            EXPECT_EQ (readFavourites(), juce::StringArray ({ "U:Kick" }));
        }

        // Unmounts first, so reset() then clears the real folder beneath the mount and the next
        // case starts from nothing.
        mount.reset();
        reset();
    }
}

TEST_F (TrashTest, InfoFolderBlockedLeavesNoHalfItem)
{
    ASSERT_TRUE (trash.getChildFile ("files").createDirectory().wasOk());
    // A plain file named info blocks the info subfolder, while the files subfolder exists.
    ASSERT_TRUE (trash.getChildFile ("info").replaceWithText ("not a folder"));
    const auto file = save ("Kick");

    EXPECT_FALSE (moveFileToTrash (file));
    EXPECT_TRUE (file.existsAsFile());
    // The preset must not land in files without a matching info entry.
    EXPECT_FALSE (trash.getChildFile ("files/Kick.vamor").exists());
}
