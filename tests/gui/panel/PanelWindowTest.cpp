/*
 * Drives the panel in a real window at each of three scales, sending mouse, wheel and key events
 * through the window's peer. Each test checks the sequence of gesture begins, values and ends that
 * HostLog records for a parameter, and how captures of the window change. The PanelWindow fixture
 * adds control lookup by parameter ID and normalised access on top of PanelInWindow, and the
 * modifier constants with their + let a case add keys to a mouse button. Points passed to
 * brightnessAt and changedPixels are panel coordinates, which the helpers map into window pixels,
 * so the same numbers hold at 75, 100 and 200 %. The last test calls one control's mouse handlers
 * directly, without a window.
 */
#include "PanelTestSupport.h"
#include "core/ParameterIds.h"
#include "resources/PanelImages.h"

#include <gtest/gtest.h>

// The panel in a real window at 75, 100 and 200 %, driven through the window's
// peer: what the host hears from each gesture, what the panel draws.
using namespace vamor::test::panel;
using vamor::test::pumpMessages;
namespace ids = corvane::ids;

namespace
{
class PanelWindow : public PanelInWindow
{
protected:
    // Throws instead of returning null, so a missing control ends only the current test, which
    // gtest reports as failed; a selector of -1 is passed to findControl as given.
    VamorPanel::Control& control (const char* id, int selector = -1)
    {
        auto* c = panel.findControl (id, selector);
        if (c == nullptr)
            throw std::runtime_error ("no control");
        return *c;
    }

    // Reads and writes normalised 0..1 values; setNormalised notifies the host, so tests clear
    // HostLog after calling it.
    float normalised (const char* id) { return processor.parameters.getParameter (id)->getValue(); }
    void setNormalised (const char* id, float v) { processor.parameters.getParameter (id)->setValueNotifyingHost (v); }

    void screenshot (const char* step)
    {
        // File names carry the scale as a percentage and then the step name.
        gui::saveScreenshot (gui::capture (panel), "panel", "panel_" + percent() + "_" + step);
    }
};

// Single flags, combined with the + below; drags add left themselves, so the drag cases list only
// the keys.
const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
const juce::ModifierKeys shift { juce::ModifierKeys::shiftModifier };
const juce::ModifierKeys alt { juce::ModifierKeys::altModifier };
const juce::ModifierKeys right { juce::ModifierKeys::rightButtonModifier };

// ORs the raw flags together; for example, shift + left is a left-button drag with shift held.
juce::ModifierKeys operator+ (juce::ModifierKeys a, juce::ModifierKeys b) { return a.withFlags (b.getRawFlags()); }
} // namespace

TEST_P (PanelWindow, AKnobClickWithoutMovingIsAGestureWithoutValue)
{
    auto& amount = control (ids::amount);
    const auto before = normalised (ids::amount);
    gui::click (amount);

    // A press and release with no movement opens and closes a gesture with no value between them.
    EXPECT_EQ (host.kinds (ids::amount), "be");
    EXPECT_FLOAT_EQ (normalised (ids::amount), before);
    // After the release, the platform's gesture count is 0 again.
    EXPECT_EQ (processor.platform->getGestureCount(), 0);
}

TEST_P (PanelWindow, DraggingAKnobSpansTheRangeInTwoHundredLogicalPixels)
{
    struct Case
    {
        juce::ModifierKeys keys;
        float expected;
    };

    // Starting from 0.25, a drag of 100 px up is half of the 200 px range, giving 0.25 + 0.5 =
    // 0.75; with shift, the same drag moves only 0.1, giving 0.35.
    for (const auto& c : { Case { {}, 0.75f }, Case { shift, 0.35f } })
    {
        auto& amount = control (ids::amount);
        setNormalised (ids::amount, 0.25f);
        host.clear();

        const auto from = centreOf (amount);
        // The drag is taken in 10 moves, 100 logical pixels in total at any scale.
        gui::drag (amount, from, from.translated (0.0f, -100.0f), 10, c.keys + left);

        EXPECT_NEAR (normalised (ids::amount), c.expected, 1e-5f);
        const auto kinds = host.kinds (ids::amount);
        // The first and last events inside the gesture must both be values.
        EXPECT_TRUE (kinds.startsWith ("bv") && kinds.endsWith ("ve")) << kinds;
        EXPECT_EQ (kinds.removeCharacters ("v"), "be") << kinds; // one gesture carries every value
        // The bubble has gone once the drag is released.
        EXPECT_FALSE (amount.isShowingBubble());
    }

    // Down is down, and the range ends at its limits.
    auto& amount = control (ids::amount);
    // 400 px down is more than the whole range, so the value stops at 0.
    gui::drag (amount, centreOf (amount), centreOf (amount).translated (0.0f, 400.0f), 10);
    EXPECT_FLOAT_EQ (normalised (ids::amount), 0.0f);
}

TEST_P (PanelWindow, AKnobGestureIsOneUndoStepFromItsFirstToItsLastValue)
{
    auto& mix = control (ids::mix);
    setNormalised (ids::mix, 0.25f);
    // An undo step begins before the drag; undo then goes back to 0.25, not to an intermediate
    // value, so the whole drag forms one step.
    processor.platform->beginUndoStep();

    gui::drag (mix, centreOf (mix), centreOf (mix).translated (0.0f, -100.0f), 12);
    // 0.25 + 0.5 for 100 px up, as in the drag test.
    ASSERT_NEAR (normalised (ids::mix), 0.75f, 1e-5f);

    processor.platform->undo();
    EXPECT_NEAR (normalised (ids::mix), 0.25f, 1e-5f);
    processor.platform->redo();
    EXPECT_NEAR (normalised (ids::mix), 0.75f, 1e-5f);
}

TEST_P (PanelWindow, TheBubbleShowsTheValueWhileDragging)
{
    auto& output = control (ids::output);
    const auto before = gui::capture (panel);
    // A strip 20 px high that ends 6 px above the knob and reaches 10 px past it on each side: the
    // area where the bubble should appear.
    const auto bubble = juce::Rectangle<float> (output.getX() - 10.0f, output.getY() - 26.0f, output.getWidth() + 20.0f, 20.0f);

    gui::mouseDown (output, centreOf (output));
    // The left button is held during the move, which makes it a drag and shows the bubble.
    gui::mouseMove (output, centreOf (output).translated (0.0f, -30.0f), left);
    ASSERT_TRUE (output.isShowingBubble());
    const auto during = gui::capture (panel);
    // More than 50 changed pixels mean something was drawn in the strip.
    EXPECT_GT (changedPixels (before, during, panel, bubble), 50);
    screenshot ("bubble");

    gui::mouseUp (output, centreOf (output).translated (0.0f, -30.0f));
    EXPECT_FALSE (output.isShowingBubble());
    // After the release the strip matches the first capture exactly, so the bubble leaves no
    // trace.
    EXPECT_EQ (changedPixels (before, gui::capture (panel), panel, bubble), 0);
    EXPECT_EQ (host.kinds (ids::output).removeCharacters ("v"), "be");
}

TEST_P (PanelWindow, AltClickAndDoubleClickSetTheDefaultInsideOneGesture)
{
    auto& release = control (ids::release);
    const auto defaultValue = processor.parameters.getParameter (ids::release)->getDefaultValue();

    setNormalised (ids::release, 0.9f);
    host.clear();
    // Alt with the left button sets the default in a single gesture with a single value.
    gui::click (release, centreOf (release), left + alt);
    EXPECT_FLOAT_EQ (normalised (ids::release), defaultValue);
    EXPECT_EQ (host.kinds (ids::release), "bve");

    // JUCE 7 reports the double-click after the second release: each press is
    // an empty gesture and the default comes in one of its own, nothing nested.
    setNormalised (ids::release, 0.9f);
    host.clear();
    gui::doubleClick (release, centreOf (release));
    EXPECT_FLOAT_EQ (normalised (ids::release), defaultValue);
    // Two empty press gestures, then the default's own gesture: be, be, bve.
    EXPECT_EQ (host.kinds (ids::release), "bebebve");
    // The whole log is checked too: no gesture opened inside another, and every value arrived
    // inside one.
    EXPECT_TRUE (host.wellFormed());
}

TEST_P (PanelWindow, TheWheelStepsAKnobByAFiftiethOrWithShiftAQuarterOfThat)
{
    struct Case
    {
        float deltaY, deltaX;
        juce::ModifierKeys keys;
        bool reversed;
        float step;
    };
    // Every case starts from 0.5: a plain notch moves 0.02 and a shifted notch 0.004, a reversed
    // wheel flips the sign, and with only deltaX the sideways delta moves the knob.
    const Case cases[] = {
        { 0.1f, 0.0f, {}, false, 0.02f },    { -0.1f, 0.0f, {}, false, -0.02f },
        { 0.1f, 0.0f, shift, false, 0.004f }, { 0.1f, 0.0f, {}, true, -0.02f },
        { 0.0f, 0.1f, {}, false, 0.02f },     // a sideways wheel when there is no vertical one
    };

    auto& mix = control (ids::mix);
    for (const auto& c : cases)
    {
        setNormalised (ids::mix, 0.5f);
        host.clear();
        // reversed is passed through as the wheel's direction flag.
        gui::wheel (mix, centreOf (mix), c.deltaY, c.deltaX, c.keys, c.reversed);
        EXPECT_NEAR (normalised (ids::mix), 0.5f + c.step, 1e-5f) << c.deltaY << " " << c.reversed;
        EXPECT_EQ (host.kinds (ids::mix), "bve");
    }

    host.clear();
    // A wheel event with no movement sends nothing, not even an empty gesture.
    gui::wheel (mix, centreOf (mix), 0.0f, 0.0f);
    EXPECT_EQ (host.kinds (ids::mix), "");
}

TEST_P (PanelWindow, ToggleLampsFlipOnEveryPressAltOrNot)
{
    auto& hf = control (ids::hfdet);
    const auto unlit = gui::capture (panel);

    // With alt, a toggle lamp does not jump to a default; it flips from 0 to 1 as a plain click
    // does.
    gui::click (hf, centreOf (hf), left + alt);
    EXPECT_FLOAT_EQ (normalised (ids::hfdet), 1.0f);
    EXPECT_EQ (host.kinds (ids::hfdet), "bve");

    // The lamp is drawn lit.
    const auto lit = gui::capture (panel);
    // The lamp's point in panel coordinates must be more than 0.2 brighter once the lamp is lit.
    EXPECT_GT (brightnessAt (lit, panel, { 626.0f, 252.0f }), brightnessAt (unlit, panel, { 626.0f, 252.0f }) + 0.2f);

    // A double-click is two presses: the toggle ends where it started.
    host.clear();
    gui::doubleClick (hf, centreOf (hf));
    // The two presses flip 1 to 0 and back to 1, each in its own gesture.
    EXPECT_FLOAT_EQ (normalised (ids::hfdet), 1.0f);
    EXPECT_EQ (host.kinds (ids::hfdet), "bvebve");
    EXPECT_TRUE (host.wellFormed());
}

TEST_P (PanelWindow, SelectorLampsSetTheirChoiceAndALitOneSendsNoValue)
{
    // The selector picks one lamp of the mode choice; lamp 2 sets the plain value 2.
    auto& gate = control (ids::mode, 2);
    gui::click (gate);
    EXPECT_FLOAT_EQ (plainValue (processor, ids::mode), 2.0f);
    EXPECT_EQ (host.kinds (ids::mode), "bve");

    auto& expand = control (ids::mode, 1);
    gui::click (expand);
    host.clear();
    // A click on the lamp that is already lit still opens and closes a gesture, but sends no
    // value.
    gui::click (expand);
    EXPECT_FLOAT_EQ (plainValue (processor, ids::mode), 1.0f);
    EXPECT_EQ (host.kinds (ids::mode), "be");

    // Attack lamps are picked by selector the same way; lamp 1 gives the plain value 1.
    gui::click (control (ids::attack, 1));
    EXPECT_FLOAT_EQ (plainValue (processor, ids::attack), 1.0f);
}

TEST_P (PanelWindow, PowerSwitchesBypassAndDimsAllButItself)
{
    auto& power = control (ids::bypass);
    processor.meters.channelPeakDb[0] = -2.0f; // something lit to dim
    // The wait lets the animation draw the lit meter before the running capture is taken.
    ASSERT_TRUE (waitFrames (panel, 20));
    const auto running = gui::capture (panel);

    gui::click (power);
    EXPECT_FLOAT_EQ (normalised (ids::bypass), 1.0f);
    // Dimming is animated, so the capture waits until getDim falls below 0.16.
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&] { return panel.getDim() < 0.16f; }));
    const auto bypassed = gui::capture (panel);

    // The power lamp goes dark, the autogain lamp (on by default) and the meter dim.
    EXPECT_LT (brightnessAt (bypassed, panel, { 864.0f, 212.0f }), brightnessAt (running, panel, { 864.0f, 212.0f }) - 0.2f);
    EXPECT_LT (brightnessAt (bypassed, panel, { 864.0f, 72.0f }), brightnessAt (running, panel, { 864.0f, 72.0f }) - 0.2f);
    EXPECT_LT (brightnessAt (bypassed, panel, { 730.0f, 141.0f }), brightnessAt (running, panel, { 730.0f, 141.0f }) - 0.2f);
    screenshot ("bypassed");
}

TEST_P (PanelWindow, RightClicksAskForTheControlMenuAndTheLogoForTheQuickStart)
{
    juce::StringArray calls;
    // Both callbacks write to one list, so the order of the calls is checked as well.
    panel.onControlMenu = [&] (const juce::String& id) { calls.add ("menu " + id); };
    panel.onLogoClick = [&] { calls.add ("logo"); };

    // A right click on a selector lamp reports the parameter ID alone, without the selector.
    gui::click (control (ids::mode, 2), right);
    gui::click (control (ids::amount), right);
    // A still left click on the logo is the only logo call expected.
    gui::click (panel, { 100.0f, 60.0f });
    gui::click (panel, { 100.0f, 60.0f }, right);                  // right click on the logo: nothing
    gui::drag (panel, { 100.0f, 60.0f }, { 120.0f, 70.0f }, 4);   // dragged: nothing
    gui::click (panel, { 240.0f, 60.0f });                         // beside the logo: nothing

    EXPECT_EQ (calls.joinIntoString (","), "menu mode,menu amount,logo");
    // None of the right clicks or logo clicks reached the host.
    EXPECT_TRUE (host.events.empty());
}

TEST_P (PanelWindow, OnlyTheDiscOfAControlTakesTheMouse)
{
    auto& amount = control (ids::amount);
    gui::click (amount, { 3.0f, 3.0f }); // the square's corner, outside the disc
    EXPECT_TRUE (host.events.empty());
    gui::click (amount, { 58.0f, 3.0f }); // the top of the disc
    // A click on the disc is an empty gesture, like any click that doesn't move.
    EXPECT_EQ (host.kinds (ids::amount), "be");
}

TEST_P (PanelWindow, LearnMarksOutlineTheTargetAndBadgeMappedControlsClearOfTheirLabels)
{
    const auto before = gui::capture (panel);
    // Mappings pair a number with a parameter ID; the loop below expects a badge under each
    // control that is not a selector lamp.
    const std::vector<std::pair<int, juce::String>> mappings {
        { 7, ids::hfdet }, { 9, ids::mode }, { 21, ids::amount }, { 22, ids::release }, { 23, ids::mix },
        { 24, ids::output }, { 100, ids::autogain }, { 127, ids::extsc }, { 64, ids::bypass },
    };
    // amount becomes the learn target and gets an outline.
    panel.setLearnState (ids::amount, mappings);
    ASSERT_TRUE (waitFrames (panel, 10)); // off the pulse's darkest frames
    const auto marked = gui::capture (panel);
    screenshot ("learn");

    const auto& amount = control (ids::amount);
    // A 4 px strip just above the knob, where the outline passes.
    const auto ring = juce::Rectangle<float> ((float) amount.getX(), (float) amount.getY() - 5.0f, (float) amount.getWidth(), 4.0f);
    EXPECT_GT (changedPixels (before, marked, panel, ring), 5);

    // The label printed under a mapped control reads as before; its badge stands just below it.
    const auto& parts = layoutResource()["parts"];
    for (const auto& c : panel.getControls())
    {
        // Label bounds are read from the layout resource, keyed by each control's part name.
        const auto label = partBounds (parts[juce::Identifier (c->getPartName())]["label"]);
        ASSERT_FALSE (label.isEmpty()) << c->getPartName();
        // The badge area: 16 px under the label, reaching 12 px past it on each side.
        const juce::Rectangle<float> below (label.getX() - 12.0f, label.getBottom(), label.getWidth() + 24.0f, 16.0f);

        EXPECT_EQ (changedPixels (before, marked, panel, label), 0) << c->getPartName();
        if (c->getKind() == VamorPanel::Control::Kind::selectorLamp) // no badge
            EXPECT_EQ (changedPixels (before, marked, panel, below), 0) << c->getPartName();
        else
            EXPECT_GT (changedPixels (before, marked, panel, below), 40.0f * scale() * scale()) << c->getPartName();
    }
}

TEST_P (PanelWindow, DefaultAndMovedLooks)
{
    screenshot ("default");
    const auto atDefault = gui::capture (panel);

    // Plain values in each parameter's own range, chosen to differ from the defaults.
    setPlainValue (processor, ids::amount, 7.0f);
    setPlainValue (processor, ids::release, 1.0f);
    setPlainValue (processor, ids::mix, 80.0f);
    setPlainValue (processor, ids::output, 3.0f);
    setPlainValue (processor, ids::mode, 2.0f);
    setPlainValue (processor, ids::attack, 1.0f);
    setPlainValue (processor, ids::hfdet, 1.0f);
    setPlainValue (processor, ids::autogain, 0.0f);
    setPlainValue (processor, ids::extsc, 1.0f);
    processor.meters.gainReductionDb = 12.0f;
    processor.meters.channelPeakDb[0] = -2.0f;
    processor.meters.channelPeakDb[1] = -2.0f;
    // The clip indicator is held lit for a minute ahead, well past the capture.
    processor.meters.clipUntilMs = juce::Time::getMillisecondCounterHiRes() + 60000.0;
    // Thirty frames give the meters and lamps time to animate to the new values.
    ASSERT_TRUE (waitFrames (panel, 30));
    const auto moved = gui::capture (panel);
    screenshot ("moved");

    // Each knob shows another frame; lamps and meters light where they should.
    for (const auto* id : { ids::amount, ids::release, ids::mix, ids::output })
        EXPECT_GT (changedPixels (atDefault, moved, panel, control (id).getBounds().toFloat().reduced (8.0f)), 30) << id;

    const auto brighter = [&] (juce::Point<float> at) { return brightnessAt (moved, panel, at) > brightnessAt (atDefault, panel, at) + 0.2f; };
    const auto darker = [&] (juce::Point<float> at) { return brightnessAt (moved, panel, at) < brightnessAt (atDefault, panel, at) - 0.2f; };
    EXPECT_TRUE (brighter ({ 178.0f, 194.0f }));  // GATE
    EXPECT_TRUE (darker ({ 58.0f, 194.0f }));     // SLAM
    EXPECT_TRUE (brighter ({ 648.0f, 212.0f }));  // SLOW
    EXPECT_TRUE (brighter ({ 626.0f, 252.0f }));  // HF detect
    EXPECT_TRUE (darker ({ 864.0f, 72.0f }));     // auto gain off
    EXPECT_TRUE (brighter ({ 864.0f, 132.0f }));  // external sidechain
    EXPECT_TRUE (brighter ({ 494.0f, 56.0f }));   // gr10
    EXPECT_FALSE (brighter ({ 448.0f, 56.0f }));  // gr15 stays dark at 12 dB
    EXPECT_TRUE (brighter ({ 730.0f, 46.0f }));   // clip
    EXPECT_TRUE (brighter ({ 750.0f, 95.0f }));   // out1_3 at -2 dB
    EXPECT_FALSE (brighter ({ 750.0f, 72.0f }));  // out1_1 stays dark
}

TEST_P (PanelWindow, AControlClosedMidPressEndsItsGesture)
{
    // The panel is owned here so that its window can be closed while the mouse is still down on a
    // knob.
    auto owned = std::make_unique<VamorPanel> (processor, nullptr);
    {
        gui::TestWindow own (*owned, GetParam(), { 60, 400 });
        ASSERT_TRUE (own.isReady());
        auto* amount = owned->findControl (ids::amount);
        gui::mouseDown (*amount, centreOf (*amount));
        gui::mouseMove (*amount, centreOf (*amount).translated (0.0f, -20.0f), left);
        ASSERT_TRUE (amount->isDragging());
        // While the drag is under way, the platform counts one open gesture.
        EXPECT_EQ (processor.platform->getGestureCount(), 1);
    } // the host closes the window mid-press

    // The mouse itself is let go elsewhere, so later presses are presses again.
    gui::mouseUp (panel, { 480.0f, 10.0f });

    // By the time the panel is deleted, the window's closing has already ended the press.
    owned.reset();
    // Values arrived during the drag, but there is exactly one begin and one end.
    EXPECT_EQ (host.kinds (ids::amount).removeCharacters ("v"), "be");
    EXPECT_EQ (processor.platform->getGestureCount(), 0);
}

TEST (PanelControl, ADoubleClickInsideAnOpenPressSetsTheDefaultInThatGesture)
{
    // No window: events go straight to the control's handlers.
    VamorProcessor processor;
    VamorPanel panel (processor, nullptr);

    // JUCE 7 sends the double-click after the second release; where it arrives
    // before it, the press's gesture is still open: the default goes into it,
    // nothing nests. Events straight to the control, as no peer sends them so.
    struct Gestures : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { log << "v"; }
        void parameterGestureChanged (int, bool starting) override { log << (starting ? "b" : "e"); }
        juce::String log;
    } gestures;

    auto& release = *panel.findControl (corvane::ids::release);
    auto& parameter = release.getParameter();
    parameter.setValueNotifyingHost (0.9f);
    // The listener is added after the value is set to 0.9, so that change isn't logged.
    parameter.addListener (&gestures);

    const auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    const auto at = release.getLocalBounds().toFloat().getCentre();
    const auto time = juce::Time::getCurrentTime();
    // A click count of 2 makes this press a double-click.
    const juce::MouseEvent press (mouse, at, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  &release, &release, time, at, time, 2, false);

    release.mouseDown (press);
    release.mouseDoubleClick (press);
    // The default goes into the press's open gesture; no second begin follows.
    EXPECT_EQ (gestures.log, "bv");
    release.mouseUp (press.withNewPosition (at));
    // The release closes that single gesture.
    EXPECT_EQ (gestures.log, "bve");
    EXPECT_FLOAT_EQ (parameter.getValue(), parameter.getDefaultValue());
    // The platform's gesture count is back at 0.
    EXPECT_EQ (processor.platform->getGestureCount(), 0);

    // Removed before the test ends, so the parameter keeps no listener after gestures is gone.
    parameter.removeListener (&gestures);
}

// The window tests run at the same three scales as the value-box tests.
INSTANTIATE_TEST_SUITE_P (Scales, PanelWindow, ::testing::Values (0.75f, 1.0f, 2.0f), gui::scaleName);
