#include "core/presets/PresetStore.h"
#include "core/presets/RenameTemporary.h"
#include "core/presets/Trash.h"
#include "core/settings/SharedSettings.h"
#include "tests/support/mounts/ScratchMount.h"

#include <gtest/gtest.h>

using namespace corvane;

// The presets folder on a file system that ignores letter case, as an exFAT,
// FAT or NTFS drive does: the folder is a link to such a mount, as a user's may
// be. There the framework's file move deletes "kick" (which is "Kick") before
// it moves "Kick" onto it.
namespace
{
class CaselessFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        userPresetsFolder().deleteRecursively();
        userPresetsFolder().deleteFile();
        homeTrashFolder().deleteRecursively();

        juce::String why;
        mount = vamor::test::ScratchMount::caseless (scratch.getChildFile ("backing"), scratch.getChildFile ("mount"), why,
                                                     renameBudget);
        if (mount == nullptr)
            GTEST_SKIP() << "NOT TESTED: no case-insensitive file system could be mounted (" << why << ")";

        ASSERT_TRUE (userPresetsFolder().getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (mount->getFolder().createSymbolicLink (userPresetsFolder(), true));

        // The fixture's own promise: one file, whatever the case of its name.
        ASSERT_TRUE (userPresetsFolder().getChildFile ("Probe").replaceWithText ("x"));
        ASSERT_TRUE (userPresetsFolder().getChildFile ("PROBE").existsAsFile());
        ASSERT_TRUE (userPresetsFolder().getChildFile ("pRoBe").deleteFile());
        ASSERT_EQ (backingNames(), juce::StringArray());
    }

    void TearDown() override
    {
        userPresetsFolder().deleteFile();
        mount.reset();
        scratch.deleteRecursively();
        writeFavourites ({});
        writeListSetting ("recentPresets", {});
        setRenameTemporaryClockAhead (0);
    }

    static void save (const juce::String& name, double amount)
    {
        PresetRecord r;
        r.name = name;
        r.values.set ("amount", amount);
        juce::String saved;
        ASSERT_EQ (writeUserPreset (r, false, saved), saveResult::saved) << name;
    }

    // The names as the drive stores them.
    juce::StringArray backingNames() const
    {
        juce::StringArray names;
        for (const auto& f : scratch.getChildFile ("backing").findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

    double storedAmount (const juce::String& fileName) const
    {
        const auto r = readPresetFile (scratch.getChildFile ("backing").getChildFile (fileName));
        return r ? (double) r->values["amount"] : -1.0;
    }

    // From now on the drive takes only this many more renames; -1: any number.
    void allowRenames (int count) const
    {
        if (count < 0)
            ASSERT_TRUE (renameBudget.deleteFile());
        else
            ASSERT_TRUE (renameBudget.replaceWithText (juce::String (count)));
    }

    static juce::StringArray listedNames()
    {
        juce::StringArray names;
        for (const auto& f : listUserPresets())
            names.add (f.getFileName());
        return names;
    }

    const juce::File scratch = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("caseless");
    const juce::File renameBudget = scratch.getChildFile ("rename-budget");
    std::unique_ptr<vamor::test::ScratchMount> mount;
};
} // namespace

TEST_F (CaselessFolderTest, ACaseOnlyRenameKeepsThePresetAndRenamesIt)
{
    save ("Kick", 3.0);
    writeFavourites ({ "U:Kick" });
    rememberRecentPreset (true, "Kick");

    EXPECT_EQ (renameUserPresetFile ("Kick", "kick"), "kick");
    EXPECT_EQ (backingNames(), juce::StringArray ({ "kick.vamor" }));
    EXPECT_EQ (storedAmount ("kick.vamor"), 3.0);
    const auto renamed = readPresetFile (userPresetFile ("kick"));
    ASSERT_TRUE (renamed.has_value()) << "the preset is still there";
    EXPECT_EQ (renamed->name, "kick");
    EXPECT_EQ (readFavourites(), juce::StringArray ({ "U:kick" }));
    EXPECT_EQ (readRecentPresets(), juce::StringArray ({ "U:kick" }));
    EXPECT_FALSE (homeTrashFolder().exists()) << "nothing went to the trash on the way";

    EXPECT_EQ (renameUserPresetFile ("kick", "KICK"), "KICK");
    EXPECT_EQ (backingNames(), juce::StringArray ({ "KICK.vamor" }));
    EXPECT_EQ (storedAmount ("KICK.vamor"), 3.0);
}

TEST_F (CaselessFolderTest, RenamingOntoAnotherPresetIsRefusedInAnyCase)
{
    save ("Kick", 1.0);
    save ("Snare", 2.0);

    for (const char* target : { "Snare", "snare", "SNARE" })
        EXPECT_EQ (renameUserPresetFile ("Kick", target), "") << target;

    EXPECT_EQ (backingNames(), juce::StringArray ({ "Kick.vamor", "Snare.vamor" }));
    EXPECT_EQ (storedAmount ("Kick.vamor"), 1.0);
    EXPECT_EQ (storedAmount ("Snare.vamor"), 2.0);

    // A new name in another case of an existing one is that preset here.
    juce::String saved;
    PresetRecord r;
    r.name = "kick";
    EXPECT_EQ (writeUserPreset (r, false, saved), saveResult::exists);
}

// A case change goes through a temporary name here: onto the new name (which the
// drive takes as no change), to the temporary, to the new name. When the drive
// stops taking renames part way (a share that dropped, a drive remounted
// read-only), the preset is never lost: a failed step leaves the old name, and a
// preset stranded under the temporary gets its name back at the next listing
// once the drive takes renames again.
TEST_F (CaselessFolderTest, ACaseChangeCutShortNeverLosesThePreset)
{
    // Each listing here comes later than a minute after the rename that stranded the
    // preset, as the next session's does (one sooner leaves it alone).
    setRenameTemporaryClockAhead (120);
    save ("Kick", 3.0);
    writeFavourites ({ "U:Kick" });

    allowRenames (1);
    EXPECT_EQ (renameUserPresetFile ("Kick", "kick"), "") << "the move to the temporary failed";
    EXPECT_EQ (backingNames(), juce::StringArray ({ "Kick.vamor" }));

    allowRenames (2);
    EXPECT_EQ (renameUserPresetFile ("Kick", "kick"), "") << "the move to the new name and the move back failed";
    auto names = backingNames();
    ASSERT_EQ (names.size(), 1);
    EXPECT_TRUE (names[0].startsWith (".Kick.vamor.vamor-rename-")) << names[0];
    EXPECT_EQ (storedAmount (names[0]), 3.0);
    EXPECT_EQ (readFavourites(), juce::StringArray ({ "U:Kick" }));

    EXPECT_TRUE (listedNames().isEmpty()) << "while the drive takes no rename";
    EXPECT_EQ (backingNames(), names);

    allowRenames (-1);
    EXPECT_EQ (listedNames(), juce::StringArray ({ "Kick.vamor" }));
    EXPECT_EQ (backingNames(), juce::StringArray ({ "Kick.vamor" }));
    EXPECT_EQ (storedAmount ("Kick.vamor"), 3.0);
    const auto restored = readPresetFile (userPresetFile ("Kick"));
    ASSERT_TRUE (restored.has_value());
    EXPECT_EQ (restored->name, "Kick");
    EXPECT_EQ (readFavourites(), juce::StringArray ({ "U:Kick" })) << "the favourite names it again";

    // Stranded again, while a preset of that name in another case came meanwhile:
    // that one is never replaced, and both stay.
    allowRenames (2);
    EXPECT_EQ (renameUserPresetFile ("Kick", "kick"), "");
    names = backingNames();
    allowRenames (-1);
    ASSERT_TRUE (scratch.getChildFile ("backing/KICK.vamor").replaceWithText ("<VAMORPRESET amount=\"5\"/>"));
    EXPECT_EQ (listedNames(), juce::StringArray ({ "KICK.vamor" }));
    names.add ("KICK.vamor");
    names.sort (false);
    EXPECT_EQ (backingNames(), names);
    EXPECT_EQ (storedAmount ("KICK.vamor"), 5.0);
}
