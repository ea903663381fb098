/*
 * Tests the A/B slots and the host's program list through the shared fixture, driving everything
 * from `platform` and the processor `p`. A slot switch or an undo can start a fade.
 * `completeSwitch(p)` lets that fade finish before values are compared. `p.block(512)` runs audio
 * first, so a switch is known to happen while audio runs. Calls to `setCurrentProgram` from a
 * thread other than the message thread take effect only later, so those tests pump or dispatch
 * messages before checking.
 */
#include "PresetOpsSupport.h"

#include "core/ParameterIds.h"

#include <thread>

using namespace presetops;
namespace ids = corvane::ids;

using ABSlots = Fixture;
using HostPrograms = Fixture;

// The empty slot B takes a copy of A's values, so nothing changes and no fade is needed.
TEST_F (ABSlots, FirstSwitchToAnEmptySlotCopiesTheStateWithoutAFade)
{
    platform.loadFactoryPresetByName ("Room Nuke");
    const auto values = valuesOf (p.processor);
    p.block (512);

    // Out-of-range indexes still land on a slot: 7 reaches B here (the identity's last field
    // becomes 1), and -3 reaches A in the next test.
    platform.selectSlot (7);
    EXPECT_EQ (platform.fader().requested(), 0) << "changes no value";
    EXPECT_EQ (describe (platform.currentIdentity()), "Room Nuke/factory/1");
    EXPECT_EQ (valuesOf (p.processor), values);
    // The switch is still recorded as one undo step, named after the slot it went to.
    EXPECT_EQ (p.processor.undoManager.getUndoDescription(), "A/B: B");
    EXPECT_EQ (platform.copyDirectionText(), juce::String (juce::CharPointer_UTF8 ("B \xe2\x86\x92 A")));

    // Selecting the active slot adds no step: one undo goes back to A.
    platform.selectSlot (1);
    // The earlier `selectSlot(1)` left no step, so this single undo returns to A and the
    // identity's last field goes back to 0.
    platform.undo();
    completeSwitch (p);
    EXPECT_EQ (describe (platform.currentIdentity()), "Room Nuke/factory/0");
}

TEST_F (ABSlots, EachSlotKeepsItsValuesAndIdentityAndEverySwitchIsOneUndoStep)
{
    platform.loadFactoryPresetByName ("Room Nuke");
    const auto inA = valuesOf (p.processor);

    platform.selectSlot (1);
    platform.loadFactoryPreset (1, false);
    setPlain (p, ids::mix, 60.0f);
    const auto inB = valuesOf (p.processor);

    // Back to A while audio runs: A's captured values return behind a fade.
    p.block (512);
    platform.selectSlot (-3);
    // Exactly one fade is requested, because the values differ and audio has run.
    EXPECT_EQ (platform.fader().requested(), 1);
    completeSwitch (p);
    EXPECT_EQ (valuesOf (p.processor), inA);
    EXPECT_EQ (describe (platform.currentIdentity()), "Room Nuke/factory/0");
    EXPECT_EQ (p.processor.undoManager.getUndoDescription(), "A/B: A");

    platform.selectSlot (1);
    completeSwitch (p);
    EXPECT_EQ (valuesOf (p.processor), inB);
    EXPECT_EQ (describe (platform.currentIdentity()), factoryEntry (1).name + "/factory/1");

    // Undoing the last switch returns to A with its values and identity.
    platform.undo();
    completeSwitch (p);
    EXPECT_EQ (valuesOf (p.processor), inA);
    EXPECT_EQ (platform.activeSlot(), 0);
    EXPECT_EQ (platform.currentName(), "Room Nuke");
    EXPECT_EQ (p.processor.undoManager.getUndoDescription(), "A/B: A");
}

// The undo state is captured before the copy so that it can be shown unchanged afterwards.
TEST_F (ABSlots, CopyingFillsTheOtherSlotWithoutAnUndoStep)
{
    setPlain (p, ids::amount, 9.0f);
    const auto values = valuesOf (p.processor);
    const bool couldUndo = platform.canUndo();
    const auto description = p.processor.undoManager.getUndoDescription();

    platform.copySlotToOther();
    EXPECT_EQ (platform.canUndo(), couldUndo);
    EXPECT_EQ (p.processor.undoManager.getUndoDescription(), description);
    // After the copy, the direction text puts A first, where the first test showed B first.
    EXPECT_EQ (platform.copyDirectionText(), juce::String (juce::CharPointer_UTF8 ("A \xe2\x86\x92 B")));

    // B now holds the copy: changing A and switching brings the copy back, with a fade.
    setPlain (p, ids::amount, 1.0f);
    p.block (512);
    platform.selectSlot (1);
    EXPECT_EQ (platform.fader().requested(), 1);
    completeSwitch (p);
    EXPECT_EQ (valuesOf (p.processor), values);
}

// There are 19 programs, indexes 0 to 18, named as in the factory list; any index outside that
// range has an empty name.
TEST_F (HostPrograms, ProgramKLoadsFactoryEntryKAndNamesFollowTheList)
{
    auto& processor = p.processor;
    EXPECT_EQ (processor.getNumPrograms(), 19);
    EXPECT_EQ (processor.getProgramName (0), "Init");
    EXPECT_EQ (processor.getProgramName (1), "Drums - Drum Bus Slam");
    EXPECT_EQ (processor.getProgramName (19), "");
    EXPECT_EQ (processor.getProgramName (-1), "");

    // The indexes are visited out of order so that each load is checked on its own rather than as
    // a step from its neighbour.
    for (int k : { 7, 1, 18, 0 })
    {
        processor.setCurrentProgram (k);
        EXPECT_EQ (processor.getCurrentProgram(), k);
        EXPECT_TRUE (holdsFactory (p, k)) << k;
        EXPECT_EQ (platform.currentName(), factoryEntry (k).name);
    }
    // Loads made by the host are not added to the recent presets list.
    EXPECT_TRUE (corvane::readRecentPresets().isEmpty());

    // Both indexes are out of range; afterwards the current program still reads 0.
    processor.setCurrentProgram (19);
    processor.setCurrentProgram (-2);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}

TEST_F (HostPrograms, AChangeFromAnotherThreadLandsLaterOnTheMessageThread)
{
    // The call is made on a new thread and joined, so by the first check it has returned without
    // touching the processor's state.
    std::thread host ([&] { p.processor.setCurrentProgram (3); });
    host.join();
    EXPECT_EQ (p.processor.getCurrentProgram(), 0) << "not on the host's thread";
    EXPECT_EQ (platform.currentName(), "Init");

    // Messages are pumped until program 3 is current or the deadline passes; the next lines then
    // check the result.
    platformtest::pumpMessages (vamor::test::conditionDeadlineMs, [&] { return p.processor.getCurrentProgram() == 3; });
    EXPECT_EQ (p.processor.getCurrentProgram(), 3);
    EXPECT_TRUE (holdsFactory (p, 3));
}

// Asking again for the current index is not a reload: the edited amount stays and no undo step is
// added, on either thread.
TEST_F (HostPrograms, TheCurrentIndexDoesNothing)
{
    p.processor.setCurrentProgram (2);
    setPlain (p, ids::amount, 9.5f);
    const auto description = p.processor.undoManager.getUndoDescription();

    p.processor.setCurrentProgram (2);
    EXPECT_FLOAT_EQ (plainOf (p, ids::amount), 9.5f);
    EXPECT_EQ (p.processor.undoManager.getUndoDescription(), description);

    std::thread host ([&] { p.processor.setCurrentProgram (2); });
    host.join();
    vamor::test::dispatchPendingMessages();
    EXPECT_FLOAT_EQ (plainOf (p, ids::amount), 9.5f);
}

// Only a factory identity whose name is in the list gives its index; a user or file bank, or an
// unknown name, gives program 0.
TEST_F (HostPrograms, TheIdentityDecidesTheProgramIndex)
{
    struct Case
    {
        Identity identity;
        int program;
    };
    const Case cases[] = {
        { { "Room Nuke", Bank::factory, 0 }, corvane::factoryPresetIndex ("Room Nuke") },
        { { "Room Nuke", Bank::user, 0 }, 0 },
        { { "Room Nuke", Bank::file, 1 }, 0 },
        { { "Not Listed", Bank::factory, 0 }, 0 },
    };
    for (const auto& c : cases)
    {
        platform.setCurrent (c.identity);
        EXPECT_EQ (platform.currentProgram(), c.program) << describe (c.identity);
    }
}

// The host is told about a program change it did not make itself (a preset chosen in
// the plug-in, an undo), never about the one it asked for: the VST3 wrapper would
// report that back as an edit of the program parameter, and the host may send the
// old value again later, on top of a newer program change.
TEST_F (HostPrograms, TheHostHearsOnlyOfChangesItDidNotMake)
{
    // Counts only the notifications that have `programChanged` set; parameter callbacks are
    // ignored.
    struct ProgramChanges : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            count += details.programChanged ? 1 : 0;
        }
        int count = 0;
    } changes;
    p.processor.addListener (&changes);

    p.processor.setCurrentProgram (4);
    ASSERT_TRUE (holdsFactory (p, 4));
    EXPECT_EQ (changes.count, 0) << "asked for on the message thread";

    std::thread host ([&] { p.processor.setCurrentProgram (6); });
    host.join();
    platformtest::pumpMessages (vamor::test::conditionDeadlineMs, [&] { return holdsFactory (p, 6); });
    ASSERT_TRUE (holdsFactory (p, 6));
    EXPECT_EQ (changes.count, 0) << "asked for on another thread";

    // A load made from within the plug-in moves the current program to 2 and notifies once.
    platform.loadFactoryPreset (2, true);
    EXPECT_EQ (p.processor.getCurrentProgram(), 2);
    EXPECT_EQ (changes.count, 1) << "chosen in the plug-in";

    // The undo returns to program 6, the one the host set, and this also counts as a change the
    // host did not make.
    platform.undo();
    EXPECT_EQ (p.processor.getCurrentProgram(), 6);
    EXPECT_EQ (changes.count, 2) << "an undo";

    p.processor.removeListener (&changes);
}
