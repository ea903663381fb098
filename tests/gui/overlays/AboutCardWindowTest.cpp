#include "OverlayScene.h"

#include "editor/AboutInformation.h"
#include "kit/about/AboutCard.h"
#include "kit/files/OpenExternally.h"
#include "kit/graphics/Palette.h"

#include "tests/support/RecordingLauncher.h"
#include "tests/support/gui/GuiHarness.h"
#include "tests/support/gui/ScaledWindowTest.h"

#include <gtest/gtest.h>

#include <tuple>

// The about card on its glass overlay in a real window at 75, 100 and 200 %,
// with VAMOR's information: its keys through the window's peer, the check flow
// and what it draws.
namespace
{
namespace gui = vamor::test::gui;

class AboutCardWindow : public gui::ScaledWindowTest
{
protected:
    void TearDown() override
    {
        // The overlay, which owns the card, goes before the base tear-down.
        overlay.reset();
        ScaledWindowTest::TearDown();
    }

    kest::AboutCard& open()
    {
        auto info = corvane::ui::aboutInfo();
        // The provider reads update on every call, so assigning update and then calling refresh()
        // shows the new value.
        info.updateProvider = [this] { return update; };
        info.checkNow = [this] (std::function<void (const juce::String&)> r)
        {
            ++checks;
            // The reply is kept, not called, so the check stays pending until the test calls reply
            // itself.
            reply = std::move (r);
        };
        info.openManual = [this] { ++manuals; };

        auto content = std::make_unique<kest::AboutCard> (std::move (info));
        // The reference is taken before the card is moved into the overlay, which then owns it.
        auto& card = *content;
        overlay = vamor::test::openOverlay (canvas, std::move (content), { 960, 420 }, [this] { ++closes; });
        return card;
    }

    void screenshot (const juce::String& name)
    {
        gui::saveScreenshot (gui::capture (canvas), "overlays", name + "-" + percent());
    }

    juce::Colour pixel (juce::Component& c, juce::Point<float> at)
    {
        return gui::pixelAt (gui::capture (canvas), gui::windowPixelOf (c, at));
    }

    vamor::test::CanvasStandIn canvas;
    std::unique_ptr<kest::GlassOverlay> overlay;
    kest::AboutUpdate update;
    std::function<void (const juce::String&)> reply;
    int checks = 0, manuals = 0, closes = 0;
    vamor::test::RecordingLauncher opened;
};

TEST_P (AboutCardWindow, TheCheckKeyWaitsForItsAnswer)
{
    gui::TestWindow window (canvas, GetParam());
    ASSERT_TRUE (window.isReady());
    auto& card = open();
    ASSERT_EQ (card.getBounds(), overlay->getCardBounds());
    screenshot ("about");

    auto& key = card.getCheckKey();
    // Eight units in from the top-left corner of the key is fill, clear of the key's text.
    const juce::Point<float> inKey { 8.0f, 8.0f }; // fill, clear of the text
    const auto enabledFill = pixel (key, inKey);

    gui::click (key);
    EXPECT_EQ (checks, 1);
    EXPECT_EQ (card.getRows()[1].value, "Checking...");
    gui::parkPointer();
    screenshot ("about-checking");

    // A disabled key is drawn faint and takes no click.
    const auto disabledFill = pixel (key, inKey);
    // The disabled fill must have at least 40 less red than the enabled fill.
    EXPECT_GT (enabledFill.getRed() - disabledFill.getRed(), 40) << enabledFill.toDisplayString (true) << " " << disabledFill.toDisplayString (true);
    gui::click (key);
    // The click on the disabled key must not start a second check.
    EXPECT_EQ (checks, 1);

    reply ("You have the latest version.");
    EXPECT_EQ (card.getRows()[1].value, "You have the latest version.");
    EXPECT_TRUE (key.isEnabled());
    screenshot ("about-reply");

    // After refresh(), the row shows the version from the new update instead of the last reply.
    update = { 2, "1.2.0" };
    card.refresh();
    EXPECT_EQ (card.getRows()[1].value, "Version 1.2.0 available");
    screenshot ("about-update");
}

TEST_P (AboutCardWindow, ManualAndWebKeysOpenAndTheCloseButtonAsksToClose)
{
    gui::TestWindow window (canvas, GetParam());
    ASSERT_TRUE (window.isReady());
    auto& card = open();

    gui::click (card.getManualKey());
    EXPECT_EQ (manuals, 1);
    gui::click (card.getWebKey());
    EXPECT_EQ (opened.calls.joinIntoString ("|"), "xdg-open|https://kestdsp.example");

    gui::hover (card.getWebKey(), card.getWebKey().getLocalBounds().getCentre().toFloat());
    screenshot ("about-hover");
    gui::parkPointer();

    gui::click (overlay->getCloseButton());
    EXPECT_EQ (closes, 1);
}

TEST_P (AboutCardWindow, NoKeyKeepsTheKeyboardEscapeClosesWhicheverWasClicked)
{
    gui::TestWindow window (canvas, GetParam());
    ASSERT_TRUE (window.isReady());
    auto& card = open();
    overlay->grabKeyboardFocus();

    // Each key clicked; the check key answered at once, so it is enabled again.
    for (auto* key : { &card.getCheckKey(), &card.getManualKey(), &card.getWebKey() })
    {
        SCOPED_TRACE (key->getButtonText());
        gui::click (*key);
        // The reply is taken out before it is called, so the manual and web rounds find it null
        // and do not answer again.
        if (reply != nullptr)
            std::exchange (reply, nullptr) ("Up to date.");
        // A snapshot of the counters, so that Return can be shown to change none of them.
        const auto before = std::make_tuple (checks, manuals, opened.calls.size());

        gui::pressKey (juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_TRUE (vamor::test::dispatchPendingMessages());
        EXPECT_EQ (std::make_tuple (checks, manuals, opened.calls.size()), before) << "Return clicked the key again";

        const int closed = closes;
        EXPECT_TRUE (gui::pressKey (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_EQ (closes, closed + 1);
    }
    // Each key acted exactly once, from its click alone.
    EXPECT_EQ (std::make_tuple (checks, manuals, opened.calls.size()), std::make_tuple (1, 1, 1));
}

TEST_P (AboutCardWindow, DrawsTheWarmColumnAndTheRules)
{
    gui::TestWindow window (canvas, GetParam());
    ASSERT_TRUE (window.isReady());
    auto& card = open();
    const auto shot = gui::capture (canvas);
    const auto at = [&] (float x, float y) { return gui::pixelAt (shot, gui::windowPixelOf (card, { x, y })); };

    // The left column is ember; the right one lets the glass through.
    const auto column = at (170.0f, 400.0f);
    EXPECT_GT (column.getRed(), column.getBlue() + 20);
    EXPECT_NE (column, at (700.0f, 400.0f));

    // The rule above the footer (y 324) is lighter than the glass below it.
    EXPECT_GT (at (700.0f, 324.5f).getBrightness(), at (700.0f, 328.5f).getBrightness());
}

INSTANTIATE_TEST_SUITE_P (Scales, AboutCardWindow, ::testing::Values (0.75f, 1.0f, 2.0f), gui::scaleName);
} // namespace
