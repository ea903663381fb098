/*
 * Checks the MIDI learn map reached through the platform. Arming a parameter binds it to the next
 * controller message seen in an audio block. The captured controller value reaches the parameter
 * only when the platform's timer callback runs, wrapped in one host gesture. The fixture feeds one
 * controller message per 64-sample block through a prepared processor. The tests read bindings
 * back through mappings(), ccForParameter() and the saved state tree, and cover change broadcasts,
 * ignored controllers and events, rebinding rules, persistence and index lookups.
 */
#include "tests/support/PlatformTestSupport.h"

#include "core/ParameterIds.h"

#include <gtest/gtest.h>

#include <vector>

using platformtest::controller;
using platformtest::PreparedProcessor;

namespace
{
using Mappings = std::vector<std::pair<int, juce::String>>;

// Records the order of gesture and value callbacks the host would see.
struct HostLog : juce::AudioProcessorListener
{
    // Each entry is the callback kind followed by the parameter index, so a whole sequence can be
    // compared against one StringArray.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { events.add ("set " + juce::String (index)); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.add ("begin " + juce::String (index)); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.add ("end " + juce::String (index)); }
    juce::StringArray events;
};

// Counts change broadcasts from the map. They arrive asynchronously, so tests pump or dispatch
// messages before reading count.
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

struct MidiLearnTest : ::testing::Test
{
    // Sends one controller message with the given number and value through a 64-sample block,
    // which is the only way the map sees MIDI here.
    void send (int cc, int value)
    {
        auto midi = controller (cc, value);
        p.block (64, midi);
    }

    PreparedProcessor p;
    // A reference into p, valid because p is declared first and so is initialised first.
    MidiLearnMap& map = p.platform().midiLearn();
};
} // namespace

TEST_F (MidiLearnTest, ArmedParameterBindsToTheNextControllerAndMovesOnTheNextTick)
{
    ChangeCounter changes;
    map.addChangeListener (&changes);
    map.armLearn ("amount");
    // Arming broadcasts asynchronously, so this waits until the first broadcast lands or the
    // deadline passes.
    platformtest::pumpMessages (vamor::test::conditionDeadlineMs, [&] { return changes.count >= 1; });
    EXPECT_EQ (changes.count, 1) << "arming is broadcast";
    // The binding is made while the block is processed, so ccForParameter already reports 7 before
    // any tick.
    send (7, 127);
    EXPECT_EQ (map.ccForParameter ("amount"), 7);

    HostLog host;
    p.processor.addListener (&host);
    // The tick applies the value captured during the block: CC value 127 becomes the normalised
    // maximum 1.0.
    p.platform().timerCallback();
    p.processor.removeListener (&host);

    const int amountIndex = map.parameterIndexForId ("amount");
    const auto i = juce::String (amountIndex);
    // Exactly begin, set and end for one index means the applied value forms a single gesture.
    EXPECT_EQ (host.events, juce::StringArray (juce::String ("begin " + i), juce::String ("set " + i), juce::String ("end " + i))) << "one gesture";
    EXPECT_EQ (p.param (corvane::ids::amount).getValue(), 1.0f);

    // The binding broadcast comes only after the tick, so a second wait is needed.
    platformtest::pumpMessages (vamor::test::conditionDeadlineMs, [&] { return changes.count >= 2; });
    EXPECT_EQ (changes.count, 2) << "the new binding is broadcast after the tick";
    map.removeChangeListener (&changes);
}

TEST_F (MidiLearnTest, ControllerValuesLandOnLegalChoices)
{
    map.armLearn ("mode");
    send (20, 64);
    p.platform().timerCallback();
    // CC value 64 out of 0..127 lands on a legal choice; converting back from 0..1 gives the plain
    // choice value 1.
    EXPECT_EQ (p.param (corvane::ids::mode).convertFrom0to1 (p.param (corvane::ids::mode).getValue()), 1.0f) << "EXPAND";

    send (20, 127);
    send (20, 0); // several messages before a tick: the last one wins
    p.platform().timerCallback();
    // Only the last captured value, 0, is applied, so the normalised value is 0.
    EXPECT_EQ (p.param (corvane::ids::mode).getValue(), 0.0f);
}

TEST_F (MidiLearnTest, UnchangedValueMakesNoGesture)
{
    // Puts mix at its maximum first, so CC 127 maps to the value it already has.
    p.param (corvane::ids::mix).setValueNotifyingHost (1.0f);
    map.armLearn ("mix");
    send (9, 127); // mix is already at its maximum
    HostLog host;
    p.processor.addListener (&host);
    p.platform().timerCallback();
    p.processor.removeListener (&host);
    // No begin, set or end reaches the host when the captured value equals the current one, yet
    // the binding is still made.
    EXPECT_TRUE (host.events.isEmpty());
    EXPECT_EQ (map.ccForParameter ("mix"), 9);
}

TEST_F (MidiLearnTest, ChannelModeControllersAreIgnored)
{
    map.armLearn ("amount");
    // Controllers 120 to 127 are the MIDI channel mode messages; none of them may bind.
    for (int cc = 120; cc < 128; ++cc)
        send (cc, 100);
    EXPECT_TRUE (map.mappings().empty());
    send (10, 0);
    EXPECT_EQ (map.mappings(), (Mappings { { 10, "amount" } })) << "learning stayed armed";

    juce::ValueTree state ("MIDI");
    // A saved entry naming one of those controllers is dropped on restore as well.
    state.appendChild (juce::ValueTree ("CC", { { "cc", 120 }, { "param", "mix" } }), nullptr);
    map.restoreFromState (state);
    EXPECT_TRUE (map.mappings().empty());
}

TEST_F (MidiLearnTest, NonControllerAndShortEventsAreIgnored)
{
    map.armLearn ("amount");
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::programChange (1, 5), 1);
    // A note-on and a two-byte program change in one block must not bind, nor disarm learning.
    p.block (64, midi);
    EXPECT_TRUE (map.mappings().empty());
    send (3, 10);
    EXPECT_EQ (map.ccForParameter ("amount"), 3);
}

TEST_F (MidiLearnTest, ABindingMovesWithTheParameterAndTheController)
{
    map.armLearn ("amount");
    send (7, 10);
    // Re-arming a bound parameter and sending a new controller replaces its old pair, so a
    // parameter holds at most one controller.
    map.armLearn ("amount");
    send (10, 10);
    EXPECT_EQ (map.mappings(), (Mappings { { 10, "amount" } })) << "relearning frees the old controller";

    map.armLearn ("mix");
    // Sending an already bound controller to a newly armed parameter takes it from the first one,
    // so a controller also maps to one parameter.
    send (10, 10);
    EXPECT_EQ (map.mappings(), (Mappings { { 10, "mix" } })) << "the controller passes to the new parameter";
    EXPECT_EQ (map.ccForParameter ("amount"), -1);
}

TEST_F (MidiLearnTest, CancelForgetAndClear)
{
    ChangeCounter changes;
    map.addChangeListener (&changes);

    // An unknown ID does not arm, and the cancel then finds nothing to cancel, so no broadcast is
    // queued.
    map.armLearn ("nope");
    map.cancelLearn();
    // Flushes any queued broadcast, so a zero count really means none was sent.
    vamor::test::dispatchPendingMessages();
    EXPECT_EQ (changes.count, 0) << "unknown IDs and cancelling nothing stay quiet";

    map.armLearn ("amount");
    map.cancelLearn();
    // After cancelling, the next controller binds nothing.
    send (7, 10);
    EXPECT_TRUE (map.mappings().empty());

    map.armLearn ("amount");
    send (7, 10);
    map.armLearn ("release");
    send (8, 10);
    // Removes only amount's pair; release keeps controller 8.
    map.forgetParameter ("amount");
    EXPECT_EQ (map.mappings(), (Mappings { { 8, "release" } }));

    map.armLearn ("amount");
    map.clearAll();
    // Learning was armed before clearAll, yet this controller binds nothing.
    send (9, 10);
    EXPECT_TRUE (map.mappings().empty()) << "clearAll also disarms";
    map.removeChangeListener (&changes);
}

TEST_F (MidiLearnTest, CapturedValueWaitsForTheMessageThread)
{
    map.armLearn ("amount");
    send (7, 0);
    p.platform().timerCallback();
    const float before = p.param (corvane::ids::amount).getValue();
    send (7, 127);
    // The controller is already bound, so the block only captures the value; the parameter moves
    // at the next tick.
    EXPECT_EQ (p.param (corvane::ids::amount).getValue(), before) << "nothing is applied on the audio thread";
    p.platform().timerCallback();
    EXPECT_EQ (p.param (corvane::ids::amount).getValue(), 1.0f);
}

TEST_F (MidiLearnTest, StateRoundTrip)
{
    // Bindings are learned in the order 74, 7, 0.
    for (auto [id, cc] : { std::pair { "release", 74 }, { "amount", 7 }, { "sclisten", 0 } })
    {
        map.armLearn (id);
        send (cc, 1);
    }

    const auto saved = map.saveToState();
    // Saved children come out sorted by controller number, 0, 7, 74, not in learning order.
    EXPECT_EQ (saved.toXmlString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<MIDI><CC cc=\"0\" param=\"sclisten\"/><CC cc=\"7\" param=\"amount\"/>"
               "<CC cc=\"74\" param=\"release\"/></MIDI>");

    PreparedProcessor other;
    auto& restored = other.platform().midiLearn();
    // Round-tripping through XML text into a fresh processor reproduces the same mapping list.
    restored.restoreFromState (juce::ValueTree::fromXml (saved.toXmlString()));
    EXPECT_EQ (restored.mappings(), map.mappings());

    map.clearAll();
    // With no bindings the saved tree is an empty MIDI element.
    EXPECT_EQ (map.saveToState().toXmlString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<MIDI/>");
}

TEST_F (MidiLearnTest, RestoreSkipsBadEntriesAndLaterOnesWin)
{
    map.armLearn ("mix");
    // This binding exists before the restore and is gone after it, so restore replaces rather than
    // merges.
    send (1, 1);

    const auto tree = juce::ValueTree::fromXml (
        "<MIDI>"
        "<CC cc=\"5\" param=\"amount\"/>"
        "<CC cc=\"-1\" param=\"release\"/>"
        "<CC param=\"release\"/>"
        "<CC cc=\"6\" param=\"nosuch\"/>"
        "<CC cc=\"127\" param=\"output\"/>"
        "<Other cc=\"9\" param=\"amount\"/>"
        "<CC cc=\"9\" param=\"link\"/>"
        "<CC cc=\"9\" param=\"stmode\"/>"
        "</MIDI>");
    // Trace: 5 to amount binds first; cc -1, a missing cc and the unknown ID nosuch are dropped;
    // 127 is a channel mode controller. Other binds 9 to amount, freeing 5. Link then takes 9 from
    // amount, and stmode takes it from link, leaving one pair.
    map.restoreFromState (tree);
    EXPECT_EQ (map.mappings(), (Mappings { { 9, "stmode" } }))
        << "an element of any name counts; the later binding of a parameter or controller wins";

    // Restoring from an invalid, default-constructed tree also clears everything.
    map.restoreFromState (juce::ValueTree());
    EXPECT_TRUE (map.mappings().empty()) << "an absent element clears every binding";
}

TEST_F (MidiLearnTest, ParameterIdsFollowTheLayoutOrder)
{
    for (int i = 0; i < corvane::ids::numParameters; ++i)
    {
        EXPECT_EQ (map.parameterIdAt (i), corvane::ids::all[i]);
        EXPECT_EQ (map.parameterIndexForId (corvane::ids::all[i]), i);
    }
    // Indices outside 0..numParameters-1 give no ID, and ID lookup is case-sensitive.
    EXPECT_EQ (map.parameterIdAt (-1), "");
    EXPECT_EQ (map.parameterIdAt (corvane::ids::numParameters), "");
    EXPECT_EQ (map.parameterIndexForId ("Amount"), -1);
}
