/*
 * Exercises the GUI test harness at the scales 0.75, 1 and 2. Each test builds a fresh TestPanel
 * holding a counting button, a button that opens an async menu, a text editor and a recorder of
 * mouse callbacks. The test then opens the panel in a TestWindow at the scale parameter and drives
 * it only through the harness's input, menu and capture functions. The checks compare what the
 * components received, or what the capture shows, with what was aimed at in the target's own
 * coordinates.
 */
#include "tests/support/gui/GuiHarness.h"
#include "tests/support/gui/ScaledWindowTest.h"

#include <gtest/gtest.h>

#include <vector>

// The GUI harness itself: input through the peer lands where it was aimed at
// every scale, keys reach the focused editor, menus are picked through their
// own windows, and captures show what JUCE drew.
namespace
{
namespace gui = vamor::test::gui;

// The marker is a 40 x 40 square at (20, 20) in panel coordinates, painted over the background so
// the capture test can check both colours on either side of its edges.
const juce::Colour backgroundColour { 0xff203040 };
const juce::Colour markerColour { 0xffe0a020 };
const juce::Rectangle<int> markerArea { 20, 20, 40, 40 };

// Keeps every mouse callback it gets, in arrival order, with the position in its own coordinates,
// the click count and the modifiers.
class EventRecorder : public juce::Component
{
public:
    struct Event
    {
        juce::String kind;
        juce::Point<float> position;
        int clicks = 0;
        juce::ModifierKeys mods;
        float wheelY = 0.0f;
    };

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
    void mouseDown (const juce::MouseEvent& e) override { add ("down", e); }
    void mouseUp (const juce::MouseEvent& e) override { add ("up", e); }
    void mouseDrag (const juce::MouseEvent& e) override { add ("drag", e); }
    void mouseDoubleClick (const juce::MouseEvent& e) override { add ("double", e); }
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& w) override
    {
        add ("wheel", e);
        // The wheel delta is set on the entry that add has just pushed.
        events.back().wheelY = w.deltaY;
    }

    std::vector<Event> events;

private:
    void add (const char* kind, const juce::MouseEvent& e)
    {
        events.push_back ({ kind, e.position, e.getNumberOfClicks(), e.mods });
    }
};

class TestPanel : public juce::Component
{
public:
    TestPanel()
    {
        press.onClick = [this] { ++presses; };
        // The menu is asynchronous: chosen is set only when its callback runs from the message
        // loop, so tests must pump messages before reading it.
        menuButton.onClick = [this]
        {
            juce::PopupMenu menu;
            menu.addItem (1, "First");
            menu.addItem (2, "Second");
            menu.addItem (3, "Third");
            menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&menuButton),
                                [this] (int result) { chosen = result; });
        };
        for (auto* c : std::initializer_list<juce::Component*> { &press, &menuButton, &editor, &recorder })
            addAndMakeVisible (c);
        press.setBounds (100, 20, 100, 30);
        menuButton.setBounds (220, 20, 100, 30);
        editor.setBounds (20, 100, 300, 30);
        recorder.setBounds (20, 160, 300, 120);
        // The panel is 400 x 300, which is the size a window at 100 % holds.
        setSize (400, 300);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (backgroundColour);
        g.setColour (markerColour);
        g.fillRect (markerArea);
    }

    juce::TextButton press { "Press" }, menuButton { "Menu" };
    juce::TextEditor editor;
    EventRecorder recorder;
    int presses = 0;
    int chosen = 0;
};

// The fixture's X error check is also the check that the atoms a window
// manager would have made are there: JUCE's requests name none that is missing.
class GuiHarnessTest : public gui::ScaledWindowTest
{
protected:
    // Each test gets a fresh panel, so the press counts, recorded events and menu results never
    // carry over between tests.
    TestPanel panel;
};

TEST_P (GuiHarnessTest, WindowShowsAtTheScaleWithFocus)
{
    gui::TestWindow window (panel, GetParam());
    ASSERT_TRUE (window.isReady());
    // For example, at 0.75 the holder is roundToInt (400 * 0.75) = 300 wide and 225 high.
    EXPECT_EQ (window.getHolder().getWidth(), juce::roundToInt (400 * GetParam()));
    EXPECT_EQ (window.getHolder().getHeight(), juce::roundToInt (300 * GetParam()));
}

TEST_P (GuiHarnessTest, ClickReachesOnlyTheButtonUnderThePointer)
{
    gui::TestWindow window (panel, GetParam());
    ASSERT_TRUE (window.isReady());

    gui::click (panel.press);
    EXPECT_EQ (panel.presses, 1);
    gui::click (panel, { 90.0f, 35.0f }); // just left of the button
    // The point is in the button's own coordinates (it is 100 x 30), so the click lands inside
    // near its bottom right.
    gui::click (panel.press, { 95.0f, 25.0f });
    EXPECT_EQ (panel.presses, 2);
}

TEST_P (GuiHarnessTest, MouseEventsArriveInTheTargetsOwnCoordinates)
{
    gui::TestWindow window (panel, GetParam());
    ASSERT_TRUE (window.isReady());
    auto& events = panel.recorder.events;
    // The tolerance allows for rounding when positions pass through scaled window pixels and back.
    const auto near = [] (juce::Point<float> a, juce::Point<float> b) { return a.getDistanceFrom (b) < 0.05f; };

    const auto shiftLeft = juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier);
    gui::mouseDown (panel.recorder, { 10.0f, 20.0f }, shiftLeft);
    // The release carries no button modifier, as a real button-up does.
    gui::mouseUp (panel.recorder, { 10.0f, 20.0f }, juce::ModifierKeys::shiftModifier);
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].kind, "down");
    EXPECT_TRUE (near (events[0].position, { 10.0f, 20.0f })) << events[0].position.toString();
    EXPECT_TRUE (events[0].mods.isShiftDown());
    EXPECT_TRUE (events[0].mods.isLeftButtonDown());
    EXPECT_EQ (events[1].kind, "up");

    events.clear();
    gui::doubleClick (panel.recorder, { 150.0f, 60.0f });
    ASSERT_FALSE (events.empty());
    EXPECT_EQ (events.back().kind, "double");
    EXPECT_EQ (events.back().clicks, 2);
    EXPECT_TRUE (near (events.back().position, { 150.0f, 60.0f }));

    events.clear();
    gui::click (panel.recorder, { 150.0f, 60.0f });
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].clicks, 1) << "a later click is a click of its own";

    events.clear();
    // Four steps give one down, four drags and one up, six events in all; events[4] is the last
    // drag, which lands on the end point.
    gui::drag (panel.recorder, { 20.0f, 20.0f }, { 220.0f, 100.0f }, 4);
    ASSERT_EQ (events.size(), 6u);
    EXPECT_EQ (events[1].kind, "drag");
    EXPECT_TRUE (near (events[4].position, { 220.0f, 100.0f })) << events[4].position.toString();
    EXPECT_EQ (events[5].kind, "up");

    events.clear();
    // A wheel produces no down or up, only the single event.
    gui::wheel (panel.recorder, { 100.0f, 50.0f }, 0.25f);
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].kind, "wheel");
    EXPECT_FLOAT_EQ (events[0].wheelY, 0.25f);
    EXPECT_TRUE (near (events[0].position, { 100.0f, 50.0f }));
}

TEST_P (GuiHarnessTest, TypingGoesToTheEditorThatWasClicked)
{
    gui::TestWindow window (panel, GetParam());
    ASSERT_TRUE (window.isReady());

    gui::click (panel.editor);
    ASSERT_TRUE (panel.editor.hasKeyboardFocus (true));
    gui::typeText ("abc 12");
    EXPECT_EQ (panel.editor.getText(), "abc 12");
    // pressKey returns whether a component used the key; backspace removes the last typed
    // character.
    EXPECT_TRUE (gui::pressKey (juce::KeyPress (juce::KeyPress::backspaceKey)));
    EXPECT_EQ (panel.editor.getText(), "abc 1");
}

TEST_P (GuiHarnessTest, MenuItemIsPickedThroughTheMenusOwnWindow)
{
    gui::TestWindow window (panel, GetParam());
    ASSERT_TRUE (window.isReady());

    gui::click (panel.menuButton);
    // waitForMenu gives the menu's component, or null if none appeared.
    auto* menu = gui::waitForMenu();
    ASSERT_NE (menu, nullptr);
    EXPECT_NE (menu->getPeer(), window.getPeer()) << "a menu is a window of its own";
    EXPECT_EQ (gui::topmostModal(), menu);
    ASSERT_NE (gui::findMenuItem (*menu, "Second"), nullptr);
    EXPECT_EQ (gui::findMenuItem (*menu, "Fourth"), nullptr);
    gui::saveScreenshot (gui::capture (*menu), "harness", "menu-" + percent());

    // Picking goes through the menu's own window, and chosen becomes 2 only after the async
    // callback has run.
    ASSERT_TRUE (gui::pickMenuItem ("Second"));
    EXPECT_TRUE (vamor::test::pumpMessages (vamor::test::conditionDeadlineMs, [this] { return panel.chosen == 2; })) << panel.chosen;
    EXPECT_TRUE (gui::waitForNoMenu());
}

TEST_P (GuiHarnessTest, CaptureShowsWhatWasDrawnAtTheScale)
{
    gui::TestWindow window (panel, GetParam());
    ASSERT_TRUE (window.isReady());

    // The capture is in window pixels, so its size equals the scaled holder rather than the
    // panel's 400 x 300.
    const auto shot = gui::capture (panel);
    ASSERT_FALSE (shot.isNull());
    EXPECT_EQ (shot.getWidth(), window.getHolder().getWidth());
    EXPECT_EQ (shot.getHeight(), window.getHolder().getHeight());

    const auto marker = markerArea.toFloat();
    // windowPixelOf maps panel coordinates to capture pixels at the scale; points 3 pixels inside
    // the marker's corners must show the marker, and points 3 pixels outside must show the
    // background.
    EXPECT_EQ (gui::pixelAt (shot, gui::windowPixelOf (panel, marker.getCentre())), markerColour);
    EXPECT_EQ (gui::pixelAt (shot, gui::windowPixelOf (panel, marker.getTopLeft() + juce::Point<float> (3, 3))), markerColour);
    EXPECT_EQ (gui::pixelAt (shot, gui::windowPixelOf (panel, marker.getTopLeft() - juce::Point<float> (3, 3))), backgroundColour);
    EXPECT_EQ (gui::pixelAt (shot, gui::windowPixelOf (panel, marker.getBottomRight() + juce::Point<float> (3, 3))), backgroundColour);

    const auto file = gui::saveScreenshot (shot, "harness", "panel-" + percent());
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_GT (file.getSize(), 0);
}

// scaleName turns each scale into the test's name suffix.
INSTANTIATE_TEST_SUITE_P (Scales, GuiHarnessTest, ::testing::Values (0.75f, 1.0f, 2.0f), gui::scaleName);
} // namespace
