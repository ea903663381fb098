#include "tests/gui/editor/EditorTestSupport.h"

#include "core/ParameterIds.h"
#include "editor/VamorPanelControl.h"
#include "resources/PanelImageSets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// The window at its stored scale, resized by the host, its shortcuts and its
// top bar following the Platform.
namespace
{
using namespace vamor::test::editor;
using vamor::test::pumpMessages;

// The other scale's images are decoded at the lowest priority, a second of work
// that a busy machine stretches the most.
constexpr int otherSetDeadlineMs = 60000;

class EditorWindow : public ::testing::Test
{
protected:
    void SetUp() override { gui::clearXErrors(); }
    void TearDown() override { endWindowTest(); }

    VamorProcessor processor;
};

class EditorAtScale : public EditorWindow,
                      public ::testing::WithParamInterface<float>
{
};

TEST_P (EditorAtScale, OpensAtTheStoredScaleAndFillsItsWindow)
{
    const auto scale = GetParam();
    processor.platform->setUiScale (scale);
    auto editor = openEditor (processor);
    const auto expected = juce::Point<int> (juce::roundToInt (960.0f * scale), juce::roundToInt (340.0f * scale));
    EXPECT_EQ (editor->getWidth(), expected.x);
    EXPECT_EQ (editor->getHeight(), expected.y);
    EXPECT_FLOAT_EQ (editor->getUiScale(), scale);

    gui::TestWindow window (*editor);
    ASSERT_TRUE (window.isReady());
    // The scale check against the display that shows the window keeps it (2560 x 1440).
    ASSERT_TRUE (dispatchPending());
    EXPECT_FLOAT_EQ (editor->getUiScale(), scale);
    EXPECT_EQ (editor->getWidth(), expected.x);

    // The canvas is scaled as a whole: the panel's bottom right lands on the window's.
    auto& panel = editor->getPanel();
    const auto panelCorner = gui::windowPixelOf (panel, { 960.0f, 300.0f });
    EXPECT_NEAR (panelCorner.x, expected.x, 1);
    EXPECT_NEAR (panelCorner.y, expected.y, 1);

    const auto shot = gui::capture (*editor);
    gui::saveScreenshot (shot, "editor", "editor-" + percentOf (scale));

    // Every corner of the window is drawn by the editor (the holder behind it is black).
    for (const auto at : { juce::Point<int> (2, 2), juce::Point<int> (expected.x - 30, 2),
                           juce::Point<int> (2, expected.y - 3), juce::Point<int> (expected.x - 30, expected.y - 3) })
        EXPECT_NE (gui::pixelAt (shot, at), juce::Colours::black) << at.toString();
}

// The artwork's bottom-right screw as a disc in canvas pixels: where the
// photograph departs from the bare plate around it (the screw's metal and its
// shadow), away from the machined edges.
struct Disc
{
    juce::Point<float> centre;
    float radius = 0.0f;
};

Disc cornerScrew()
{
    const auto bg = filmStripImage ("bg", true, "jpg");
    const juce::Rectangle<int> corner (930 * 2, 270 * 2, 28 * 2, 28 * 2); // panel pixels at 2x

    std::vector<float> levels;
    for (int y = corner.getY(); y < corner.getBottom(); ++y)
        for (int x = corner.getX(); x < corner.getRight(); ++x)
            levels.push_back (bg.getPixelAt (x, y).getPerceivedBrightness());
    std::nth_element (levels.begin(), levels.begin() + (long) levels.size() / 2, levels.end());
    const auto plate = levels[levels.size() / 2];

    std::vector<juce::Point<float>> screw;
    for (int y = corner.getY(); y < corner.getBottom(); ++y)
        for (int x = corner.getX(); x < corner.getRight(); ++x)
            if (std::abs (bg.getPixelAt (x, y).getPerceivedBrightness() - plate) > 0.06f)
                screw.push_back ({ (float) x * 0.5f, (float) y * 0.5f + 40.0f }); // on the canvas, under the top bar

    Disc disc;
    if (screw.empty())
        return disc;
    for (const auto& p : screw)
        disc.centre += p / (float) screw.size();
    for (const auto& p : screw)
        disc.radius = juce::jmax (disc.radius, disc.centre.getDistanceFrom (p) + 0.5f);
    return disc;
}

TEST_P (EditorAtScale, TheCornerGripGrowsWithTheWindowAndStaysClearOfTheScrew)
{
    const auto scale = GetParam();
    processor.platform->setUiScale (scale);
    auto editor = openEditor (processor);
    gui::TestWindow window (*editor);
    ASSERT_TRUE (window.isReady());
    ASSERT_TRUE (dispatchPending());

    const auto screw = cornerScrew();
    ASSERT_GT (screw.radius, 4.0f);
    ASSERT_LT (screw.radius, 9.0f);
    ASSERT_LT (screw.centre.getDistanceFrom ({ 946.0f, 326.0f }), 2.0f);

    // What the grip draws: the window with it against the window without it.
    auto* grip = editor->getResizeGrip();
    ASSERT_NE (grip, nullptr);
    grip->setVisible (false);
    const auto bare = gui::capture (*editor);
    grip->setVisible (true);
    const auto shown = gui::capture (*editor);

    juce::Rectangle<int> drawn;
    auto nearest = 1.0e6f;
    for (int y = 0; y < shown.getHeight(); ++y)
        for (int x = 0; x < shown.getWidth(); ++x)
            if (shown.getPixelAt (x, y) != bare.getPixelAt (x, y))
            {
                drawn = drawn.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : drawn.getUnion ({ x, y, 1, 1 });
                const auto onCanvas = (juce::Point<float> ((float) x, (float) y) + juce::Point<float> (0.5f, 0.5f)) / scale;
                nearest = juce::jmin (nearest, onCanvas.getDistanceFrom (screw.centre) - screw.radius);
            }

    ASSERT_FALSE (drawn.isEmpty());
    EXPECT_GT (nearest, 1.0f) << "canvas pixels between the grip and the screw";
    // In the corner, at the window's scale.
    EXPECT_EQ (drawn.getRight(), shown.getWidth());
    EXPECT_EQ (drawn.getBottom(), shown.getHeight());
    EXPECT_GE ((float) drawn.getWidth(), 12.0f * scale);
    EXPECT_LE ((float) drawn.getWidth(), 18.0f * scale + 1.0f);
    gui::saveScreenshot (shown.getClippedImage (shown.getBounds().removeFromRight (juce::roundToInt (60 * scale))
                                                    .removeFromBottom (juce::roundToInt (40 * scale))),
                         "editor", "corner-grip-" + percentOf (scale));
}

INSTANTIATE_TEST_SUITE_P (Scales, EditorAtScale, ::testing::Values (0.75f, 1.0f, 2.0f), scaleName);

TEST_F (EditorWindow, DraggingTheCornerGripResizesTheWindowInItsShape)
{
    auto editor = openEditor (processor);
    gui::TestWindow window (*editor);
    ASSERT_TRUE (window.isReady());
    auto* grip = editor->getResizeGrip();
    ASSERT_NE (grip, nullptr);

    // Pressed near the corner, dragged 240 pixels right and 85 down: 125 %.
    const auto from = grip->getBounds().getBottomRight().toFloat() - juce::Point<float> (4.0f, 4.0f);
    gui::drag (*editor, from, from + juce::Point<float> (240.0f, 85.0f), 8);

    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 425);
    EXPECT_FLOAT_EQ (processor.platform->uiScale(), 1.25f);
    EXPECT_EQ (grip->getBounds().getBottomRight(), editor->getLocalBounds().getBottomRight()) << "the grip follows the corner";
    EXPECT_EQ (grip->getWidth(), juce::roundToInt (18.0f * 1.25f));
}

TEST_F (EditorWindow, UnsetScaleOpensAtOneHundredPercent)
{
    auto editor = openEditor (processor);
    EXPECT_EQ (editor->getWidth(), 960);
    EXPECT_EQ (editor->getHeight(), 340);
    EXPECT_EQ (processor.platform->uiScale(), 0.0f); // opening stores nothing
}

TEST_F (EditorWindow, AHostResizeIsTheNewStoredScale)
{
    auto editor = openEditor (processor);
    gui::TestWindow window (*editor);
    ASSERT_TRUE (window.isReady());

    editor->setSize (1200, 425);
    EXPECT_FLOAT_EQ (editor->getUiScale(), 1.25f);
    EXPECT_FLOAT_EQ (processor.platform->uiScale(), 1.25f);
    EXPECT_EQ (editor->getView().getTransform(), juce::AffineTransform::scale (1.25f));

    // A size whose width gives the same scale stores nothing.
    processor.platform->setUiScale (1.0f);
    editor->setSize (1200, 430);
    EXPECT_FLOAT_EQ (processor.platform->uiScale(), 1.0f);

    // The framework's limits and aspect ratio hold for a host's resize.
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 720);
    EXPECT_EQ (constrainer->getMaximumHeight(), 680);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 960.0 / 340.0);
    EXPECT_TRUE (editor->isResizable());
}

// A host or the size menu may switch between 100 and 200 %, and the cards'
// blurred backdrops are taken at 100 %: once the window has settled, the
// other scale's images are decoded off the message thread.
TEST_P (EditorAtScale, DecodesTheOtherScalesImagesOnceSettled)
{
    processor.platform->setUiScale (GetParam());
    auto editor = openEditor (processor);
    gui::TestWindow window (*editor);
    ASSERT_TRUE (window.isReady());

    const auto large = GetParam() > 1.0f;
    EXPECT_TRUE (isPanelImageSetReady (large)) << "decoded before the first paint";
    EXPECT_TRUE (pumpMessages (otherSetDeadlineMs, [large] { return isPanelImageSetReady (! large); }));
}

// After the host has made a settled window 200 %, the panel shows the large
// images: the same pixels as a panel painted at 200 % from the start.
TEST_F (EditorWindow, AHostResizeToTwoHundredPercentShowsTheLargeImages)
{
    auto editor = openEditor (processor);
    gui::TestWindow window (*editor);
    ASSERT_TRUE (window.isReady());
    ASSERT_TRUE (pumpMessages (otherSetDeadlineMs, [] { return isPanelImageSetReady (true); }));
    gui::saveScreenshot (gui::capture (*editor), "editor", "editor-resize-from-100");

    window.getHolder().setSize (1920, 680);
    editor->setSize (1920, 680);
    EXPECT_FLOAT_EQ (editor->getUiScale(), 2.0f);

    auto& panel = editor->getPanel();
    const auto shot = gui::capture (*editor);
    gui::saveScreenshot (shot, "editor", "editor-resize-to-200");
    EXPECT_FALSE (panel.isWaitingForImages());

    const auto expected = panel.createComponentSnapshot (panel.getLocalBounds(), true, 2.0f);
    const auto origin = gui::windowPixelOf (panel, { 0.0f, 0.0f });
    int differing = 0;
    // All but the bottom right corner, where the window's resizer lies over the panel.
    for (int y = 0; y < expected.getHeight(); y += 2)
        for (int x = 0; x < expected.getWidth() - 80; x += 2)
            if (gui::pixelAt (shot, origin + juce::Point<int> (x, y)).withAlpha ((juce::uint8) 255)
                != expected.getPixelAt (x, y).withAlpha ((juce::uint8) 255))
                ++differing;
    EXPECT_EQ (differing, 0);
}

TEST_F (EditorWindow, ShortcutsUndoRedoAndCopyTheSlot)
{
    auto editor = openEditor (processor);
    gui::TestWindow window (*editor);
    ASSERT_TRUE (window.isReady());

    // A click on the panel gives it the keyboard focus; keys it leaves reach the editor.
    gui::click (editor->getPanel(), { 480.0f, 20.0f });
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&editor] { return editor->getPanel().hasKeyboardFocus (false); }));

    // One knob gesture through the panel: one undo step.
    auto* amount = editor->getPanel().findControl ("amount");
    ASSERT_NE (amount, nullptr);
    gui::wheel (*amount, centreOf (*amount), 1.0f);
    const auto moved = plainValue (processor, "amount");
    ASSERT_NE (moved, 1.5f);

    const auto ctrl = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    const auto alt = juce::ModifierKeys::altModifier;
    struct Case
    {
        int key;
        int mods;
        bool used;
        float amountAfter;
    };
    const Case cases[] = {
        { 'z', ctrl, true, 1.5f },          // undo
        { 'z', ctrl | shift, true, moved }, // redo
        { 'z', ctrl | alt, true, 1.5f },    // Alt does not matter
        { 'y', ctrl, true, moved },         // redo
        { 'y', ctrl | shift, false, moved },
        { 'z', 0, false, moved },           // no Ctrl: not ours
        { 'c', ctrl, false, moved },        // copy stays the host's
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (gui::pressKey (juce::KeyPress (c.key, juce::ModifierKeys (c.mods), 0)), c.used)
            << (char) c.key << " mods " << c.mods;
        EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&] { return plainValue (processor, "amount") == c.amountAfter; }))
            << (char) c.key << " mods " << c.mods << ": " << plainValue (processor, "amount");
    }

    // Ctrl+Shift+C copies the active slot to the other, and the copy key says so.
    EXPECT_TRUE (gui::pressKey (juce::KeyPress ('c', juce::ModifierKeys (ctrl | shift), 0)));
    const auto texts = [&editor]
    {
        juce::StringArray all;
        for (auto* child : editor->getTopBar().getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child))
                all.add (button->getButtonText());
        return all;
    };
    EXPECT_TRUE (texts().contains ("COPIED")) << texts().joinIntoString (", ");

    // Slot B holds the copy: after another change on A, B brings the copied value back.
    setPlainValue (processor, "amount", 7.0f);
    processor.platform->selectSlot (1);
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&] { return processor.platform->activeSlot() == 1; }));
    EXPECT_EQ (plainValue (processor, "amount"), moved);
}

TEST_F (EditorWindow, TopBarShowsThePresetBankAndSlot)
{
    auto editor = openEditor (processor);
    auto& bar = editor->getTopBar();
    EXPECT_EQ (bar.getPresetName(), "Init");
    EXPECT_EQ (bar.getBank(), "FACTORY");

    using corvane::PresetBank;
    const std::pair<PresetBank, const char*> banks[] = {
        { PresetBank::user, "USER" }, { PresetBank::file, "FILE" }, { PresetBank::factory, "FACTORY" },
    };
    for (const auto& entry : banks)
    {
        const juce::String label (entry.second);
        processor.platform->setCurrent ({ "Kick Room", entry.first, 0 });
        EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&] { return bar.getBank() == label; })) << label;
        EXPECT_EQ (bar.getPresetName(), "Kick Room");
    }

    const auto copyKeyText = [&bar]
    {
        for (auto* child : bar.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText().contains ("B"))
                if (button->getButtonText().length() > 1)
                    return button->getButtonText();
        return juce::String();
    };
    EXPECT_EQ (copyKeyText(), juce::String::fromUTF8 ("A \xe2\x86\x92 B"));
    processor.platform->selectSlot (1);
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&] { return bar.getSlot() == 1; }));
    EXPECT_EQ (copyKeyText(), juce::String::fromUTF8 ("B \xe2\x86\x92 A"));
}
} // namespace
