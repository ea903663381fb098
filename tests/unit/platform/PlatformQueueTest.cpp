/*
 * Tests the platform's action queue, gesture counting, undo step cutting and state helpers, plus
 * the approximate float comparison. Whenever audio is not running, is bypassed or renders offline,
 * schedule() runs an action at once. Otherwise it requests one fader switch, and timerCallback()
 * runs the queued actions in order once the fader acknowledges silence, the switch time-out passes
 * or audio stops. It then marks the switch applied, so the fader holds and fades back in. Timing
 * tests take wall-clock stamps around each call, and a try where this thread may have been held up
 * returns false and says nothing.
 */
#include "tests/support/PlatformTestSupport.h"

#include "core/ApproximatelyEqual.h"
#include "core/ParameterIds.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using platformtest::PreparedProcessor;
using platformtest::untilATryCounts;

namespace
{
// Counts exact zeros on channel 0 only, to measure the silent hold after a switch.
int countZeros (const juce::AudioBuffer<float>& b)
{
    int n = 0;
    for (int i = 0; i < b.getNumSamples(); ++i)
        n += b.getSample (0, i) == 0.0f ? 1 : 0;
    return n;
}

// High-resolution millisecond clock; stamps taken before and after a call bound the time the queue
// itself read.
double now() { return juce::Time::getMillisecondCounterHiRes(); }

// Audio counts as running for 100 ms after a short block. A thread held up that
// long after a block (a busy machine) meets stopped audio, where the queue
// rightly runs an action at once: true when that may have happened between
// `blockAt` (read before the block) and `after`.
bool heldUpPastAudio (double blockAt, double after)
{
    return after - blockAt >= 100.0;
}

// For an action that ran inside schedule() right after a block: a try that says
// nothing (false) when this thread may have been held up, else a fault.
bool expectHeldUpPastAudio (double blockAt, double after)
{
    if (heldUpPastAudio (blockAt, after))
        return false;
    ADD_FAILURE() << "ran at once while audio ran";
    // Returning true makes the try count, so the recorded failure stands.
    return true;
}
} // namespace

TEST (PlatformQueue, WithoutAudioAnActionRunsInsideSchedule)
{
    PreparedProcessor p;
    auto& platform = p.platform();
    EXPECT_FALSE (platform.isAudioRunning()) << "no block yet";

    bool ran = false;
    // No block has been processed, so audio is not running and the action runs synchronously.
    platform.schedule ([&] { ran = true; }, true);
    EXPECT_TRUE (ran);
    EXPECT_FALSE (platform.isSwitchPending());
    // requested() stays 0, so no fader switch was asked for.
    EXPECT_EQ (platform.fader().requested(), 0);
}

TEST (PlatformQueue, WithAudioTwoLoadsRaiseOneSwitchAndRunInOrderWhileSilent)
{
    PreparedProcessor p;
    auto& platform = p.platform();
    p.block (512);
    ASSERT_TRUE (platform.isAudioRunning());

    std::vector<int> order;
    int acknowledgedAtRun = -1;
    // Records the fader's acknowledged count at run time, to prove the action ran only after
    // silence was confirmed.
    platform.schedule ([&] { order.push_back (1); acknowledgedAtRun = platform.fader().acknowledged(); }, true);
    platform.schedule ([&] { order.push_back (2); }, true);
    platform.schedule ([&] { order.push_back (3); }, false); // waits behind the others
    EXPECT_TRUE (order.empty());
    // All three actions share the single switch request made by the first.
    EXPECT_EQ (platform.fader().requested(), 1) << "one switch for all";

    // No block has run since the request, so the fader cannot have acknowledged and the tick runs
    // nothing.
    platform.timerCallback();
    EXPECT_TRUE (order.empty()) << "not silent yet";

    const auto out = p.block (512);
    // The fade-out finishes inside this 512-sample block, so its last sample is zero and the fader
    // acknowledges.
    EXPECT_EQ (out.getSample (0, 511), 0.0f);
    platform.timerCallback();
    EXPECT_EQ (order, (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ (acknowledgedAtRun, 1) << "ran while the output was silent";
    // After running the actions the tick marks the switch applied.
    EXPECT_EQ (platform.fader().applied(), 1);
    EXPECT_FALSE (platform.isSwitchPending());

    // 40 ms hold then 10 ms fade in.
    EXPECT_EQ (countZeros (p.block (1920)), 1920);
    // At 48 kHz the hold is 1920 samples and the fade-in 480, so this 480-sample block starts
    // above zero and contains no zeros.
    const auto in = p.block (480);
    EXPECT_GT (in.getSample (0, 0), 0.0f);
    EXPECT_EQ (countZeros (in), 0);
}

TEST (PlatformQueue, ActionsScheduledByARunningActionRunInTheSamePass)
{
    PreparedProcessor p;
    auto& platform = p.platform();
    p.block (512);

    std::vector<int> order;
    platform.schedule ([&] {
        order.push_back (1);
        // An action scheduled from inside a running action joins the current pass instead of
        // requesting a second switch, so requested() stays 1.
        platform.schedule ([&] { order.push_back (2); }, true);
    }, true);
    p.block (512);
    platform.timerCallback();
    EXPECT_EQ (order, (std::vector<int> { 1, 2 }));
    EXPECT_EQ (platform.fader().requested(), 1);
    EXPECT_FALSE (platform.isSwitchPending());
}

TEST (PlatformQueue, SwitchTimeoutIsThreeBlocksPlusFiveButAtLeast200ms)
{
    struct Case { double blockMs, timeoutMs; };
    // The time-out is max (200, 3 * blockMs + 5): 512 samples at 48 kHz is about 10.7 ms, giving
    // about 37 ms and so 200; 65 ms gives exactly 200; 66 ms gives 203.
    const Case cases[] = {
        { 0.0, 200.0 },
        { 512.0 * 1000.0 / 48000.0, 200.0 },
        { 16384.0 * 1000.0 / 48000.0, 3.0 * 16384.0 * 1000.0 / 48000.0 + 5.0 },
        { 65.0, 200.0 },
        { 66.0, 203.0 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (corvane::Platform::switchTimeoutMs (c.blockMs), c.timeoutMs) << c.blockMs;
    // 16384 samples at 48 kHz is about 341.3 ms, so the time-out is about 1029 ms.
    EXPECT_NEAR (corvane::Platform::switchTimeoutMs (16384.0 * 1000.0 / 48000.0), 1029.0, 0.5);
}

TEST (PlatformQueue, RunsAnywayWhenTheFaderNeverAcknowledges)
{
    const auto blockMs = 512 * 1000.0 / 48000.0;
    // For a 512-sample block at 48 kHz this is the 200 ms floor.
    const auto timeoutMs = corvane::Platform::switchTimeoutMs (blockMs);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    // Blocks keep arriving but the fader never runs on them (a stalled output
    // path). The queue stamps the fade's start inside schedule() and reads the
    // clock inside timerCallback(): the times read around those calls bound what
    // it saw, whatever this thread's pauses.
    const auto counted = untilATryCounts ([&]
    {
        PreparedProcessor p;
        auto& platform = p.platform();
        bool ran = false;
        const auto blockAt = now();
        // Calling onAudioBlock directly marks audio as running right before the schedule.
        platform.onAudioBlock (buffer, midi, false);
        const auto scheduledFrom = now();
        platform.schedule ([&] { ran = true; }, true);
        const auto scheduledTo = now();
        if (ran)
            return expectHeldUpPastAudio (blockAt, scheduledTo);

        for (;;)
        {
            // Each pass feeds another block, so audio keeps counting as running, then ticks.
            juce::Thread::sleep (5);
            const auto tickBlockAt = now();
            platform.onAudioBlock (buffer, midi, false);
            const auto tickFrom = now();
            platform.timerCallback();
            const auto tickTo = now();

            if (! ran)
            {
                EXPECT_LE (tickFrom - scheduledTo, timeoutMs) << "still waiting after its time-out";
                // Once even the earliest tick read is past the time-out measured from the latest
                // schedule stamp, the action should have run; the try counts with the expectation
                // above recorded.
                if (tickFrom - scheduledTo > timeoutMs)
                    return true;
                continue;
            }

            // Running the waiting actions also marks the switch applied.
            EXPECT_EQ (platform.fader().applied(), 1);
            // Surely past the time-out, or run while audio surely ran: then it
            // must have been past it. Otherwise audio may have counted as stopped.
            if (tickFrom - scheduledTo > timeoutMs)
                return true;
            if (heldUpPastAudio (tickBlockAt, tickTo))
                return false;
            // Here the queue surely saw running audio, so it must have waited out the time-out,
            // measured from the earliest moment it could have stamped the fade's start.
            EXPECT_GT (tickTo - scheduledFrom, timeoutMs) << "ran before its time-out";
            return true;
        }
    });
    EXPECT_TRUE (counted);
}

TEST (PlatformQueue, RunsAsSoonAsAudioStops)
{
    const auto counted = untilATryCounts ([]
    {
        PreparedProcessor p;
        auto& platform = p.platform();
        const auto blockAt = now();
        // A 512-sample block is short, so audio counts as running for 100 ms after it.
        p.block (512);

        bool ran = false;
        platform.schedule ([&] { ran = true; }, true);
        if (ran)
            return expectHeldUpPastAudio (blockAt, now());

        // Waits for that window to lapse, with no further blocks arriving.
        EXPECT_TRUE (vamor::test::waitUntil (vamor::test::conditionDeadlineMs, [&] { return ! platform.isAudioRunning(); }));
        // Measured from before the block, which the queue stamps as it starts.
        const double stoppedAfter = now() - blockAt;
        // With audio stopped the tick runs the action without waiting for the fader.
        platform.timerCallback();
        EXPECT_TRUE (ran);
        EXPECT_GE (stoppedAfter, 100.0) << "audio counts as running for 100 ms after a short block";
        return true;
    });
    EXPECT_TRUE (counted);
}

TEST (PlatformQueue, NoFadeWhenBypassedOrOffline)
{
    // Each case puts the processor in a state where schedule must run the action at once and
    // request no switch.
    const std::pair<const char*, std::function<void (PreparedProcessor&)>> cases[] = {
        { "bypass parameter on", [] (PreparedProcessor& p) {
             p.block (512);
             p.param (corvane::ids::bypass).setValueNotifyingHost (1.0f);
         } },
        { "host bypass", [] (PreparedProcessor& p) { p.bypassedBlock (512); } },
        { "offline render", [] (PreparedProcessor& p) {
             // Marks the processor as rendering offline before the block.
             p.processor.setNonRealtime (true);
             p.block (512);
         } },
    };
    for (const auto& [name, setUp] : cases)
    {
        PreparedProcessor p;
        setUp (p);
        bool ran = false;
        p.platform().schedule ([&] { ran = true; }, true);
        EXPECT_TRUE (ran) << name;
        EXPECT_EQ (p.platform().fader().requested(), 0) << name;
    }
}

TEST (PlatformQueue, BypassedBlockAcknowledgesAPendingSwitchAtOnce)
{
    PreparedProcessor p;
    p.block (512);
    bool ran = false;
    p.platform().schedule ([&] { ran = true; }, true);
    ASSERT_FALSE (ran);

    // A bypassed block jumps the fader to zero gain and acknowledges at once, without a ramp.
    p.bypassedBlock (64);
    EXPECT_EQ (p.platform().fader().acknowledged(), 1);
    EXPECT_EQ (p.platform().fader().getGain(), 0.0f);
    p.platform().timerCallback();
    EXPECT_TRUE (ran);
}

TEST (PlatformQueue, DestructionDropsQueuedActionsUnrun)
{
    bool ran = false;
    {
        PreparedProcessor p;
        p.block (512);
        // The queued action captures ran by reference; destroying the processor drops it without
        // calling it.
        p.platform().schedule ([&] { ran = true; }, true);
    }
    EXPECT_FALSE (ran);
}

TEST (PlatformGestures, CountNeverGoesBelowZero)
{
    PreparedProcessor p;
    auto& platform = p.platform();
    auto& amount = p.param (corvane::ids::amount);

    // An end without a begin leaves the count at zero.
    amount.endChangeGesture();
    EXPECT_EQ (platform.getGestureCount(), 0);

    amount.beginChangeGesture();
    p.param (corvane::ids::mix).beginChangeGesture();
    EXPECT_EQ (platform.getGestureCount(), 2);
    amount.endChangeGesture();
    amount.endChangeGesture();
    amount.endChangeGesture();
    // Ends are not matched to parameters: three ends on amount after two begins, one on mix, clamp
    // the count at zero instead of going negative.
    EXPECT_EQ (platform.getGestureCount(), 0);
}

TEST (PlatformGestures, OneKnobGestureIsOneUndoStep)
{
    PreparedProcessor p;
    auto& amount = p.param (corvane::ids::amount);
    auto& mix = p.param (corvane::ids::mix);
    const float amount0 = amount.getValue();
    const float mix0 = mix.getValue();

    // As the editor's controls turn a knob.
    auto turn = [&p] (juce::RangedAudioParameter& param, std::initializer_list<float> moves) {
        // Calling beginUndoStep before and after the gesture brackets it, so each turn becomes its
        // own undo transaction.
        p.platform().beginUndoStep();
        param.beginChangeGesture();
        for (float v : moves)
            param.setValueNotifyingHost (v);
        param.endChangeGesture();
        p.platform().beginUndoStep();
    };

    turn (amount, { 0.2f, 0.3f, 0.4f });
    turn (amount, { 0.6f, 0.7f });
    turn (mix, { 0.1f, 0.25f });
    // Three turns give three steps, whatever the number of moves in each.
    EXPECT_EQ (p.processor.undoManager.getUndoDescriptions().size(), 3);

    ASSERT_TRUE (p.processor.undoManager.undo());
    // The first undo reverts only the mix turn and leaves amount where the second turn left it.
    EXPECT_NEAR (mix.getValue(), mix0, 1e-6f);
    EXPECT_NEAR (amount.getValue(), 0.7f, 1e-6f);

    ASSERT_TRUE (p.processor.undoManager.undo());
    EXPECT_NEAR (amount.getValue(), 0.4f, 1e-6f) << "the whole second gesture is undone, not one move";

    ASSERT_TRUE (p.processor.undoManager.undo());
    EXPECT_NEAR (amount.getValue(), amount0, 1e-6f);
    EXPECT_FALSE (p.processor.undoManager.canUndo());
}

TEST (PlatformGestures, ControllerRunsAreCutAt256Actions)
{
    PreparedProcessor p;
    auto& platform = p.platform();
    auto& um = p.processor.undoManager;

    juce::ValueTree midi ("MIDI");
    // Restoring a MIDI tree binds CC 1 to amount and CC 2 to output without learning.
    midi.appendChild (juce::ValueTree ("CC", { { "cc", 1 }, { "param", "amount" } }), nullptr);
    midi.appendChild (juce::ValueTree ("CC", { { "cc", 2 }, { "param", "output" } }), nullptr);
    platform.midiLearn().restoreFromState (midi);

    // Each tick moves both parameters; the tree flush then records two actions
    // (alternating properties never merge).
    auto tick = [&] (int i) {
        juce::MidiBuffer events;
        // Values alternate every tick, so each tick changes both parameters.
        events.addEvent (juce::MidiMessage::controllerEvent (1, 1, i % 2 == 0 ? 20 : 100), 0);
        events.addEvent (juce::MidiMessage::controllerEvent (1, 2, i % 2 == 0 ? 30 : 90), 1);
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        p.processor.processBlock (buffer, events);
        platform.timerCallback();
        // The tick applies the captured values; copyState flushes them into the state tree, which
        // records the undoable actions.
        p.processor.parameters.copyState();
    };

    for (int i = 0; i < 128; ++i)
        tick (i);
    // 128 ticks times two actions is 256, still within one transaction.
    EXPECT_EQ (um.getNumActionsInCurrentTransaction(), 256);
    EXPECT_EQ (um.getUndoDescriptions().size(), 1) << "one step while under the limit";

    for (int i = 128; i < 140; ++i)
        tick (i);
    EXPECT_EQ (um.getUndoDescriptions().size(), 2);
    // 140 ticks make 280 actions; 24 remain in the new transaction, so the cut came after exactly
    // 256.
    EXPECT_EQ (um.getNumActionsInCurrentTransaction(), 24);
    // Controller moves begin and end their own gestures, so none is left open.
    EXPECT_EQ (platform.getGestureCount(), 0);
}

TEST (PlatformGestures, NoCutWhileAGestureIsOpen)
{
    PreparedProcessor p;
    auto& um = p.processor.undoManager;
    auto& amount = p.param (corvane::ids::amount);
    auto& output = p.param (corvane::ids::output);

    p.platform().beginUndoStep();
    amount.beginChangeGesture();
    for (int i = 0; i < 150; ++i)
    {
        amount.setValueNotifyingHost (i % 2 == 0 ? 0.2f : 0.8f);
        output.setValueNotifyingHost (i % 2 == 0 ? 0.3f : 0.7f);
        p.processor.parameters.copyState();
        p.platform().timerCallback();
    }
    // 150 iterations times two actions is 300 in one transaction, past 256, because the open
    // gesture blocks the cut.
    EXPECT_EQ (um.getNumActionsInCurrentTransaction(), 300);
    amount.endChangeGesture();
    p.platform().beginUndoStep();
    EXPECT_EQ (um.getUndoDescriptions().size(), 1);
}

// A gesture's callbacks come with the framework's listener lock held, from any thread
// (hosts, MIDI learn): they count and never touch the undo history. Only the plug-in's
// own controls cut steps, with beginUndoStep.
TEST (PlatformGestures, GesturesAloneOnlyCount)
{
    PreparedProcessor p;
    auto& um = p.processor.undoManager;
    auto& amount = p.param (corvane::ids::amount);
    const float amount0 = amount.getValue();

    for (float v : { 0.2f, 0.6f })
    {
        amount.beginChangeGesture();
        EXPECT_EQ (p.platform().getGestureCount(), 1);
        amount.setValueNotifyingHost (v);
        amount.endChangeGesture();
        p.processor.parameters.copyState();
    }
    EXPECT_EQ (p.platform().getGestureCount(), 0);

    // Only this call cuts a step, so both gestures' changes land in the same transaction.
    p.platform().beginUndoStep();
    ASSERT_EQ (um.getUndoDescriptions().size(), 1);
    ASSERT_TRUE (um.undo());
    EXPECT_NEAR (amount.getValue(), amount0, 1e-6f) << "both gestures went into one step";
}

TEST (PlatformState, SyncStateTreeWritesCurrentValuesOnly)
{
    PreparedProcessor p;
    auto& tree = p.processor.parameters.state;
    auto child = tree.getChildWithProperty ("id", "amount");
    ASSERT_TRUE (child.hasProperty ("value"));

    // A stale value the sync must overwrite with the current plain value.
    child.setProperty ("value", 99.0, nullptr); // stale
    auto untouched = tree.getChildWithProperty ("id", "mix");
    // A child without a value property must stay without one after the sync.
    untouched.removeProperty ("value", nullptr);

    p.platform().syncStateTree();
    auto& amount = p.param (corvane::ids::amount);
    EXPECT_FLOAT_EQ ((float) child.getProperty ("value"), amount.convertFrom0to1 (amount.getValue()));
    EXPECT_FALSE (untouched.hasProperty ("value"));
    // The sync records no undo history.
    EXPECT_FALSE (p.processor.undoManager.canUndo());
}

TEST (PlatformState, UiScaleIsClampedOrUnset)
{
    PreparedProcessor p;
    // Trace: 0.5 is raised to 0.75 and 3.0 lowered to 2.0; zero, negative and NaN inputs all store
    // 0, which means unset.
    const std::pair<float, float> cases[] = {
        { 0.5f, 0.75f }, { 3.0f, 2.0f }, { -1.0f, 0.0f }, { 0.0f, 0.0f }, { 1.25f, 1.25f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
    };
    for (auto [in, stored] : cases)
    {
        p.platform().setUiScale (in);
        EXPECT_EQ (p.platform().uiScale(), stored) << in;
    }
}

TEST (ApproximatelyEqual, ToleranceFollowsTheLargerMagnitude)
{
    constexpr float eps = std::numeric_limits<float>::epsilon();
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { float a, b; bool equal; };
    // Tolerance is epsilon times the larger magnitude, with the smallest normal float as the floor
    // near zero. So 1 vs 1+eps passes and 1+4eps fails; 0 vs min passes, 0 vs 2*min fails. Equal
    // infinities match, a finite max does not, and NaN never matches.
    const Case cases[] = {
        { 1.0f, 1.0f + eps, true },
        { 1.0f, 1.0f + 4.0f * eps, false },
        { -1.0f, -1.0f - eps, true }, // JUCE 7.0.5 uses max (a, b), which is negative here
        { 0.0f, std::numeric_limits<float>::min(), true },
        { 0.0f, 2.0f * std::numeric_limits<float>::min(), false },
        { inf, inf, true },
        { inf, std::numeric_limits<float>::max(), false },
        { -inf, inf, false },
        { nan, nan, false },
        { nan, 1.0f, false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (corvane::approximatelyEqual (c.a, c.b), c.equal) << c.a << " vs " << c.b;
        // Each case is checked in both argument orders, so the comparison must be symmetric.
        EXPECT_EQ (corvane::approximatelyEqual (c.b, c.a), c.equal) << c.b << " vs " << c.a;
    }
}
