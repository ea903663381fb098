/*
 * Drives a QuickStartPanel on a glass overlay, in a real window at each scale. The panel is built
 * from the factory quick-start tiles. open() wires every panel callback and the overlay's close to
 * strings appended to calls, so each test checks which callbacks fired and in what order. The
 * callbacks only record, so the overlay stays open after a pick or a close, and one test can press
 * several keys in turn.
 */
#include "OverlayScene.h"

#include "core/presets/FactoryPresets.h"
#include "editor/QuickStartPanel.h"
#include "kit/graphics/AccentColour.h"
#include "kit/graphics/Palette.h"
#include "resources/PanelImages.h"

#include "tests/support/gui/GuiHarness.h"
#include "tests/support/gui/ScaledWindowTest.h"

#include <gtest/gtest.h>

// The quick start on its glass overlay in a real window at 75, 100 and 200 %,
// driven through the window's peer: hover, press, double click, keys and the
// check box.
namespace
{
namespace gui = vamor::test::gui;
using corvane::ui::QuickStartPanel;
using vamor::test::pumpMessages;

// Every tile keeps its own title, description and preset name but gets the same settings line.
std::vector<QuickStartPanel::Tile> factoryTiles()
{
    std::vector<QuickStartPanel::Tile> tiles;
    for (const auto& tile : corvane::quickStartTiles())
        tiles.push_back ({ tile.title, tile.description, juce::String::fromUTF8 ("SLAM \xc2\xb7 AMOUNT 3.0 \xc2\xb7 MIX 100 %"),
                           tile.presetName });
    return tiles;
}

class QuickStartWindow : public gui::ScaledWindowTest
{
protected:
    // The editor makes the product's brick the kit accent (the START key's fill).
    void SetUp() override
    {
        ScaledWindowTest::SetUp();
        kest::setAccentColour (kest::palette::brick);
    }

    void TearDown() override
    {
        // Gold is set again before the overlay goes, so the brick from SetUp does not carry into
        // later tests.
        kest::setAccentColour (kest::palette::gold);
        overlay.reset();
        ScaledWindowTest::TearDown();
    }

    QuickStartPanel& open (int selected = 0)
    {
        QuickStartPanel::Callbacks callbacks;
        callbacks.onPick = [this] (const juce::String& name) { calls.add ("pick " + name); };
        callbacks.onBrowseAll = [this] { calls.add ("browse"); };
        callbacks.onClose = [this] { calls.add ("close"); };
        // Reporting the option as off makes the check box start unticked, which the check box test
        // asserts first.
        callbacks.getShowAtStartup = [] { return false; };
        callbacks.setShowAtStartup = [this] (bool on) { calls.add (on ? "startup on" : "startup off"); };

        auto content = std::make_unique<QuickStartPanel> (factoryTiles(), selected, std::move (callbacks),
                                                          loadSvgResource ("wordmark-cream.svg"));
        auto& panel = *content;
        // With a 1100 x 470 card the scale is min(0.851, 0.698, 0.823) = 0.698.
        overlay = vamor::test::openOverlay (canvas, std::move (content), { 1100, 470 }, [this] { calls.add ("overlay close"); });
        // Focus goes to the panel once it is on the overlay, so keys reach the panel first; the
        // key tests wait for this focus.
        panel.grabKeyboardFocus();
        return panel;
    }

    static juce::Point<float> centreOfTile (int index) { return QuickStartPanel::tileBounds (index).toFloat().getCentre(); }

    vamor::test::CanvasStandIn canvas;
    std::unique_ptr<kest::GlassOverlay> overlay;
    juce::StringArray calls;
};

TEST_P (QuickStartWindow, HoverAndPressSelectADoubleClickStarts)
{
    gui::TestWindow window (canvas, GetParam());
    ASSERT_TRUE (window.isReady());
    // Six tiles are needed for the indices used below.
    ASSERT_EQ (corvane::quickStartTiles().size(), 6u);
    auto& panel = open();
    gui::saveScreenshot (gui::capture (canvas), "overlays", "quickstart-" + percent());

    gui::mouseMove (panel, centreOfTile (4));
    EXPECT_EQ (panel.getSelected(), 4);
    gui::mouseMove (panel, { 20.0f, 300.0f }); // off the tiles: the selection stays
    EXPECT_EQ (panel.getSelected(), 4);
    gui::saveScreenshot (gui::capture (canvas), "overlays", "quickstart-hover-" + percent());

    gui::mouseDown (panel, centreOfTile (2));
    gui::mouseUp (panel, centreOfTile (2));
    EXPECT_EQ (panel.getSelected(), 2);
    // A press and release only selects; nothing is picked until a double click, Return or START.
    EXPECT_TRUE (calls.isEmpty());

    gui::doubleClick (panel, centreOfTile (1));
    EXPECT_EQ (panel.getSelected(), 1);
    // The pick comes before the panel's own close; the overlay's close is not called.
    EXPECT_EQ (calls, juce::StringArray ("pick " + corvane::quickStartTiles()[1].presetName, "close"));
}

TEST_P (QuickStartWindow, ArrowKeysMoveAndReturnStarts)
{
    gui::TestWindow window (canvas, GetParam());
    ASSERT_TRUE (window.isReady());
    auto& panel = open (5);
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&] { return panel.hasKeyboardFocus (false); }));

    // Starting at tile 5, Right wraps to 0, Down adds 3, and Left from 3 wraps back to 2.
    EXPECT_TRUE (gui::pressKey (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_EQ (panel.getSelected(), 0);
    EXPECT_TRUE (gui::pressKey (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (panel.getSelected(), 3);
    EXPECT_TRUE (gui::pressKey (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_EQ (panel.getSelected(), 2);

    // Escape is the overlay's: the panel passes it up to its parent.
    EXPECT_TRUE (gui::pressKey (juce::KeyPress (juce::KeyPress::escapeKey)));
    // Only the overlay's onClose is recorded, not the panel's close.
    EXPECT_EQ (calls, juce::StringArray ("overlay close"));

    EXPECT_TRUE (gui::pressKey (juce::KeyPress (juce::KeyPress::returnKey)));
    // Return starts tile 2, the one the arrows left selected. Nothing cleared calls, so the
    // overlay close stays first.
    EXPECT_EQ (calls, juce::StringArray ("overlay close", "pick " + corvane::quickStartTiles()[2].presetName, "close"));
}

TEST_P (QuickStartWindow, KeysAndCheckBoxCallTheirCallbacks)
{
    gui::TestWindow window (canvas, GetParam());
    ASSERT_TRUE (window.isReady());
    auto& panel = open (3);

    EXPECT_FALSE (panel.getShowAtStartupToggle().getToggleState());
    // Each click near the toggle's left end flips it and passes the new state to setShowAtStartup.
    gui::click (panel.getShowAtStartupToggle(), { 12.0f, 13.0f });
    EXPECT_TRUE (panel.getShowAtStartupToggle().getToggleState());
    gui::saveScreenshot (gui::capture (canvas), "overlays", "quickstart-checked-" + percent());
    gui::click (panel.getShowAtStartupToggle(), { 12.0f, 13.0f });
    EXPECT_EQ (calls, juce::StringArray ("startup on", "startup off"));

    calls.clear();
    gui::click (panel.getBrowseAllButton());
    EXPECT_EQ (calls, juce::StringArray ("browse"));

    calls.clear();
    gui::click (panel.getStartButton());
    // START picks the selected tile, then closes, in the same order as a double click.
    EXPECT_EQ (calls, juce::StringArray ("pick " + corvane::quickStartTiles()[3].presetName, "close"));
}

TEST_P (QuickStartWindow, ReturnAndEscapeStayThePanelsWhicheverKeyWasClickedLast)
{
    gui::TestWindow window (canvas, GetParam());
    ASSERT_TRUE (window.isReady());
    auto& panel = open (4);
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&] { return panel.hasKeyboardFocus (false); }));
    auto& toggle = panel.getShowAtStartupToggle();
    const auto picked = juce::StringArray ("pick " + corvane::quickStartTiles()[4].presetName, "close");

    // The check box clicked; each key pressed and released off it, which clicks
    // nothing but used to leave the key with the keyboard.
    struct Case
    {
        const char* name;
        juce::Component* key;
        bool click;
    };
    const Case cases[] = {
        { "check box", &toggle, true },
        { "BROWSE ALL", &panel.getBrowseAllButton(), false },
        { "START", &panel.getStartButton(), false },
        { "close", &overlay->getCloseButton(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        calls.clear();
        // The state before the click decides which callback the click should record.
        const bool ticked = toggle.getToggleState();
        if (c.click)
        {
            gui::click (*c.key, { 12.0f, 13.0f });
            EXPECT_EQ (calls, juce::StringArray (ticked ? "startup off" : "startup on"));
            calls.clear();
        }
        else
        {
            // The press lands at the key's centre, and the release 30 units up and left is off it,
            // so nothing is clicked.
            gui::drag (*c.key, c.key->getLocalBounds().getCentre().toFloat(), { -30.0f, -30.0f });
            EXPECT_TRUE (calls.isEmpty());
        }
        const bool tickedNow = toggle.getToggleState();

        EXPECT_TRUE (gui::pressKey (juce::KeyPress (juce::KeyPress::returnKey)));
        // Pending messages run before calls is checked, so anything Return posted has been
        // handled.
        EXPECT_TRUE (vamor::test::dispatchPendingMessages());
        // In every case Return picks tile 4, the selection given to open.
        EXPECT_EQ (calls, picked);
        EXPECT_EQ (toggle.getToggleState(), tickedNow) << "Return never toggles the check box";
        if (c.click)
            gui::saveScreenshot (gui::capture (canvas), "overlays", "quickstart-return-after-check-" + percent());

        calls.clear();
        // Escape still reaches only the overlay's close.
        EXPECT_TRUE (gui::pressKey (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_EQ (calls, juce::StringArray ("overlay close"));
    }
}

INSTANTIATE_TEST_SUITE_P (Scales, QuickStartWindow, ::testing::Values (0.75f, 1.0f, 2.0f), gui::scaleName);
} // namespace
