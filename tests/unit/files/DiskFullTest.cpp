// A nearly full disk, as a careful user's machine will one day have: every write of
// a preset or of the settings either goes through whole or leaves the old file as it
// was, and says which.

#include "core/presets/PresetStore.h"
#include "core/settings/SharedSettings.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/mounts/ScopedTmpfs.h"

#include <gtest/gtest.h>

#include <functional>

using namespace corvane;

namespace
{
// The file's size is set mostly by descriptionLength; fill lets two writes of the same size differ
// in content, so an overwritten file can be told apart from the kept one.
PresetRecord recordOfSize (const juce::String& name, int descriptionLength, const juce::String& fill = "d")
{
    PresetRecord r;
    r.name = name;
    r.meta.description = juce::String::repeatedString (fill, descriptionLength);
    r.values.set ("amount", 3.0);
    return r;
}

// Relative paths of every file, searched recursively and sorted case-sensitively, so two listings
// can be compared whatever order the search returns.
juce::StringArray filesUnder (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, true, "*"))
        names.add (f.getRelativePathFrom (folder));
    names.sort (false);
    return names;
}

// A missing file leaves the block empty.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

class DiskFull : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mountFresh();
        // Where mounting is not permitted, the test is skipped rather than failed.
        if (disk->notPermitted())
            GTEST_SKIP() << disk->error() << " (CI runs as root and runs this)";
        ASSERT_TRUE (disk->isMounted()) << disk->error();
    }

    // An empty file system of its own over the settings folder (which holds the presets).
    void mountFresh()
    {
        // Reset first so the old mount is gone before the new one is made over the same folder; a
        // plain assignment would destroy the old one only after the new one exists.
        disk.reset();
        disk = std::make_unique<vamor::test::ScopedTmpfs> (kest::settings::folder(), 256 * 1024);
    }

    void TearDown() override { disk.reset(); }

    std::unique_ptr<vamor::test::ScopedTmpfs> disk;
};
} // namespace

TEST_F (DiskFull, APresetWriteThatDoesNotFitKeepsTheOldFile)
{
    // Each case pairs a write that must fail with the preset file that must stay byte for byte as
    // it was, and an optional name that must not appear afterwards.
    const struct
    {
        const char* name;
        juce::String file;                 // the preset that must stay as it was
        std::function<bool()> write;       // true when it reports success
        juce::String mustNotExist;
    } cases[] = {
        { "saving over a preset", "Big",
          [] { juce::String saved; return writeUserPreset (recordOfSize ("Big", 6100, "n"), true, saved) == saveResult::saved; }, {} },
        { "renaming a preset", "Kept",
          [] { return renameUserPresetFile ("Kept", "Renamed").isNotEmpty(); }, "Renamed" },
        { "exporting over a preset file", "Big",
          [] { return writePresetFile (userPresetFile ("Big"), recordOfSize ("Big", 6100, "e")); }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from its own empty disk, so an earlier case leaves nothing behind.
        mountFresh();
        ASSERT_TRUE (disk->isMounted()) << disk->error();

        juce::String saved;
        ASSERT_EQ (writeUserPreset (recordOfSize ("Big", 6000), true, saved), saveResult::saved);
        ASSERT_EQ (writeUserPreset (recordOfSize ("Kept", 5000), true, saved), saveResult::saved);
        const auto before = bytesOf (userPresetFile (c.file));
        const auto files = filesUnder (userPresetsFolder());
        // Only 4096 bytes stay free, less than a preset with a description of about 6000
        // characters needs, so each rewrite cannot fit.
        ASSERT_TRUE (disk->leaveFree (4096));

        EXPECT_FALSE (c.write());
        EXPECT_EQ (bytesOf (userPresetFile (c.file)), before);
        EXPECT_TRUE (readPresetFile (userPresetFile (c.file)).has_value());
        // The folder listing must match the one taken before, so no temporary or half-written file
        // is left.
        EXPECT_EQ (filesUnder (userPresetsFolder()), files) << "nothing half-written is left";
        if (c.mustNotExist.isNotEmpty())
        {
            EXPECT_FALSE (userPresetFile (c.mustNotExist).exists());
        }
    }
}

TEST_F (DiskFull, ASettingsWriteThatDoesNotFitKeepsTheFileAndIsTold)
{
    juce::StringArray favourites;
    for (int i = 0; i < 300; ++i)
        favourites.add ("U:Preset number " + juce::String (i));
    writeFavourites (favourites);
    kest::settings::write (kest::settings::keys::tooltips, true);
    ASSERT_TRUE (kest::settings::flush (vamor::test::conditionDeadlineMs));

    const auto file = kest::settings::folder().getChildFile ("settings.xml");
    const auto before = bytesOf (file);
    ASSERT_GT (before.getSize(), 4096u);
    ASSERT_TRUE (disk->leaveFree (4096));

    kest::settings::write (kest::settings::keys::tooltips, false);
    // flush returns false when the write fails; the long wait rules out a time-out as the cause.
    EXPECT_FALSE (kest::settings::flush (20000));
    EXPECT_EQ (bytesOf (file), before);
    // The failure reason can be taken once it has been recorded.
    EXPECT_EQ (kest::settings::takeSaveFailure(), "the disk is full");

    // The next start reads every value as it was.
    juce::PropertiesFile nextStart (file, kest::settings::options());
    // A fresh PropertiesFile reads only what is on disk, so the old favourites and tooltips value
    // prove the file was left whole.
    EXPECT_EQ (nextStart.getValue ("favourites"), favourites.joinIntoString ("\n"));
    EXPECT_TRUE (nextStart.getBoolValue (kest::settings::keys::tooltips, false));

    // This run keeps working with the change.
    EXPECT_FALSE (kest::settings::readBool (kest::settings::keys::tooltips, true));
    // Both values held in memory keep working after the failed save: tooltips reads false, the
    // changed value, even with a default of true.
    EXPECT_EQ (readFavourites(), favourites);
}
