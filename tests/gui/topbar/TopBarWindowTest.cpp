#include "kit/graphics/Palette.h"
#include "kit/topbar/TopBar.h"
#include "resources/PanelImages.h"
#include "tests/support/gui/GuiHarness.h"
#include "tests/support/gui/ScaledWindowTest.h"

#include <gtest/gtest.h>

// The top bar in a real window: keys and the name pill through the window's
// peer, tooltips by position, the copy key's "COPIED", and its drawing.
namespace
{
namespace gui = vamor::test::gui;
using vamor::test::pumpMessages;

juce::String utf8 (const char* s) { return juce::String::fromUTF8 (s); }

struct ProbedTopBar : kest::TopBar
{
    ProbedTopBar() : kest::TopBar ("VAMOR") {}
    using kest::TopBar::backgroundImage;
    using kest::TopBar::backgroundImageScale;
};

class TopBarWindow : public gui::ScaledWindowTest
{
protected:
    void SetUp() override
    {
        ScaledWindowTest::SetUp();
        bar.setSize (960, 40);
        bar.setLogos (loadSvgResource ("monogram-cream.svg"), loadSvgResource ("wordmark-cream.svg"));

        const auto record = [this] (const char* name) { return [this, name] { calls.add (name); }; };
        bar.onPrev = record ("prev");
        bar.onNext = record ("next");
        bar.onDefault = record ("default");
        bar.onSave = record ("save");
        bar.onSaveAs = record ("saveAs");
        bar.onUndo = record ("undo");
        bar.onRedo = record ("redo");
        bar.onCopy = record ("copy");
        bar.onMenu = record ("menu");
        bar.onPresets = record ("presets");
        bar.onBadge = record ("badge");
        bar.onSlot = [this] (int s) { calls.add ("slot" + juce::String (s)); };

        window = std::make_unique<gui::TestWindow> (bar, GetParam());
        ASSERT_TRUE (window->isReady());
    }

    void TearDown() override
    {
        window.reset();
        ScaledWindowTest::TearDown();
    }

    juce::Button& key (const juce::String& name)
    {
        for (auto* child : bar.getChildren())
            if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getName() == name)
                return *b;
        throw std::runtime_error ("no key");
    }

    void screenshot (const char* step)
    {
        gui::saveScreenshot (gui::capture (bar), "topbar", "topbar_" + percent() + "_" + step);
    }

    ProbedTopBar bar;
    juce::StringArray calls;
    std::unique_ptr<gui::TestWindow> window;
};
} // namespace

TEST_P (TopBarWindow, EachKeyCallsItsOwnCallback)
{
    struct Case
    {
        const char* key;
        const char* call;
    };
    const Case cases[] = {
        { "prev", "prev" }, { "next", "next" }, { "default", "default" }, { "SAVE", "save" },
        { "SAVE AS", "saveAs" }, { "undo", "undo" }, { "redo", "redo" }, { "A", "slot0" },
        { "B", "slot1" }, { "A > B", "copy" }, { "menu", "menu" },
    };

    for (const auto& c : cases)
    {
        calls.clear();
        gui::click (key (c.key));
        EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [this] { return ! calls.isEmpty(); })) << c.key;
        EXPECT_EQ (calls.joinIntoString (","), c.call) << c.key;

        // A clicked key keeps no keyboard: Return does not click it again.
        EXPECT_FALSE (key (c.key).hasKeyboardFocus (false)) << c.key;
        gui::pressKey (juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_TRUE (vamor::test::dispatchPendingMessages());
        EXPECT_EQ (calls.joinIntoString (","), c.call) << c.key << " then Return";
    }

    // The owner toggles the slot keys, never a click.
    EXPECT_TRUE (key ("A").getToggleState());
    EXPECT_FALSE (key ("B").getToggleState());

    // A disabled key does nothing.
    bar.setUndoRedo (false, true);
    calls.clear();
    gui::click (key ("undo"));
    gui::click (key ("redo"));
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [this] { return ! calls.isEmpty(); }));
    EXPECT_EQ (calls.joinIntoString (","), "redo");
}

TEST_P (TopBarWindow, KeysSitWhereTheyAreAimedAtWidth960)
{
    // Clicks at the table's positions land on A, B, copy and menu.
    for (const auto& [x, call] : { std::pair { 811.0f, "slot0" }, { 841.0f, "slot1" }, { 885.0f, "copy" }, { 933.0f, "menu" } })
    {
        calls.clear();
        gui::click (bar, { x, 19.0f });
        EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [this] { return ! calls.isEmpty(); })) << x;
        EXPECT_EQ (calls.joinIntoString (","), call) << x;
    }
}

TEST_P (TopBarWindow, ThePillOpensThePresetsOnAPlainClickOnly)
{
    gui::click (bar, { 250.0f, 19.0f });
    EXPECT_EQ (calls.joinIntoString (","), "presets");

    calls.clear();
    gui::drag (bar, { 250.0f, 19.0f }, { 300.0f, 20.0f }, 4);
    gui::click (bar, { 250.0f, 19.0f }, juce::ModifierKeys::rightButtonModifier);
    gui::click (bar, { 60.0f, 19.0f }); // the wordmark: not the pill
    EXPECT_TRUE (calls.isEmpty()) << calls.joinIntoString (",");

    // The badge lies inside the pill; a click on it is the badge's alone.
    bar.setBadge ("UPDATE");
    gui::click (bar, bar.badgeArea().getCentre());
    EXPECT_EQ (calls.joinIntoString (","), "badge");
}

TEST_P (TopBarWindow, TooltipsFollowThePointer)
{
    // The bar asks where the pointer is now, as the tooltip window does.
    const auto tipAt = [this] (juce::Point<float> at)
    {
        gui::hover (bar, at);
        return bar.getTooltip();
    };

    const auto presets = utf8 ("PRESETS \xc2\xb7 Click the name for the list; the arrows step through.");
    EXPECT_EQ (tipAt ({ 250.0f, 19.0f }), presets);
    EXPECT_EQ (tipAt ({ 60.0f, 19.0f }), "");
    EXPECT_EQ (tipAt ({ 140.0f, 19.0f }), "");  // just left of the pill
    EXPECT_EQ (tipAt ({ 144.0f, 19.0f }), presets);

    bar.setBadge ("UPDATE 1.2");
    EXPECT_EQ (tipAt (bar.badgeArea().getCentre()),
               utf8 ("UPDATE \xc2\xb7 A newer version is available: what is new, and the download link."));
    bar.setBadge ("NEW");
    EXPECT_EQ (tipAt (bar.badgeArea().getCentre()), presets); // only an update badge explains itself
    gui::parkPointer();

    EXPECT_EQ (key ("menu").getTooltip().upToFirstOccurrenceOf (" ", false, false), "MENU");
    EXPECT_EQ (key ("A > B").getTooltip(), utf8 ("COPY \xc2\xb7 Copy the current settings to the other slot."));
}

TEST_P (TopBarWindow, HoveringThePillLightsItsOutline)
{
    const auto outline = gui::windowPixelOf (bar, { 280.0f, 7.2f });
    const auto before = gui::pixelAt (gui::capture (bar), outline);

    gui::mouseMove (bar, { 280.0f, 19.0f });
    EXPECT_EQ (bar.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    const auto hovered = gui::pixelAt (gui::capture (bar), outline);
    EXPECT_GT (hovered.getBrightness(), before.getBrightness() + 0.05f);

    gui::mouseMove (bar, { 60.0f, 19.0f });
    EXPECT_EQ (bar.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    EXPECT_EQ (gui::pixelAt (gui::capture (bar), outline), before);
}

// The restore is a 900 ms juce::Timer. JUCE 7's timer thread takes the time
// since its last pass off a new timer's count, so by the wall clock the restore
// may come 300 ms early, more on a busy machine. On the timers' own clock it is
// exact: a timer started just before it with a shorter delay always fires first.
TEST_P (TopBarWindow, CopiedShowsForNineHundredMillisecondsThenTheCurrentLabel)
{
    auto& copy = key ("A > B");
    const auto at850 = std::make_shared<juce::String>();
    juce::Timer::callAfterDelay (850, [at850, safe = juce::Component::SafePointer<juce::Button> (&copy)]
    {
        if (safe != nullptr)
            *at850 = safe->getButtonText();
    });
    bar.showCopied();
    EXPECT_EQ (copy.getButtonText(), "COPIED");

    // A slot change meanwhile is stored, not shown, until the restore.
    bar.setSlot (1, utf8 ("B \xe2\x86\x92 A"));
    EXPECT_EQ (copy.getButtonText(), "COPIED");
    EXPECT_TRUE (key ("B").getToggleState());
    EXPECT_TRUE (vamor::test::dispatchPendingMessages());
    // A machine that held this thread up may let the timers' clock pass 850 ms
    // while those messages ran; the check at 850 ms then says it instead.
    if (at850->isEmpty())
        EXPECT_EQ (copy.getButtonText(), "COPIED") << "not restored at once";

    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&] { return copy.getButtonText() != "COPIED"; }));
    EXPECT_EQ (*at850, "COPIED") << "restored before 850 ms had passed on the timers' clock";
    EXPECT_EQ (copy.getButtonText(), utf8 ("B \xe2\x86\x92 A"));
}

TEST_P (TopBarWindow, ASecondCopyShowsCopiedForItsOwnFullTime)
{
    bar.onCopy = [this] { bar.showCopied(); };
    auto& copy = key ("A > B");
    const auto seen = std::make_shared<juce::String>();

    gui::click (copy);
    // Started between the clicks with the same delay, this fires after the
    // first click's restore and before the second's: timers of one delay fire
    // in the order they were started, and no message runs between the clicks.
    juce::Timer::callAfterDelay (900, [seen, safe = juce::Component::SafePointer<juce::Button> (&copy)]
    {
        if (safe != nullptr)
            *seen = safe->getButtonText();
    });
    gui::click (copy);
    EXPECT_EQ (copy.getButtonText(), "COPIED");

    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&] { return copy.getButtonText() != "COPIED"; }));
    EXPECT_EQ (*seen, "COPIED") << "the first click's restore cut the second's time short";
    EXPECT_EQ (copy.getButtonText(), utf8 ("A \xe2\x86\x92 B"));
}

TEST_P (TopBarWindow, ABarClosedWithARestorePendingIsNoHarm)
{
    auto owned = std::make_unique<kest::TopBar> ("VAMOR");
    owned->showCopied();
    owned.reset();

    bool later = false;
    juce::Timer::callAfterDelay (1000, [&later] { later = true; });
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&] { return later; }));
}

TEST_P (TopBarWindow, TheBackgroundIsMadeForTheWindowScale)
{
    gui::capture (bar);
    EXPECT_FLOAT_EQ (bar.backgroundImageScale(), GetParam());
    EXPECT_EQ (bar.backgroundImage().getWidth(), juce::roundToInt (960.0f * GetParam()));
}

TEST_P (TopBarWindow, DefaultAndSlotBWithBadgeLooks)
{
    bar.setPresetName ("Init", "FACTORY");
    screenshot ("default");
    const auto plain = gui::capture (bar);

    bar.setPresetName ("Drum Bus Slam", "FACTORY");
    bar.setSlot (1, utf8 ("B \xe2\x86\x92 A"));
    bar.setBadge ("UPDATE 1.2");
    bar.setUndoRedo (true, false);
    const auto marked = gui::capture (bar);
    screenshot ("slotB_badge");

    // B is a filled key now, A a plain one.
    const auto faceOf = [this] (const juce::Image& shot, const char* name)
    {
        return gui::pixelAt (shot, gui::windowPixelOf (key (name), { 3.0f, 3.0f }));
    };
    EXPECT_EQ (faceOf (plain, "A"), kest::palette::ember50);
    EXPECT_NE (faceOf (plain, "B"), kest::palette::ember50);
    EXPECT_EQ (faceOf (marked, "B"), kest::palette::ember50);
    EXPECT_NE (faceOf (marked, "A"), kest::palette::ember50);

    // The badge's pale gold text is drawn where the badge is placed.
    const auto paleGoldPixels = [this] (const juce::Image& shot)
    {
        const auto area = bar.badgeArea();
        const auto from = gui::windowPixelOf (bar, area.getTopLeft());
        const auto to = gui::windowPixelOf (bar, area.getBottomRight());
        int count = 0;
        for (int y = from.y; y < to.y; ++y)
            for (int x = from.x; x < to.x; ++x)
                if (const auto c = shot.getPixelAt (x, y); c.getRed() > 0xc0 && c.getGreen() > 0xa8 && c.getBlue() > 0x70)
                    ++count;
        return count;
    };
    EXPECT_GT (paleGoldPixels (marked), 10);
    EXPECT_EQ (paleGoldPixels (plain), 0);
}

INSTANTIATE_TEST_SUITE_P (Scales, TopBarWindow, ::testing::Values (0.75f, 1.0f, 2.0f), gui::scaleName);
