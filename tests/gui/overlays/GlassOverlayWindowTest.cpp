#include "OverlayScene.h"

#include "kit/glass/GlassButton.h"
#include "kit/glass/GlassDrawing.h"
#include "kit/graphics/Palette.h"

#include "tests/support/gui/GuiHarness.h"
#include "tests/support/gui/ScaledWindowTest.h"

#include <gtest/gtest.h>

// The glass overlay over a stand-in canvas in a real window at 75, 100 and
// 200 %: closing by its button, Escape and a press outside the card, through
// the window's peer, and what it draws.
namespace
{
namespace gui = vamor::test::gui;
using vamor::test::pumpMessages;

const juce::Point<int> cardSize { 1560, 560 }; // the preset browser's card

// Card content that shows the kit's glass pieces: keys in each state and a
// styled text box on a glass field.
class GlassSampler : public juce::Component
{
public:
    GlassSampler()
    {
        selected.selected = true;
        primary.primary = true;
        disabled.setEnabled (false);
        for (auto* key : { &plain, &selected, &primary, &disabled })
            addAndMakeVisible (*key);
        kest::styleTextEditor (search, "Search presets, tags, descriptions...", true);
        addAndMakeVisible (search);
    }

    void resized() override
    {
        search.setBounds (60, 70, 560, 44);
        int x = 60;
        for (auto* key : { &plain, &selected, &primary, &disabled })
        {
            key->setBounds (x, 470, 150, 38);
            x += 166;
        }
    }

    void paint (juce::Graphics& g) override
    {
        kest::drawGlassPanel (g, search.getBounds().toFloat());
        kest::drawGlassPanel (g, { 60.0f, 140.0f, 1440.0f, 300.0f });
    }

    kest::GlassButton plain { "FACTORY" }, selected { "USER" }, primary { "LOAD" }, disabled { "DELETE" };
    juce::TextEditor search;
};

class GlassOverlayWindow : public gui::ScaledWindowTest
{
protected:
    void TearDown() override
    {
        overlay.reset();
        ScaledWindowTest::TearDown();
    }

    void open (std::unique_ptr<juce::Component> content = nullptr)
    {
        overlay = vamor::test::openOverlay (canvas, std::move (content), cardSize, [this] { ++closes; });
    }

    vamor::test::CanvasStandIn canvas;
    std::unique_ptr<kest::GlassOverlay> overlay;
    int closes = 0;
};

TEST_P (GlassOverlayWindow, CloseButtonEscapeAndOutsidePressAskToClose)
{
    gui::TestWindow window (canvas, GetParam());
    ASSERT_TRUE (window.isReady());
    open();
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [this] { return overlay->hasKeyboardFocus (false); }));

    gui::click (overlay->getCloseButton());
    EXPECT_EQ (closes, 1);

    // Escape reaches the overlay through the peer; with a modifier it is not its.
    EXPECT_FALSE (gui::pressKey (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (closes, 1);
    EXPECT_TRUE (gui::pressKey (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (closes, 2);

    const auto card = overlay->getCardBounds().toFloat();
    gui::click (*overlay, card.getCentre()); // on the card: nothing
    EXPECT_EQ (closes, 2);
    // Near its edge (the exact edge is the unit tests': at 75 % a window pixel is 2.3 overlay units).
    gui::click (*overlay, { card.getRight() - 4.0f, card.getCentreY() });
    EXPECT_EQ (closes, 2);
    gui::click (*overlay, { card.getRight() + 4.0f, card.getCentreY() });
    EXPECT_EQ (closes, 3);
    gui::click (*overlay, { 5.0f, 5.0f });
    EXPECT_EQ (closes, 4);
}

TEST_P (GlassOverlayWindow, ContentGetsThePressesOnTheCard)
{
    gui::TestWindow window (canvas, GetParam());
    ASSERT_TRUE (window.isReady());
    auto sampler = std::make_unique<GlassSampler>();
    auto* content = sampler.get();
    int loads = 0;
    content->primary.onClick = [&] { ++loads; };
    open (std::move (sampler));

    gui::click (content->primary);
    EXPECT_EQ (loads, 1);
    EXPECT_EQ (closes, 0);

    gui::click (content->search);
    EXPECT_TRUE (content->search.hasKeyboardFocus (true));
    gui::typeText ("tape");
    EXPECT_EQ (content->search.getText(), "tape");

    gui::saveScreenshot (gui::capture (canvas), "overlays", "glass-" + percent());
}

TEST_P (GlassOverlayWindow, DimsAroundTheCardAndShadowsBelowIt)
{
    gui::TestWindow window (canvas, GetParam());
    ASSERT_TRUE (window.isReady());
    const auto before = gui::capture (canvas);
    open();
    const auto after = gui::capture (canvas);
    gui::saveScreenshot (after, "overlays", "glass-empty-" + percent());

    const auto at = [&] (const juce::Image& shot, juce::Point<float> p) { return gui::pixelAt (shot, gui::windowPixelOf (*overlay, p)); };
    const auto card = overlay->getCardBounds().toFloat();

    // Beside the card, the canvas is dimmed by black at 0x59 and a little shadow.
    const juce::Point<float> beside { card.getX() / 2.0f, card.getCentreY() };
    const auto plain = at (before, beside);
    const auto dimmed = at (after, beside);
    EXPECT_LT (dimmed.getBrightness(), plain.getBrightness() * 0.7f);
    EXPECT_GT (dimmed.getBrightness(), plain.getBrightness() * 0.4f);

    // The card is tinted warm whatever lay beneath it.
    const auto middle = at (after, card.getCentre());
    EXPECT_GT (middle.getRed(), middle.getBlue());

    // The shadow falls below the card: darker just under its bottom edge than
    // the same place seen through the dimming at the side.
    const auto under = at (after, { card.getCentreX(), card.getBottom() + 3.0f });
    const auto underBefore = at (before, { card.getCentreX(), card.getBottom() + 3.0f });
    EXPECT_LT (under.getBrightness(), underBefore.getBrightness() * (1.0f - 0x59 / 255.0f) - 0.01f);
}

INSTANTIATE_TEST_SUITE_P (Scales, GlassOverlayWindow, ::testing::Values (0.75f, 1.0f, 2.0f), gui::scaleName);
} // namespace
