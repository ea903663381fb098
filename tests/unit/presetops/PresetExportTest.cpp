#include "PresetOpsSupport.h"

#include "core/presets/PresetExport.h"
#include "core/presets/UserPresetCache.h"

using namespace presetops;

// Where an export lands, and when the editor must ask before writing it.
namespace
{
using PresetExport = Fixture;
using KeptRecords = Fixture;

struct ExportCase
{
    const char* chosen;  // the name the chooser returns
    const char* written; // the file the export writes
    bool asked;          // replaces a file the chooser never looked at
};

TEST_F (PresetExport, TargetTable)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vamor-export-table");

    const ExportCase cases[] = {
        { "Kick.vamor", "Kick.vamor", false },         // the chooser asked about this very file
        { "Kick", "Kick.vamor", true },                // the chooser checked "Kick" only
        { "Drums.xml", "Drums.vamor", true },          // another extension is replaced
        { "Kick.VAMOR", "Kick.VAMOR", false },         // the extension in any case
        { "Snare", "Snare.vamor", false },             // nothing there yet
        { "Plain", "Plain.vamor", false },             // "Plain" exists, the chooser asked about it
        { "Kick.tar.gz", "Kick.tar.vamor", false },    // only the last extension goes
    };

    for (const auto& c : cases)
    {
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());
        for (const auto* existing : { "Kick.vamor", "Drums.vamor", "Plain" })
            ASSERT_TRUE (folder.getChildFile (existing).replaceWithText ("old"));

        const auto chosen = folder.getChildFile (c.chosen);
        EXPECT_EQ (corvane::presetExportTarget (chosen), folder.getChildFile (c.written)) << c.chosen;
        EXPECT_EQ (corvane::exportReplacesUnaskedFile (chosen), c.asked) << c.chosen;

        // The Platform's export writes exactly the target.
        ASSERT_TRUE (platform.savePresetFileAs (chosen)) << c.chosen;
        const auto record = corvane::readPresetFile (folder.getChildFile (c.written));
        ASSERT_TRUE (record.has_value()) << c.chosen;
        EXPECT_EQ (record->name, folder.getChildFile (c.written).getFileNameWithoutExtension());
        EXPECT_EQ (folder.getChildFile ("Plain").loadFileAsString(), "old") << c.chosen;
    }

    // A folder where the target would be is not "replaced": the write fails and says so.
    folder.deleteRecursively();
    ASSERT_TRUE (folder.getChildFile ("Dir.vamor").createDirectory());
    EXPECT_FALSE (corvane::exportReplacesUnaskedFile (folder.getChildFile ("Dir")));
    EXPECT_FALSE (platform.savePresetFileAs (folder.getChildFile ("Dir")));
    folder.deleteRecursively();
}

// Counts the files the kept records read.
struct CountingReader
{
    CountingReader()
    {
        corvane::UserPresetCache::shared().clear();
        corvane::UserPresetCache::shared().setReader ([this] (const corvane::UserPresetPath& f)
        {
            ++reads;
            return corvane::readPresetFile (f);
        });
    }

    ~CountingReader()
    {
        corvane::UserPresetCache::shared().setReader ({});
        corvane::UserPresetCache::shared().clear();
    }

    int reads = 0;
};

// The kept record of a file, as the browser would list it.
std::shared_ptr<const corvane::PresetRecord> keptRecord (const juce::String& name)
{
    for (const auto& entry : corvane::UserPresetCache::shared().list())
        if (entry.file.path == corvane::userPresetFile (name).getFullPathName().toStdString())
            return entry.record;
    return nullptr;
}

void expectSameRecord (const corvane::PresetRecord& kept, const corvane::PresetRecord& read)
{
    EXPECT_EQ (kept.name, read.name);
    EXPECT_EQ (kept.meta.category, read.meta.category);
    EXPECT_EQ (kept.meta.tags, read.meta.tags);
    EXPECT_EQ (kept.meta.description, read.meta.description);
    EXPECT_EQ (kept.values, read.values);
}

TEST_F (KeptRecords, EveryWriteOfThePlatformUpdatesThemWithoutReadingTheFile)
{
    ASSERT_EQ (platform.saveUserPreset ("Base", {}, false), corvane::saveResult::saved);
    CountingReader counter;
    corvane::UserPresetCache::shared().list();
    ASSERT_EQ (counter.reads, 1);

    const auto check = [&] (const juce::String& name, const char* step)
    {
        counter.reads = 0;
        const auto kept = keptRecord (name);
        EXPECT_EQ (counter.reads, 0) << step;
        ASSERT_NE (kept, nullptr) << step;
        expectSameRecord (*kept, *corvane::readPresetFile (corvane::userPresetFile (name)));
    };

    // Untrimmed texts and raw tags are kept as the file gives them back.
    setPlain (p, "amount", 7.3f);
    ASSERT_EQ (platform.saveUserPreset ("  Fresh.  ", { "  ", { "#Bass", "WARM" }, " low end " }, false), corvane::saveResult::saved);
    check ("Fresh", "save as");

    setPlain (p, "amount", 2.1f);
    ASSERT_EQ (platform.saveCurrentPreset(), corvane::saveResult::saved);
    check ("Fresh", "save");

    ASSERT_TRUE (platform.updateUserPresetMeta ("Fresh", { "Drums", { "Punchy" }, "tight" }));
    check ("Fresh", "metadata");

    ASSERT_TRUE (platform.savePresetFileAs (corvane::userPresetsFolder().getChildFile ("Exported")));
    check ("Exported", "export into the presets folder");
}
} // namespace

// One rule for the extension: a preset exported to "Kick.VAMOR" in the presets
// folder is that file from then on; SAVE rewrites it, never the other "Kick.vamor".
TEST_F (PresetExport, SaveAfterExportingToAnotherCaseOfTheExtensionWritesThatFile)
{
    juce::NamedValueSet one;
    one.set ("amount", 1.0);
    const auto lower = writeUserPresetFile ("Kick", one);
    const auto upper = corvane::userPresetsFolder().getChildFile ("Kick.VAMOR");
    if (upper.getFullPathName() != lower.getFullPathName() && ! juce::File::areFileNamesCaseSensitive())
        GTEST_SKIP() << "one file per name ignoring case here";

    setPlain (p, "amount", 5.0f);
    ASSERT_TRUE (platform.savePresetFileAs (upper));
    EXPECT_EQ (describe (platform.currentIdentity()), "Kick/user/0");

    setPlain (p, "amount", 7.0f);
    EXPECT_EQ (platform.saveCurrentPreset(), corvane::saveResult::saved);
    EXPECT_EQ ((double) corvane::readPresetFile (upper)->values["amount"], 7.0);
    EXPECT_EQ ((double) corvane::readPresetFile (lower)->values["amount"], 1.0) << "the other file is untouched";

    // Loaded by name, the exact file comes first; stepping reaches both
    // ("Kick.VAMOR" is listed before "Kick.vamor").
    ASSERT_TRUE (platform.loadUserPreset ("Kick"));
    EXPECT_FLOAT_EQ (plainOf (p, "amount"), 1.0f);
    platform.step (-1);
    EXPECT_FLOAT_EQ (plainOf (p, "amount"), 7.0f);
    EXPECT_EQ (platform.currentName(), "Kick");
    EXPECT_EQ (platform.saveCurrentPreset(), corvane::saveResult::saved);
    EXPECT_EQ ((double) corvane::readPresetFile (lower)->values["amount"], 1.0);
}
