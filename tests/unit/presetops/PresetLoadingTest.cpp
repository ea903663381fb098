/*
 * Tests how the Platform loads presets, using the fixture's prepared processor, cleared presets
 * folder and empty lists. While audio runs, a load that changes values waits for the fader. A
 * processed block makes the output silent, and a timer tick then applies the values. A load that
 * changes no value applies at once. The tests also cover which parameters a file may set, the
 * recent list, refusal of bad input, stepping in browse order with wrap-around and skipping of
 * unreadable files, and undo and redo of loads.
 */
#include "PresetOpsSupport.h"

#include "core/ParameterIds.h"

#include <sys/stat.h>

using namespace presetops;
namespace ids = corvane::ids;

using PresetLoading = Fixture;

TEST_F (PresetLoading, ALoadThatChangesNoValueRunsAtOnceWithoutAFade)
{
    // Processing one block is what marks audio as running; without it, every load below would
    // apply at once and no fade would be requested.
    p.block (512);
    ASSERT_TRUE (platform.isAudioRunning());

    // Same values and same identity: nothing at all.
    EXPECT_TRUE (platform.loadInitPreset());
    // requested() counts switches handed to the fader, so 0 means this load never went through a
    // fade.
    EXPECT_EQ (platform.fader().requested(), 0);
    EXPECT_FALSE (platform.canUndo());

    // Same values under another name: at once, one step holding only the name.
    writeUserPresetFile ("Plain", {});
    // The file has no values, so every preset parameter falls to its default, the same as Init.
    // Only the identity changes, so the load applies at once but still leaves an undo step.
    EXPECT_TRUE (platform.loadUserPreset ("Plain"));
    EXPECT_EQ (platform.fader().requested(), 0);
    EXPECT_EQ (describe (platform.currentIdentity()), "Plain/user/0");
    EXPECT_EQ (p.processor.undoManager.getUndoDescription(), "Preset: Plain");
}

TEST_F (PresetLoading, WithAudioRunningTheValuesChangeOnlyOnceTheOutputIsSilent)
{
    p.block (512);
    const auto before = valuesOf (p.processor);

    // Audio has run, so this load changes values through a fade instead of applying them.
    ASSERT_TRUE (platform.loadFactoryPreset (1, false));
    EXPECT_EQ (platform.fader().requested(), 1);
    // A tick before any block has been processed cannot apply the change, because the output has
    // not yet gone silent; values and name stay as they were.
    platform.timerCallback();
    EXPECT_EQ (valuesOf (p.processor), before) << "waits for the fade";
    EXPECT_EQ (platform.currentName(), "Init");

    // This block lets the fader reach silence; only after its last sample is 0 does the next tick
    // apply the factory values and identity.
    const auto out = p.block (512);
    EXPECT_EQ (out.getSample (0, 511), 0.0f);
    platform.timerCallback();
    EXPECT_EQ (platform.fader().applied(), 1);
    EXPECT_TRUE (holdsFactory (p, 1));
    EXPECT_EQ (describe (platform.currentIdentity()), factoryEntry (1).name + "/factory/0");

    // The whole 1920-sample block after the switch must be exactly 0 on channel 0, so the output
    // is held muted beyond the change itself.
    const auto hold = p.block (1920);
    EXPECT_EQ (hold.getMagnitude (0, 1920), 0.0f) << "the hold after the change is silent";
}

TEST_F (PresetLoading, TwoQuickLoadsMakeOneSwitchAndTheSecondWins)
{
    p.block (512);
    platform.loadFactoryPreset (1, false);
    // The second load arrives while the first is still waiting, so the fader count stays at 1: the
    // pending target is replaced, not queued.
    platform.loadFactoryPreset (5, false);
    EXPECT_EQ (platform.fader().requested(), 1);

    // One block and one tick apply the switch; the count still at 1 shows no second fade followed
    // it.
    completeSwitch (p);
    EXPECT_EQ (platform.fader().requested(), 1);
    EXPECT_TRUE (holdsFactory (p, 5));
    EXPECT_EQ (platform.currentName(), factoryEntry (5).name);
    // currentProgram follows the winning factory index, 5, not the first request, 1.
    EXPECT_EQ (platform.currentProgram(), 5);
}

TEST_F (PresetLoading, UnlistedParametersGoToDefaultsAndSessionParametersStay)
{
    setPlain (p, ids::colour, 0.0f);
    // Mix is moved off its default, so the check below proves that a preset without mix resets it
    // instead of leaving 25.
    setPlain (p, ids::mix, 25.0f);
    ASSERT_NE (defaultPlain (p, ids::mix), 25.0f);
    // delta and sclisten are set to 1 so the file's 0 for each can be seen to be ignored.
    setPlain (p, ids::delta, 1.0f);
    setPlain (p, ids::sclisten, 1.0f);

    // A file that also names the session parameters: they are never taken from it.
    const auto file = corvane::userPresetsFolder().getChildFile ("Loud.vamor");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // Of the four attributes, only amount is taken: bypass ends at 0 despite the file's 1, and
    // both session values keep 1.
    ASSERT_TRUE (file.replaceWithText (R"(<VAMORPRESET amount="7.5" bypass="1" delta="0" sclisten="0"/>)"));
    ASSERT_TRUE (platform.loadPresetFile (file));

    EXPECT_FLOAT_EQ (plainOf (p, ids::amount), 7.5f);
    EXPECT_FLOAT_EQ (plainOf (p, ids::mix), defaultPlain (p, ids::mix));
    EXPECT_FLOAT_EQ (plainOf (p, ids::colour), defaultPlain (p, ids::colour));
    EXPECT_EQ (plainOf (p, ids::bypass), 0.0f);
    EXPECT_EQ (plainOf (p, ids::delta), 1.0f);
    EXPECT_EQ (plainOf (p, ids::sclisten), 1.0f);

    // Undo brings mix back to 25, its value before the load; delta stays 1, since the session
    // value was never part of the step.
    platform.undo();
    EXPECT_FLOAT_EQ (plainOf (p, ids::mix), 25.0f);
    EXPECT_EQ (plainOf (p, ids::delta), 1.0f) << "undo of a preset leaves the session alone";
}

TEST_F (PresetLoading, RecentListRemembersPresetsButNeverInit)
{
    // Init is loaded by index with the second argument true, and by name; neither adds it to the
    // list.
    platform.loadFactoryPreset (0, true);
    platform.loadFactoryPresetByName ("Init");
    EXPECT_TRUE (corvane::readRecentPresets().isEmpty());

    platform.loadFactoryPreset (3, false);
    EXPECT_TRUE (corvane::readRecentPresets().isEmpty()) << "host program changes are not remembered";

    platform.loadFactoryPresetByName ("Room Nuke");
    writeUserPresetFile ("Mine", {});
    platform.loadUserPreset ("Mine");
    // Newest first, with a bank prefix: U for user, F for factory.
    EXPECT_EQ (corvane::readRecentPresets(), juce::StringArray ({ "U:Mine", "F:Room Nuke" }));

    // Stepping back onto Init from the first factory preset: not remembered either.
    platform.loadFactoryPreset (1, false);
    // One step back from index 1 reaches Init, the first browse entry, which again is not
    // remembered.
    platform.step (-1);
    EXPECT_EQ (platform.currentName(), "Init");
    EXPECT_EQ (corvane::readRecentPresets(), juce::StringArray ({ "U:Mine", "F:Room Nuke" }));
}

TEST_F (PresetLoading, LoadingRefusesWhatIsNoPresetAndNamesFilesByOrigin)
{
    // A folder outside the user presets folder, so files loaded from it belong to the file bank.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vamor-presetops");
    folder.deleteRecursively();
    ASSERT_TRUE (folder.createDirectory());

    const auto foreign = folder.getChildFile ("foreign.vamor");
    // The root element is not VAMORPRESET, so the file is refused even though it names a
    // parameter.
    foreign.replaceWithText ("<OTHER amount=\"9\"/>");
    EXPECT_FALSE (platform.loadPresetFile (foreign));
    EXPECT_FALSE (platform.loadPresetFile (folder.getChildFile ("missing.vamor")));
    EXPECT_FALSE (platform.loadUserPreset (""));
    EXPECT_FALSE (platform.loadUserPreset ("../escape"));
    // An index of 19 is refused, as is -1.
    EXPECT_FALSE (platform.loadFactoryPreset (19, true));
    EXPECT_FALSE (platform.loadFactoryPreset (-1, true));
    EXPECT_FALSE (platform.loadFactoryPresetByName ("No Such Preset"));
    // None of the refused loads changed the identity or left an undo step.
    EXPECT_EQ (describe (platform.currentIdentity()), "Init/factory/0");
    EXPECT_FALSE (platform.canUndo());

    // Outside the presets folder: bank file, named by the record.
    const auto exported = folder.getChildFile ("export.vamor");
    // Outside the presets folder, the identity takes its name from presetName, not from the file
    // stem "export".
    exported.replaceWithText ("<VAMORPRESET amount=\"6\" presetName=\"Kick Thing\"/>");
    EXPECT_TRUE (platform.loadPresetFile (exported));
    EXPECT_EQ (describe (platform.currentIdentity()), "Kick Thing/file/0");
    // A file-bank load sets program 0 and is not added to the recent list.
    EXPECT_EQ (platform.currentProgram(), 0);
    EXPECT_TRUE (corvane::readRecentPresets().isEmpty());
    folder.deleteRecursively();
}

TEST_F (PresetLoading, SteppingFollowsTheBrowsingOrderAndWraps)
{
    const auto& list = corvane::orderedFactoryPresets();
    const auto last = (int) list.size() - 1;

    struct Case
    {
        Identity from;
        int delta;
        juce::String expected;
    };
    // From Init, -1 wraps to the last entry of the ordered factory list.
    const Case cases[] = {
        { { "Init", Bank::factory, 0 }, 1, list[1].name },
        { { "Init", Bank::factory, 0 }, -1, list[(size_t) last].name },
        { { list[1].name, Bank::file, 0 }, 1, list[2].name }, // a file with a factory name counts as that entry
        { { "Gone", Bank::file, 0 }, 1, "Init" },              // no match: next starts at the first entry
        { { "Gone", Bank::user, 0 }, -1, list[(size_t) last].name },
    };
    for (const auto& c : cases)
    {
        platform.setCurrent (c.from);
        const auto t = platform.browseOrder (c.delta);
        ASSERT_TRUE (t.has_value()) << describe (c.from);
        EXPECT_EQ (t->name, c.expected) << describe (c.from) << " " << c.delta;
    }
    // A delta of 0 has no target, so the result is an empty optional.
    EXPECT_FALSE (platform.browseOrder (0).has_value());

    // A hidden current preset steps from the ends; user presets follow the factory list.
    corvane::setPresetHidden (list[4].name, true);
    // A hidden current preset has no place in the order, so stepping forward starts again at the
    // first entry, Init.
    platform.setCurrent ({ list[4].name, Bank::factory, 0 });
    EXPECT_EQ (platform.browseOrder (1)->name, "Init");
    writeUserPresetFile ("Zed", {});
    // Backward from the hidden entry reaches the end of the whole order, which is the user preset
    // after the factory list.
    EXPECT_EQ (platform.browseOrder (-1)->name, "Zed");
    EXPECT_TRUE (platform.browseOrder (-1)->bank == Bank::user);

    platform.setCurrent ({ "Init", Bank::factory, 0 });
    // From Init, -1 wraps to Zed, and +1 from Zed wraps back to Init.
    platform.step (-1);
    EXPECT_EQ (describe (platform.currentIdentity()), "Zed/user/0");
    platform.step (1);
    EXPECT_EQ (platform.currentName(), "Init");

    // An unreadable user preset is stepped over.
    corvane::userPresetFile ("Zed").replaceWithText ("not xml");
    // Zed no longer parses, so stepping back from Init skips it and lands on the last factory
    // entry.
    platform.step (-1);
    EXPECT_EQ (describe (platform.currentIdentity()), list[(size_t) last].name + "/factory/0");
}

// A FIFO, a binary file or a cut-off preset between two presets never blocks
// stepping: the arrows reach the presets beyond it.
TEST_F (PresetLoading, SteppingStepsOverWhatCannotBeRead)
{
    juce::NamedValueSet loud;
    loud.set ("amount", 7.0);
    // A and E bracket the three unreadable files B, C and D, so one step from A must pass all
    // three.
    writeUserPresetFile ("A", loud);
    writeUserPresetFile ("E", {});

    const auto folder = corvane::userPresetsFolder();
    // A named pipe with mode 0600; under POSIX, opening one for reading waits until a writer opens
    // it.
    ASSERT_EQ (::mkfifo (folder.getChildFile ("B.vamor").getFullPathName().toRawUTF8(), 0600), 0);
    const unsigned char binary[] = { 0x89, 'P', 'N', 'G', 0, 0xff, 0xfe, 0x01, 0 };
    // Non-text bytes with embedded zeros, which cannot parse as a preset.
    ASSERT_TRUE (folder.getChildFile ("C.vamor").replaceWithData (binary, sizeof (binary)));
    // The XML declaration is valid, but the element is never closed.
    ASSERT_TRUE (folder.getChildFile ("D.vamor").replaceWithText ("<?xml version=\"1.0\"?>\n<VAMORPRESET amount=\"3\" presetName=\"D\""));

    ASSERT_TRUE (platform.loadUserPreset ("A"));
    platform.step (1);
    EXPECT_EQ (describe (platform.currentIdentity()), "E/user/0");
    platform.step (-1);
    EXPECT_EQ (describe (platform.currentIdentity()), "A/user/0");
    // Amount 7 shows that stepping back loaded A's values, not only its identity.
    EXPECT_FLOAT_EQ (plainOf (p, ids::amount), 7.0f);

    // Nothing readable after the factory list: "next" wraps round to "Init".
    corvane::userPresetFile ("A").deleteFile();
    // With no user presets left, forward from the last factory entry wraps to Init.
    corvane::userPresetFile ("E").deleteFile();
    const auto& list = corvane::orderedFactoryPresets();
    platform.setCurrent ({ list.back().name, Bank::factory, 0 });
    platform.step (1);
    EXPECT_EQ (platform.currentName(), "Init");
}

TEST_F (PresetLoading, UndoAndRedoOfALoadRestoreEveryValueAndTheIdentity)
{
    // Amount and link are moved off Init's values, so the undo has values to restore.
    setPlain (p, ids::amount, 8.0f);
    setPlain (p, ids::link, 2.0f);
    const auto before = valuesOf (p.processor);

    platform.loadFactoryPresetByName ("Room Nuke");
    const auto index = corvane::factoryPresetIndex ("Room Nuke");
    const auto after = valuesOf (p.processor);
    ASSERT_TRUE (holdsFactory (p, index));
    EXPECT_EQ (platform.currentProgram(), index);

    // No audio has run yet, so this undo applies at once: values, Init identity and program 0.
    platform.undo();
    EXPECT_EQ (valuesOf (p.processor), before);
    EXPECT_EQ (describe (platform.currentIdentity()), "Init/factory/0");
    EXPECT_EQ (platform.currentProgram(), 0);
    EXPECT_TRUE (platform.canRedo());

    platform.redo();
    EXPECT_EQ (valuesOf (p.processor), after);
    EXPECT_EQ (describe (platform.currentIdentity()), "Room Nuke/factory/0");

    // While audio runs, undoing the preset step fades; undoing a knob turn does not.
    p.block (512);
    // From here audio runs, so undoing a preset step goes through the fader.
    const auto presetMix = plainOf (p, ids::mix);
    setPlain (p, ids::mix, 50.0f);
    // Undoing the knob turn resets mix at once, with no fade requested.
    platform.undo();
    EXPECT_EQ (platform.fader().requested(), 0);
    EXPECT_FLOAT_EQ (plainOf (p, ids::mix), presetMix);
    // The next undo is the preset step: it requests one fade and keeps the old name until the
    // switch completes.
    platform.undo();
    EXPECT_EQ (platform.fader().requested(), 1);
    EXPECT_EQ (platform.currentName(), "Room Nuke") << "waits for the fade";
    completeSwitch (p);
    EXPECT_EQ (platform.currentName(), "Init");
    EXPECT_EQ (valuesOf (p.processor), before);

    // Nothing left to undo: nothing happens.
    for (int i = 0; i < 10 && platform.canUndo(); ++i)
    {
        // The loop is bounded at ten passes, and each pass completes any fade the undo started.
        platform.undo();
        completeSwitch (p);
    }
    ASSERT_FALSE (platform.canUndo());
    const auto settled = valuesOf (p.processor);
    // Undo on an empty history, followed by a full switch, changes no value.
    platform.undo();
    completeSwitch (p);
    EXPECT_EQ (valuesOf (p.processor), settled);
}

TEST_F (PresetLoading, UndoStepNamesMarkPresetTransactions)
{
    EXPECT_TRUE (corvane::Platform::isPresetTransaction ("Preset: Room Nuke"));
    EXPECT_TRUE (corvane::Platform::isPresetTransaction ("A/B: B"));
    // Case matters: "preset: x" is rejected, and an empty name is not a preset transaction.
    EXPECT_FALSE (corvane::Platform::isPresetTransaction ("preset: x"));
    EXPECT_FALSE (corvane::Platform::isPresetTransaction (""));
}

TEST_F (PresetLoading, PresetBankTexts)
{
    EXPECT_EQ (corvane::presetBankText (Bank::factory), "factory");
    EXPECT_EQ (corvane::presetBankText (Bank::user), "user");
    EXPECT_EQ (corvane::presetBankText (Bank::file), "file");
    // An out-of-range enum value falls back to "factory".
    EXPECT_EQ (corvane::presetBankText ((Bank) 7), "factory");
    EXPECT_TRUE (corvane::presetBankFromText ("user") == Bank::user);
    EXPECT_TRUE (corvane::presetBankFromText ("file") == Bank::file);
    // Parsing is exact: "User" and the empty string both fall back to the factory bank.
    EXPECT_TRUE (corvane::presetBankFromText ("User") == Bank::factory);
    EXPECT_TRUE (corvane::presetBankFromText ("") == Bank::factory);
}
