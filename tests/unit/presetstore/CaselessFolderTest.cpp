#include "core/presets/PresetStore.h"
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
        mount = vamor::test::ScratchMount::caseless (scratch.getChildFile ("backing"), scratch.getChildFile ("mount"), why);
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

    const juce::File scratch = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("caseless");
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
