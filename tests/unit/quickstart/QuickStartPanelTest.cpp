/*
 * Unit tests for QuickStartPanel that build it from a list of tiles, a requested selection index,
 * a set of callbacks and nullptr, then drive it through keyPressed, activate and tileAt and read
 * its accessors. A Recorder turns each callback into a string, so a test can check both which
 * callbacks fired and their order. Empty callbacks, built with `{}`, show how the panel behaves
 * when no callback is set.
 */
#include "editor/QuickStartPanel.h"

#include "tests/support/JuceTestEnvironment.h"

#include <gtest/gtest.h>

using corvane::ui::QuickStartPanel;

namespace
{
// Builds `count` tiles whose preset name is "Preset i", so picking index i records "pick Preset
// i". A count of zero gives an empty list.
std::vector<QuickStartPanel::Tile> tiles (int count)
{
    std::vector<QuickStartPanel::Tile> list;
    for (int i = 0; i < count; ++i)
        list.push_back ({ "TILE " + juce::String (i), "description", "summary", "Preset " + juce::String (i) });
    return list;
}

// The lambdas capture `this`, so a Recorder must outlive every panel given its callbacks. Each
// test declares it before the panel for that reason.
struct Recorder
{
    std::vector<juce::String> calls;

    QuickStartPanel::Callbacks callbacks()
    {
        QuickStartPanel::Callbacks c;
        c.onPick = [this] (const juce::String& name) { calls.push_back ("pick " + name); };
        c.onBrowseAll = [this] { calls.push_back ("browse"); };
        c.onClose = [this] { calls.push_back ("close"); };
        // Reports the startup option as off and records nothing, so reading it leaves `calls`
        // unchanged.
        c.getShowAtStartup = [] { return false; };
        c.setShowAtStartup = [this] (bool on) { calls.push_back (on ? "startup on" : "startup off"); };
        return c;
    }
};
} // namespace

TEST (QuickStartPanel, ClampsTheSelectedIndex)
{
    // Each case is (tile count, asked index, expected selection), and the selection is held to
    // 0..count-1. For example, with 6 tiles, 9 gives 5 and -1 gives 0. With no tiles, any request
    // gives 0.
    const std::tuple<int, int, int> cases[] = {
        { 6, 9, 5 }, { 6, -1, 0 }, { 6, 3, 3 }, { 6, 5, 5 }, { 0, 4, 0 }, { 0, -3, 0 }, { 1, 1, 0 },
    };

    for (const auto& [count, asked, expected] : cases)
    {
        QuickStartPanel panel (tiles (count), asked, {}, nullptr);
        EXPECT_EQ (panel.getSelected(), expected) << count << " tiles, asked " << asked;
    }
}

TEST (QuickStartPanel, ArrowKeysWrapAndModifiersAreLeftAlone)
{
    using KP = juce::KeyPress;
    using MK = juce::ModifierKeys;

    struct Case
    {
        int count, from;
        KP key;
        bool consumed;
        int to;
    };

    // Fields are count, from, key, consumed and to. With 6 tiles, Left from 0 wraps to 5 and Down
    // from 4 wraps to 1. The five-tile cases fix the targets around the short last row. A
    // modifier, Tab, a letter, or any key with no tiles is refused and leaves the selection
    // unchanged.
    const Case cases[] = {
        { 6, 0, KP (KP::leftKey), true, 5 },
        { 6, 5, KP (KP::rightKey), true, 0 },
        { 6, 2, KP (KP::rightKey), true, 3 },
        { 6, 1, KP (KP::downKey), true, 4 },
        { 6, 4, KP (KP::downKey), true, 1 },
        { 6, 4, KP (KP::upKey), true, 1 },
        { 5, 3, KP (KP::downKey), true, 1 },
        { 5, 4, KP (KP::upKey), true, 2 },
        { 1, 0, KP (KP::rightKey), true, 0 },
        { 6, 2, KP (KP::leftKey, MK::shiftModifier, 0), false, 2 },
        { 6, 2, KP (KP::rightKey, MK::ctrlModifier, 0), false, 2 },
        { 6, 2, KP (KP::downKey, MK::altModifier, 0), false, 2 },
        { 6, 2, KP (KP::tabKey), false, 2 },
        { 6, 2, KP ('a'), false, 2 },
        { 0, 0, KP (KP::rightKey), false, 0 },
        { 0, 0, KP (KP::returnKey), false, 0 },
    };

    for (const auto& c : cases)
    {
        Recorder recorder;
        QuickStartPanel panel (tiles (c.count), c.from, recorder.callbacks(), nullptr);
        EXPECT_EQ (panel.keyPressed (c.key), c.consumed) << c.count << " tiles from " << c.from << ": " << c.key.getTextDescription();
        EXPECT_EQ (panel.getSelected(), c.to) << c.count << " tiles from " << c.from << ": " << c.key.getTextDescription();
        // Moving the selection fires no callback, not even onPick.
        EXPECT_TRUE (recorder.calls.empty());
    }
}

TEST (QuickStartPanel, ReturnStartsTheSelectedTile)
{
    Recorder recorder;
    QuickStartPanel panel (tiles (6), 4, recorder.callbacks(), nullptr);
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    // Return picks the selected tile's preset and then asks to close, in that order.
    EXPECT_EQ (recorder.calls, (std::vector<juce::String> { "pick Preset 4", "close" }));

    // With a modifier Return is someone else's.
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0)));
    // The refused ctrl+Return adds nothing to the two calls already recorded.
    EXPECT_EQ (recorder.calls.size(), 2u);
}

TEST (QuickStartPanel, StartingWithoutTilesOrCallbacksIsHarmless)
{
    Recorder recorder;
    QuickStartPanel empty ({}, 0, recorder.callbacks(), nullptr);
    empty.activate(); // nothing to pick; the close request still goes out
    EXPECT_EQ (recorder.calls, std::vector<juce::String> { "close" });

    // Empty callbacks must not be called. Return is still reported as consumed.
    QuickStartPanel silent (tiles (3), 1, {}, nullptr);
    silent.activate();
    EXPECT_TRUE (silent.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
}

TEST (QuickStartPanel, FindsTilesByTheirEdges)
{
    QuickStartPanel panel (tiles (6), 0, {}, nullptr);

    // The edges give each tile 334 by 128 pixels; tile 0 covers x 30..363 and y 112..239. The
    // tiles sit three to a row with 18-pixel gaps, and points in a gap, such as x 364..381, hit no
    // tile.
    const std::pair<juce::Point<int>, int> cases[] = {
        { { 30, 112 }, 0 },  { { 363, 239 }, 0 }, { { 364, 112 }, -1 }, { { 30, 240 }, -1 }, { { 29, 112 }, -1 },
        { { 382, 112 }, 1 }, { { 381, 150 }, -1 }, { { 734, 200 }, 2 }, { { 1067, 200 }, 2 }, { { 1068, 200 }, -1 },
        { { 30, 258 }, 3 },  { { 30, 257 }, -1 },  { { 1067, 385 }, 5 }, { { 1067, 386 }, -1 }, { { 0, 0 }, -1 },
    };

    for (const auto& [point, tile] : cases)
        EXPECT_EQ (panel.tileAt (point), tile) << point.toString();

    // Fewer tiles: the empty places hold none.
    QuickStartPanel four (tiles (4), 0, {}, nullptr);
    // This point lies within tileBounds (4), but only indices 0..3 exist.
    EXPECT_EQ (four.tileAt ({ 400, 300 }), -1);
    EXPECT_EQ (four.tileAt ({ 40, 300 }), 3);
}

TEST (QuickStartPanel, ShowAtStartupStartsFromItsCallbackOrTicked)
{
    QuickStartPanel withoutCallback (tiles (6), 0, {}, nullptr);
    EXPECT_TRUE (withoutCallback.getShowAtStartupToggle().getToggleState());

    Recorder recorder;
    QuickStartPanel off (tiles (6), 0, recorder.callbacks(), nullptr);
    EXPECT_FALSE (off.getShowAtStartupToggle().getToggleState());
    EXPECT_TRUE (recorder.calls.empty()); // set without a notification

    auto on = recorder.callbacks();
    on.getShowAtStartup = [] { return true; };
    QuickStartPanel ticked (tiles (6), 0, on, nullptr);
    EXPECT_TRUE (ticked.getShowAtStartupToggle().getToggleState());
}

TEST (QuickStartPanel, KeysAndLayout)
{
    QuickStartPanel panel (tiles (6), 0, {}, nullptr);
    // The panel has a fixed size of 1100 by 470, and the layout below is in those coordinates.
    EXPECT_EQ (panel.getWidth(), 1100);
    EXPECT_EQ (panel.getHeight(), 470);
    EXPECT_TRUE (panel.getWantsKeyboardFocus());
    EXPECT_EQ (panel.getStartButton().getButtonText(), "START");
    EXPECT_TRUE (panel.getStartButton().primary);
    EXPECT_EQ (panel.getBrowseAllButton().getButtonText(), "BROWSE ALL");
    EXPECT_FALSE (panel.getBrowseAllButton().primary);
    EXPECT_EQ (panel.getShowAtStartupToggle().getButtonText(), "Show at start-up");
    EXPECT_EQ (panel.getShowAtStartupToggle().findColour (juce::ToggleButton::textColourId).getARGB(), 0xfff8eae5u);

    EXPECT_EQ (panel.getShowAtStartupToggle().getBounds(), juce::Rectangle<int> (26, 418, 200, 26));
    EXPECT_EQ (panel.getStartButton().getBounds(), juce::Rectangle<int> (960, 412, 110, 38));
    EXPECT_EQ (panel.getBrowseAllButton().getBounds(), juce::Rectangle<int> (796, 412, 152, 38));
    // tileBounds is static, so tile geometry does not depend on how many tiles a panel holds.
    EXPECT_EQ (QuickStartPanel::tileBounds (4), juce::Rectangle<int> (382, 258, 334, 128));
}
