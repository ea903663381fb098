/*
 * Tests how the Platform builds preset records and saves, exports, renames, deletes and edits user
 * presets, using the fixture's prepared processor and cleared presets folder. A save first applies
 * any waiting faded load, so the file gets what the user now has. ChangeCounter subscribes to the
 * Platform's change broadcaster and counts callbacks once pending messages are dispatched, so
 * tests can check how many notifications an edit posts. The last two tests write files by raw path
 * and check that saves reach the loaded file even when its name is not UTF-8 or differs from its
 * cleaned form.
 */
#include "PresetOpsSupport.h"

#include "core/ParameterIds.h"

#include <fstream>

using namespace presetops;
namespace ids = corvane::ids;

using PresetSaving = Fixture;

namespace
{
// Registers in the constructor and unregisters in the destructor; it holds the broadcaster by
// reference, so it must not outlive it.
struct ChangeCounter : juce::ChangeListener
{
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    // Change messages arrive asynchronously.
    int settle()
    {
        // Reading count without first delivering the queue would miss every message still waiting.
        vamor::test::dispatchPendingMessages();
        return count;
    }

    juce::ChangeBroadcaster& broadcaster;
    // Never reset, so successive settle calls return running totals, as the 1 then 2 in the
    // metadata test show.
    int count = 0;
};
} // namespace

TEST_F (PresetSaving, RecordOfTheCurrentStateTakesMetadataFromItsOrigin)
{
    auto record = platform.makePresetRecord();
    // With Init current, the record gets the placeholder name "My preset" and category "User".
    EXPECT_EQ (record.name, "My preset");
    EXPECT_EQ (record.meta.category, "User");
    EXPECT_TRUE (record.meta.tags.isEmpty());
    // The record holds 15 values, and bypass is not among them.
    EXPECT_FALSE (record.values.contains (ids::bypass));
    EXPECT_EQ (record.values.size(), 15);

    platform.loadFactoryPresetByName ("Room Nuke");
    const auto& entry = factoryEntry (corvane::factoryPresetIndex ("Room Nuke"));
    // After a factory load, name, category, tags and description come from that factory entry.
    record = platform.makePresetRecord();
    EXPECT_EQ (record.name, "Room Nuke");
    EXPECT_EQ (record.meta.category, entry.category);
    EXPECT_EQ (record.meta.tags, entry.tags);
    EXPECT_EQ (record.meta.description, entry.description);
}

// SAVE right after picking another preset (its fade still running) saves what
// the user now has: the waiting load comes first, so the preset left behind is
// not overwritten with the new one's values.
TEST_F (PresetSaving, SaveAfterAWaitingLoadNeverOverwritesThePresetLeftBehind)
{
    juce::NamedValueSet mine;
    mine.set ("amount", 1.0);
    const auto file = writeUserPresetFile ("Mine", mine);
    // No audio has run, so Mine applies at once; its file text is kept as the baseline.
    ASSERT_TRUE (platform.loadUserPreset ("Mine"));
    const auto before = file.loadFileAsString();

    // Once a block has run, the next load waits for its fade, leaving a switch pending.
    p.block (512);
    platform.loadFactoryPresetByName ("Room Nuke");
    ASSERT_TRUE (platform.isSwitchPending());

    // The waiting load is applied first, so the current preset is the factory Room Nuke; the save
    // is refused instead of writing over Mine's file.
    EXPECT_EQ (platform.saveCurrentPreset(), corvane::saveResult::unusableName) << "Room Nuke is no user preset: SAVE AS";
    EXPECT_EQ (file.loadFileAsString(), before);
    EXPECT_EQ (platform.currentName(), "Room Nuke");
}

TEST_F (PresetSaving, SavingAppliesAWaitingChangeFirstAndNamesTheSavedPreset)
{
    p.block (512);
    platform.loadFactoryPreset (1, false);
    ASSERT_TRUE (platform.isSwitchPending());

    corvane::PresetMeta meta;
    meta.category = "Bass";
    // The trailing dot of "My Bass." is dropped, so both the file and the identity are "My Bass".
    EXPECT_EQ (platform.saveUserPreset ("My Bass.", meta, false), corvane::saveResult::saved);
    EXPECT_FALSE (platform.isSwitchPending());
    EXPECT_EQ (describe (platform.currentIdentity()), "My Bass/user/0");

    const auto stored = corvane::readPresetFile (corvane::userPresetFile ("My Bass"));
    ASSERT_TRUE (stored.has_value());
    // The file holds the factory values because the pending load was applied before the values
    // were read.
    EXPECT_TRUE (holds (p, stored->values)) << "the file holds the loaded preset";
    EXPECT_TRUE (holdsFactory (p, 1));
    EXPECT_EQ (stored->meta.category, "Bass");

    // Codes other than saved leave the identity alone.
    EXPECT_EQ (platform.saveUserPreset ("My Bass", meta, false), corvane::saveResult::exists);
    // ".." is refused even when overwriting is allowed.
    EXPECT_EQ (platform.saveUserPreset ("..", meta, true), corvane::saveResult::unusableName);
    platform.setCurrent ({ "Other", Bank::file, 0 });
    // After switching to a file-bank identity, a save that returns exists leaves that identity as
    // it was.
    EXPECT_EQ (platform.saveUserPreset ("My Bass", meta, false), corvane::saveResult::exists);
    EXPECT_EQ (platform.currentName(), "Other");
}

TEST_F (PresetSaving, SaveCurrentOverwritesOnlyAReadableUserPreset)
{
    EXPECT_EQ (platform.saveCurrentPreset(), corvane::saveResult::unusableName) << "Init is a factory preset";

    corvane::PresetMeta meta;
    meta.description = "kept";
    // Keep becomes the current user preset, so the SAVE below writes amount 9 and keeps the
    // description already in the file.
    ASSERT_EQ (platform.saveUserPreset ("Keep", meta, false), corvane::saveResult::saved);
    setPlain (p, ids::amount, 9.0f);
    EXPECT_EQ (platform.saveCurrentPreset(), corvane::saveResult::saved);
    const auto stored = corvane::readPresetFile (corvane::userPresetFile ("Keep"));
    ASSERT_TRUE (stored.has_value());
    EXPECT_DOUBLE_EQ ((double) stored->values[ids::amount], 9.0);
    EXPECT_EQ (stored->meta.description, "kept");

    corvane::userPresetFile ("Keep").replaceWithText ("garbage");
    // Once the file no longer parses, SAVE returns unusableName and leaves the garbage text as it
    // is.
    EXPECT_EQ (platform.saveCurrentPreset(), corvane::saveResult::unusableName);
    EXPECT_EQ (corvane::userPresetFile ("Keep").loadFileAsString(), "garbage");
}

TEST_F (PresetSaving, ExportWritesAVamorFileAndOnlyAnExportIntoThePresetsFolderBecomesCurrent)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vamor-export");
    folder.deleteRecursively();
    ASSERT_TRUE (folder.createDirectory());
    // The counter starts just before the export, so settle sees only that export's message.
    ChangeCounter changes (platform.changes());

    // Exporting to Drums.xml replaces the extension; outside the presets folder, the identity
    // stays Init.
    ASSERT_TRUE (platform.savePresetFileAs (folder.getChildFile ("Drums.xml")));
    const auto written = folder.getChildFile ("Drums.vamor");
    ASSERT_TRUE (written.existsAsFile());
    EXPECT_EQ (corvane::readPresetFile (written)->name, "Drums");
    EXPECT_EQ (describe (platform.currentIdentity()), "Init/factory/0");
    EXPECT_EQ (changes.settle(), 1);

    ASSERT_TRUE (corvane::userPresetsFolder().createDirectory());
    // An export into the presets folder, even with the upper-case extension, becomes the current
    // user preset, named without the extension.
    ASSERT_TRUE (platform.savePresetFileAs (corvane::userPresetsFolder().getChildFile ("Shared.VAMOR")));
    EXPECT_EQ (describe (platform.currentIdentity()), "Shared/user/0");

    // A folder where the file should go: nothing written, identity unchanged.
    ASSERT_TRUE (folder.getChildFile ("Blocked.vamor").createDirectory());
    // A directory already sits at the target path, so the export fails and the identity stays
    // Shared.
    EXPECT_FALSE (platform.savePresetFileAs (folder.getChildFile ("Blocked.vamor")));
    EXPECT_EQ (platform.currentName(), "Shared");
    folder.deleteRecursively();
}

TEST_F (PresetSaving, RenameFollowsTheIdentityAndTheSlots)
{
    corvane::PresetMeta meta;
    ASSERT_EQ (platform.saveUserPreset ("Alpha", meta, false), corvane::saveResult::saved);
    ASSERT_EQ (platform.saveUserPreset ("Beta", meta, false), corvane::saveResult::saved);
    platform.loadUserPreset ("Alpha");
    // Slot 1 is now the current slot, which is why the identity after the rename ends in /1.
    platform.selectSlot (1); // both slots now hold Alpha

    // A rename onto a name another preset uses fails and keeps the current name.
    EXPECT_FALSE (platform.renameUserPreset ("Alpha", "Beta")) << "another preset has that name";
    EXPECT_EQ (platform.currentName(), "Alpha");

    ASSERT_TRUE (platform.renameUserPreset ("Alpha", "Gamma"));
    EXPECT_EQ (describe (platform.currentIdentity()), "Gamma/user/1");
    setPlain (p, ids::amount, 8.0f);
    // Slot 0 also follows the rename, so neither slot points at the old Alpha file.
    platform.selectSlot (0);
    EXPECT_EQ (describe (platform.currentIdentity()), "Gamma/user/0") << "slot A was renamed too";
}

TEST_F (PresetSaving, DeletingTheCurrentUserPresetMakesItAFile)
{
    corvane::PresetMeta meta;
    ASSERT_EQ (platform.saveUserPreset ("Other", meta, false), corvane::saveResult::saved);
    ASSERT_EQ (platform.saveUserPreset ("Mine", meta, false), corvane::saveResult::saved);
    ChangeCounter changes (platform.changes());

    // Deleting a preset that is not current keeps the identity and posts one change message.
    ASSERT_EQ (platform.deleteUserPreset ("Other"), corvane::DeleteResult::trashed);
    EXPECT_EQ (describe (platform.currentIdentity()), "Mine/user/0");
    EXPECT_EQ (changes.settle(), 1);

    ASSERT_EQ (platform.deleteUserPreset ("Mine"), corvane::DeleteResult::trashed);
    // Deleting the current preset turns it into a file-bank identity under the same name; a second
    // delete fails.
    EXPECT_EQ (describe (platform.currentIdentity()), "Mine/file/0");
    EXPECT_EQ (platform.deleteUserPreset ("Mine"), corvane::DeleteResult::failed);
}

TEST_F (PresetSaving, MetadataEditsGoThroughTheTagParser)
{
    corvane::PresetMeta meta;
    ASSERT_EQ (platform.saveUserPreset ("Tagged", meta, false), corvane::saveResult::saved);
    const auto before = corvane::readPresetFile (corvane::userPresetFile ("Tagged"));
    ChangeCounter changes (platform.changes());

    meta.category = "Bass";
    meta.tags = { "Bass", "#Warm" };
    ASSERT_TRUE (platform.updateUserPresetMeta ("Tagged", meta));
    EXPECT_EQ (changes.settle(), 1);
    const auto after = corvane::readPresetFile (corvane::userPresetFile ("Tagged"));
    ASSERT_TRUE (after.has_value());
    // The tag parser drops the '#' and lower-cases, so "Bass" and "#Warm" become "bass" and
    // "warm".
    EXPECT_EQ (after->meta.tags, juce::StringArray ({ "bass", "warm" }));
    EXPECT_EQ (after->meta.category, "Bass");
    // The values match the earlier read, so only metadata was rewritten.
    EXPECT_EQ (after->values, before->values);

    EXPECT_FALSE (platform.updateUserPresetMeta ("Missing", meta));
    // The failed update still posts a message, bringing the running total to 2.
    EXPECT_EQ (changes.settle(), 2) << "a change message also when it fails";
}

// A preset whose file name is not UTF-8 (made elsewhere) shows with U+FFFD in its
// name. SAVE, SAVE AS under the name it shows, and the edit card reach that very
// file, as loading it did; none writes a second file under the name shown.
TEST_F (PresetSaving, APresetWhoseFileNameIsNotUtf8IsSavedAndEditedInItsOwnFile)
{
    ASSERT_TRUE (corvane::userPresetsFolder().createDirectory());
    // The name part is appended as a raw byte string, so it reaches the file system without
    // passing through juce::String.
    const auto path = corvane::userPresetsFolder().getFullPathName().toStdString() + "/Caf\xe9 Kick.vamor";
    std::ofstream (path) << "<VAMORPRESET amount=\"1\" presetName=\"Cafe Kick\" presetCategory=\"Drums\" presetDescription=\"old\"/>";
    // Pairs the raw path with the name the list shows; later loads, saves and edits address the
    // preset by this value.
    const auto preset = corvane::userPresetPathOf (path);
    const auto stored = [&path] { return corvane::readPresetFile (corvane::UserPresetPath { path, "stored" }); };
    // Counts listed user presets, so each step can check that no second file appeared under the
    // shown name.
    const auto filesInFolder = [] { return corvane::listUserPresets().size(); };

    ASSERT_TRUE (platform.loadUserPreset (preset));
    // Ensures any faded load has been applied before the name is compared.
    completeSwitch (p);
    ASSERT_EQ (platform.currentName(), preset.name);

    setPlain (p, ids::amount, 7.0f);
    // SAVE writes amount 7 into the same file and keeps the Drums category already there.
    EXPECT_EQ (platform.saveCurrentPreset(), corvane::saveResult::saved);
    EXPECT_DOUBLE_EQ ((double) stored()->values[ids::amount], 7.0);
    EXPECT_EQ (stored()->meta.category, "Drums");
    EXPECT_EQ (filesInFolder(), 1);

    setPlain (p, ids::amount, 8.0f);
    // SAVE AS under the shown name finds the loaded file: without overwrite it returns exists and
    // leaves 7 in place.
    EXPECT_EQ (platform.saveUserPreset (preset.name, { "Bass", {}, "replaced" }, false), corvane::saveResult::exists);
    EXPECT_DOUBLE_EQ ((double) stored()->values[ids::amount], 7.0);
    // With overwrite, 8 and the new description go into that same file, and the identity keeps the
    // raw path.
    EXPECT_EQ (platform.saveUserPreset (preset.name, { "Bass", {}, "replaced" }, true), corvane::saveResult::saved);
    EXPECT_DOUBLE_EQ ((double) stored()->values[ids::amount], 8.0);
    EXPECT_EQ (stored()->meta.description, "replaced");
    EXPECT_EQ (filesInFolder(), 1);
    EXPECT_EQ (platform.currentIdentity().file, path);

    // The edit by path rewrites category and lower-cased tags in that file.
    EXPECT_TRUE (platform.updateUserPresetMeta (preset, { "Vocal", { "Airy" }, "soft" }));
    EXPECT_EQ (stored()->meta.category, "Vocal");
    EXPECT_EQ (stored()->meta.tags, juce::StringArray ("airy"));
    EXPECT_DOUBLE_EQ ((double) stored()->values[ids::amount], 8.0) << "the card leaves the values as stored";
    EXPECT_EQ (filesInFolder(), 1);
}

// SAVE AS offers the loaded preset's name; the card gives it back trimmed. A save
// under it reaches the loaded file, never the file its cleaned name would be
// ("Bass, warm" cleans to "Bass warm", "Kick " to "Kick"), and the file found is
// the one the question names. A REPLACE answered for one file never writes another.
TEST_F (PresetSaving, SaveAsUnderTheLoadedPresetsNameReplacesThatFileAndNoOther)
{
    ASSERT_TRUE (corvane::userPresetsFolder().createDirectory());
    // Paths are raw strings, so file names keep the characters that cleaning would change.
    const auto folder = corvane::userPresetsFolder().getFullPathName().toStdString() + "/";
    const auto write = [] (const std::string& path, double amount)
    {
        std::ofstream (path) << "<VAMORPRESET amount=\"" << amount << "\" presetName=\"whatever\"/>";
    };
    const auto amountIn = [] (const std::string& path)
    {
        const auto r = corvane::readPresetFile (corvane::UserPresetPath { path, "read" });
        // An unreadable or missing file yields -1, so the comparison fails instead of
        // dereferencing an empty optional.
        return r.has_value() ? (double) r->values[ids::amount] : -1.0;
    };

    const struct
    {
        const char* loadedFile;
        const char* besideFile;
        const char* typed; // as the card gives it
    } cases[] = {
        { "Bass, warm.vamor", "Bass warm.vamor", "Bass, warm" },
        { "Kick .vamor", "Kick.vamor", "Kick" },
        { "Lead #2.vamor", "Lead 2.vamor", "Lead #2" },
    };
    for (const auto& c : cases)
    {
        const auto loaded = folder + c.loadedFile;
        const auto beside = folder + c.besideFile;
        // Amount 1 marks the loaded file and 2 the file beside it, so every later read shows which
        // file a save reached.
        write (loaded, 1.0);
        write (beside, 2.0);
        const auto preset = corvane::userPresetPathOf (loaded);
        ASSERT_TRUE (platform.loadUserPreset (preset)) << c.loadedFile;
        completeSwitch (p);
        // Trimmed as the card does, the offered name equals the typed text, e.g. "Kick" for "Kick
        // .vamor".
        EXPECT_EQ (platform.makePresetRecord().name.trim(), c.typed) << "the name the card offers";

        setPlain (p, ids::amount, 7.0f);
        EXPECT_EQ (platform.saveUserPreset (c.typed, {}, false), corvane::saveResult::exists) << c.loadedFile;
        // With overwrite, amount 7 lands in the loaded file only, and the identity and name stay
        // on the loaded preset.
        EXPECT_EQ (platform.saveUserPreset (c.typed, {}, true), corvane::saveResult::saved) << c.loadedFile;
        EXPECT_DOUBLE_EQ (amountIn (loaded), 7.0) << c.loadedFile;
        EXPECT_DOUBLE_EQ (amountIn (beside), 2.0) << c.besideFile << " is not the preset loaded";
        EXPECT_EQ (platform.currentIdentity().file, loaded);
        EXPECT_EQ (platform.currentName(), preset.name);

        // The file the question names, and a REPLACE for it that meets the other.
        corvane::UserPresetPath existing;
        // This overload takes the file the user agreed to replace; given an empty one, it returns
        // exists and reports the file found, with its shown name.
        EXPECT_EQ (platform.saveUserPreset (c.typed, {}, {}, existing), corvane::saveResult::exists);
        EXPECT_EQ (existing.path, loaded);
        EXPECT_EQ (existing.name, preset.name);

        // A REPLACE answered about the other file (the name led there when asked)
        // writes nothing: the file the name leads to now is asked about.
        setPlain (p, ids::amount, 8.0f);
        const corvane::UserPresetPath askedAbout { beside, "asked" };
        existing = {};
        // The answer names the file beside it, but the name now leads to the loaded file, so
        // nothing is written: loaded keeps 7, beside keeps 2.
        EXPECT_EQ (platform.saveUserPreset (c.typed, {}, askedAbout, existing), corvane::saveResult::exists);
        EXPECT_EQ (existing.path, loaded);
        EXPECT_DOUBLE_EQ (amountIn (loaded), 7.0);
        EXPECT_DOUBLE_EQ (amountIn (beside), 2.0);
    }
    // Three cases with two files each make 6; a save under a cleaned name would have added more.
    EXPECT_EQ (corvane::listUserPresets().size(), 6) << "no file was added";
}
