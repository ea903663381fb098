/*
 * Drives the preset browser through a real window at 1x and 2x, with clicks, keys, wheel events
 * and menus, and checks what it loads, selects, renames, deletes, hides and stars. Scene builds a
 * processor, the canvas and the glass overlay that owns the browser, and its replaced callbacks
 * record each load and close in public fields the tests read. SetUp empties the user preset
 * folder, the trash, the user preset cache and the favourite, recent and hidden lists, then writes
 * the twelve userPresets, so each test starts from the same list of factory and user presets.
 * Points are given in browser coordinates; the pixel checks map them to window pixels, so one
 * expectation holds at both scales.
 */
#include "core/VamorProcessor.h"
#include "core/presets/PresetStore.h"
#include "core/presets/Trash.h"
#include "core/presets/UserPresetCache.h"
#include "editor/PresetCallbacks.h"
#include "kit/glass/GlassOverlay.h"
#include "kit/graphics/AccentColour.h"
#include "kit/graphics/Palette.h"
#include "kit/look/MenuLook.h"
#include "kit/presets/PresetBrowser.h"
#include "tests/support/gui/GuiHarness.h"
#include "tests/support/gui/ScaledWindowTest.h"

#include <gtest/gtest.h>

// The preset browser as the editor shows it: in a glass overlay on the 960 x 340
// canvas, fed by a real processor's presets, driven through the window's peer.
namespace
{
namespace gui = vamor::test::gui;
using vamor::test::pumpMessages;
using Item = kest::PresetBrowser::Item;

// Stands in for the editor's canvas: a top bar over a dark panel with some
// detail for the glass to blur.
class Canvas : public juce::Component
{
public:
    // The same size as the editor's canvas; the overlay's scale in Scene is worked out against it.
    Canvas() { setSize (960, 340); }

    // Draws only fixed shapes and colours: a 40-unit top bar, a vertical gradient below it, and
    // eight columns of disc, mark and bar.
    void paint (juce::Graphics& g) override
    {
        g.fillAll (kest::palette::slate950);
        g.setColour (kest::palette::slate900);
        g.fillRect (0, 0, 960, 40);
        g.setGradientFill (juce::ColourGradient (kest::palette::slate700, 0, 40, kest::palette::slate900, 0, 340, false));
        g.fillRect (0, 40, 960, 300);
        for (int i = 0; i < 8; ++i)
        {
            // Centres run 70, 180, … 840 (i = 7 gives 70 + 770), so the last disc ends at 870,
            // inside the 960-wide canvas.
            const float x = 70.0f + 110.0f * (float) i;
            g.setColour (kest::palette::slate300);
            g.fillEllipse (x - 30.0f, 130.0f, 60.0f, 60.0f);
            g.setColour (kest::palette::brick);
            g.fillRect (x - 2.0f, 135.0f, 4.0f, 22.0f);
            g.setColour (kest::palette::gold.withAlpha (0.8f));
            g.fillRect (x - 30.0f, 250.0f, 60.0f, 6.0f);
        }
    }
};

// The editor's part: its menu look as the default look, the callbacks it adds,
// and the refresh on the Platform's change messages.
class Scene : private juce::ChangeListener
{
public:
    // prepare runs before the browser is built (it reads the current preset then).
    explicit Scene (const std::function<void (VamorProcessor&)>& prepare = {})
    {
        // Set before the browser and its popups are built so that they pick it up; the destructor
        // clears it only while it is still this look.
        juce::LookAndFeel::setDefaultLookAndFeel (&menuLook);
        if (prepare)
            prepare (processor);

        // Starts from the editor's own callbacks and replaces load, close and the keep-open pair,
        // so loads and closes can be counted while loading still goes to the platform.
        auto callbacks = corvane::ui::presetCallbacks (processor);
        callbacks.load = [this] (const Item& item)
        {
            // Records item.key(), which the tests expect as "U:" or "F:" plus the name, before the
            // load itself runs.
            loaded.add (item.key());
            if (item.isUser)
                processor.platform->loadUserPreset (item.name);
            else
                processor.platform->loadFactoryPresetByName (item.name);
        };
        // Only counts: the overlay stays, so a test can go on using the browser after an action
        // that would close it.
        callbacks.close = [this] { ++closes; };
        callbacks.getKeepOpen = [this] { return keepOpen; };
        callbacks.setKeepOpen = [this] (bool on) { keepOpen = on; };

        auto content = std::make_unique<kest::PresetBrowser> (std::move (callbacks));
        browser = content.get();
        // The browser is laid out on a 1560 x 560 card; the last lambda counts a close that the
        // overlay reports, just like the browser's own.
        overlay = std::make_unique<kest::GlassOverlay> (canvas, std::move (content), juce::Point<int> (1560, 560),
                                                        [this] { ++closes; });
        // The largest scale at which the 1560 x 560 card fits within 936 x 328, capped at
        // 0.8228571: 936 / 1560 = 0.6 and 328 / 560 ≈ 0.5857, so e ≈ 0.5857.
        const float e = juce::jmin (936.0f / 1560.0f, 328.0f / 560.0f, 0.8228571f);
        // Sized in its own units so that, once scaled by e, it covers the whole canvas: 960 /
        // 0.5857 ≈ 1639 and 340 / 0.5857 ≈ 580.
        overlay->setBounds (0, 0, juce::roundToInt (960.0f / e), juce::roundToInt (340.0f / e));
        overlay->setTransform (juce::AffineTransform::scale (e));
        canvas.addAndMakeVisible (*overlay);

        // Every platform change message refreshes the browser (changeListenerCallback), so its
        // list follows what the tests change on disk and in the platform.
        processor.platform->changes().addChangeListener (this);
    }

    ~Scene() override
    {
        // Unregistered before the overlay goes, since the callback dereferences browser, which the
        // overlay owns.
        processor.platform->changes().removeChangeListener (this);
        // A test may already have removed and reset the overlay, which leaves it null here.
        if (overlay != nullptr)
            canvas.removeChildComponent (overlay.get());
        overlay.reset();
        // menuLook dies with this Scene, so the default is cleared only while it still points at
        // menuLook; a look set by something else stays.
        if (&juce::LookAndFeel::getDefaultLookAndFeel() == &menuLook)
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // Browser coordinates of chip i and of visible row k (scroll 0).
    juce::Point<float> chip (const juce::String& name) const
    {
        // Chips stack 31 units apart from y = 108, and the added 14 aims near the chip's middle;
        // an unknown name gives index -1, so y = 91, above the first chip.
        return { 120.0f, 108.0f + 31.0f * (float) browser->getChips().indexOf (name) + 14.0f };
    }
    // Rows are 40 units apart from y = 140 and 38 high, and 19 is their middle; k is a
    // visibleItems index and the scroll turns it into a screen place: k = 3 at scroll 1 gives 140
    // + 80 + 19 = 239.
    juce::Point<float> row (int k, float x = 700.0f) const { return { x, 140.0f + 40.0f * (float) (k - browser->getScroll()) + 19.0f }; }
    // The star lies in the same row at x = 279, inside the 262 to 296 cell that the favourite test
    // scans.
    juce::Point<float> star (int k) const { return row (k, 279.0f); }

    int rowOf (const juce::String& key) const
    {
        // An index into the same list row() takes; -1 when the key is filtered out, hidden or
        // deleted, which the tests treat as the item's absence.
        const auto vis = browser->visibleItems();
        for (size_t i = 0; i < vis.size(); ++i)
            if (vis[i].key() == key)
                return (int) i;
        return -1;
    }

    juce::StringArray visibleNames() const
    {
        juce::StringArray names;
        for (const auto& item : browser->visibleItems())
            names.add (item.name);
        return names;
    }

    // Declared first, so it is destroyed after the overlay and browser that may still use it.
    kest::MenuLook menuLook;
    VamorProcessor processor;
    Canvas canvas;
    // Owns the browser; browser is a plain pointer into it and dangles once this is reset.
    std::unique_ptr<kest::GlassOverlay> overlay;
    kest::PresetBrowser* browser = nullptr;
    // These three are what the replaced callbacks write: each load's key, the number of closes,
    // and the flag the browser reads and sets.
    juce::StringArray loaded;
    int closes = 0;
    bool keepOpen = false;

private:
    // Calls browser without a check, so it relies on being unregistered before the overlay goes.
    void changeListenerCallback (juce::ChangeBroadcaster*) override { browser->refresh(); }
};

// One user preset as SetUp writes it; mode is stored as the "mode" value, while the other values
// are the same for every preset.
struct Preset
{
    const char* name;
    const char* category;
    const char* tags;
    const char* description;
    double mode;
};

// Names, categories and tags set here fix the lists the search, chip and row tests expect, mixed
// with the factory presets.
const Preset userPresets[] = {
    { "Kick Punch", "Drums", "drums, kick, punch", "Fast grab on the kick, the click stays on top.", 0 },
    { "Kick Soft", "Drums", "drums, kick, soft", "Gentle levelling for a live kick.", 1 },
    { "Snare Crack Live", "Drums", "drums, snare", "", 0 },
    { "Vox Lead", "Vocal", "vocal, lead", "Rides the lead vocal.", 0 },
    { "Vox Back", "Vocal", "vocal", "", 1 },
    { "Bass DI", "Bass", "bass", "Holds the DI steady.", 0 },
    { "Gtr Wall", "Guitar", "guitar, heavy", "", 0 },
    { "Pad Duck", "Keys / Synth", "synth, duck, sidechain", "Ducks the pad under the kick.", 0 },
    { "Bus Glue", "Mix Bus", "bus, glue", "", 0 },
    { "Master Safe", "Master", "master", "", 0 },
    { "Room Kick", "Drums", "room", "Room mic of the kick, gated.", 2 },
    { "Podcast Voice", "Podcast", "voice, speech", "", 0 },
};

class PresetBrowserWindowTest : public gui::ScaledWindowTest
{
protected:
    // Each test starts from the same disk state: no user presets, an empty trash and cache, empty
    // favourite, recent and hidden lists, and then the twelve presets written fresh.
    void SetUp() override
    {
        ScaledWindowTest::SetUp();
        // A fixed accent, which the screenshot test's brick-tinted selected-row check depends on.
        kest::setAccentColour (kest::palette::brick);
        corvane::userPresetsFolder().deleteRecursively();
        corvane::homeTrashFolder().deleteRecursively();
        corvane::UserPresetCache::shared().clear();
        for (const char* key : { "favourites", "recentPresets", "hiddenPresets" })
            corvane::writeListSetting (key, {});

        for (const auto& p : userPresets)
        {
            corvane::PresetRecord record;
            record.name = p.name;
            record.meta = { p.category, corvane::parsePresetTags (p.tags), p.description };
            record.values.set ("mode", p.mode);
            record.values.set ("amount", 3.5);
            record.values.set ("release", 0.12);
            record.values.set ("mix", 70.0);
            juce::String saved;
            // A fatal failure in SetUp skips the test body, so no scene is built over a partial
            // set of presets.
            ASSERT_EQ (corvane::writeUserPreset (record, true, saved), corvane::saveResult::saved);
        }
    }

    void TearDown() override
    {
        gui::parkPointer();
        ScaledWindowTest::TearDown();
    }

    // Returns pressKey's result; the tests check it only where the key must be handled.
    static bool press (int keyCode) { return gui::pressKey (juce::KeyPress (keyCode)); }

    // The trash holds the preset's file under files/ and its .trashinfo under info/, as the delete
    // test checks.
    static juce::File trashed (const juce::String& name) { return corvane::homeTrashFolder().getChildFile ("files/" + name + ".vamor"); }

    // The row menu of a row, opened with a right click; false when it did not show.
    static bool openRowMenu (Scene& s, int k)
    {
        gui::click (*s.browser, s.row (k), juce::ModifierKeys::rightButtonModifier);
        // A null from waitForMenu means no menu showed, which becomes false here.
        return gui::waitForMenu() != nullptr;
    }

    // How many pixels close to the colour the topmost row holding any of them has.
    static int topRowWidth (const juce::Image& shot, kest::PresetBrowser& b, juce::Rectangle<float> area, juce::Colour c)
    {
        // The area's corners in window pixels, so the scan covers the same area at 1x and at 2x.
        const auto a = gui::windowPixelOf (b, area.getTopLeft());
        const auto z = gui::windowPixelOf (b, area.getBottomRight());
        for (int y = a.y; y < z.y; ++y)
        {
            int n = 0;
            for (int x = a.x; x < z.x; ++x)
            {
                const auto p = gui::pixelAt (shot, { x, y });
                // The colour distance is the sum of the red, green and blue differences; under 60
                // counts as a match, a looser bound than showsColour's 40.
                if (std::abs (p.getRed() - c.getRed()) + std::abs (p.getGreen() - c.getGreen()) + std::abs (p.getBlue() - c.getBlue()) < 60)
                    ++n;
            }
            // The width of the first row from the top that holds any match: a pointed shape gives
            // a small count, a flat edge a wide one.
            if (n > 0)
                return n;
        }
        return 0;
    }

    static float brightest (const juce::Image& shot, kest::PresetBrowser& b, juce::Rectangle<float> area)
    {
        const auto a = gui::windowPixelOf (b, area.getTopLeft());
        const auto z = gui::windowPixelOf (b, area.getBottomRight());
        float result = 0.0f;
        for (int y = a.y; y < z.y; ++y)
            for (int x = a.x; x < z.x; ++x)
                result = juce::jmax (result, gui::pixelAt (shot, { x, y }).getBrightness());
        // 0 when the area covers no pixels.
        return result;
    }

    // Whether some pixel of the area (browser coordinates) is close to the colour.
    static bool showsColour (const juce::Image& shot, kest::PresetBrowser& b, juce::Rectangle<float> area, juce::Colour c)
    {
        const auto a = gui::windowPixelOf (b, area.getTopLeft());
        const auto z = gui::windowPixelOf (b, area.getBottomRight());
        for (int y = a.y; y < z.y; ++y)
            for (int x = a.x; x < z.x; ++x)
            {
                const auto p = gui::pixelAt (shot, { x, y });
                // Under 40 in summed channel differences counts as a match, and the first match
                // ends the scan.
                if (std::abs (p.getRed() - c.getRed()) + std::abs (p.getGreen() - c.getGreen()) + std::abs (p.getBlue() - c.getBlue()) < 40)
                    return true;
            }
        return false;
    }
};
} // namespace

TEST_P (PresetBrowserWindowTest, SearchChipArrowsAndReturnLoad)
{
    Scene s;
    gui::TestWindow window (s.canvas, scale());
    ASSERT_TRUE (window.isReady());

    gui::click (s.browser->getSearchBox());
    ASSERT_TRUE (s.browser->getSearchBox().hasKeyboardFocus (true));
    gui::typeText ("#drums kick");
    EXPECT_EQ (s.browser->getSearchBox().getText(), "#drums kick");
    // With no chip chosen, factory and user presets are listed together: Kick Tight is the only
    // one that the User chip later drops.
    EXPECT_EQ (s.visibleNames().joinIntoString ("|"), "Kick Tight|Kick Punch|Kick Soft|Room Kick");

    // While the search box has the focus it keeps the arrows.
    press (juce::KeyPress::downKey);
    // The search box took the key, so the selection stays on F:Init, where the browser opened.
    EXPECT_EQ (s.browser->getSelectionKey(), "F:Init");

    gui::click (*s.browser, s.chip ("User"));
    EXPECT_EQ (s.browser->getSelectedChip(), "User");
    EXPECT_EQ (s.visibleNames().joinIntoString ("|"), "Kick Punch|Kick Soft|Room Kick");

    // After the chip click the list takes the arrows: two steps down land on the second user row,
    // Kick Soft.
    EXPECT_TRUE (press (juce::KeyPress::downKey));
    EXPECT_TRUE (press (juce::KeyPress::downKey));
    EXPECT_EQ (s.browser->getSelectionKey(), "U:Kick Soft");
    // With keep-open off, moving the selection loads nothing.
    EXPECT_TRUE (s.loaded.isEmpty());
    EXPECT_TRUE (press (juce::KeyPress::returnKey));
    EXPECT_EQ (s.loaded.joinIntoString ("|"), "U:Kick Soft");
    // Return loads once and closes once.
    EXPECT_EQ (s.closes, 1);
    // The load reached the processor: its current preset is now the one chosen.
    EXPECT_EQ (s.processor.platform->currentName(), "Kick Soft");
}

TEST_P (PresetBrowserWindowTest, KeepOpenLoadsAsTheArrowsMove)
{
    Scene s;
    gui::TestWindow window (s.canvas, scale());
    ASSERT_TRUE (window.isReady());

    // KEEP OPEN is a key of the browser.
    auto* keepOpen = gui::buttonWithText (*s.browser, "KEEP OPEN");
    ASSERT_NE (keepOpen, nullptr);
    // The click goes through setKeepOpen, which the Scene stores in keepOpen.
    gui::click (*keepOpen);
    ASSERT_TRUE (s.keepOpen);

    gui::click (*s.browser, s.chip ("Drums"));
    press (juce::KeyPress::downKey);
    press (juce::KeyPress::downKey);
    // With keep-open on, each arrow step loads at once (here the first two Drums rows, both
    // factory presets), and nothing closes.
    EXPECT_EQ (s.loaded.joinIntoString ("|"), "F:Drum Bus Slam|F:Room Nuke");
    EXPECT_EQ (s.closes, 0);

    // A click loads and stays open; the double click closes.
    const int kick = s.rowOf ("U:Kick Punch");
    ASSERT_GE (kick, 0);
    // A double click loads the row and closes, even with keep-open on.
    gui::doubleClick (*s.browser, s.row (kick));
    EXPECT_EQ (s.loaded[s.loaded.size() - 1], "U:Kick Punch");
    EXPECT_EQ (s.closes, 1);
    // Pumps messages until the platform's current name follows, or the test deadline passes.
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&s] { return s.processor.platform->currentName() == "Kick Punch"; }));
}

TEST_P (PresetBrowserWindowTest, ReturnLoadsWhicheverKeyWasClickedLast)
{
    Scene s;
    gui::TestWindow window (s.canvas, scale());
    ASSERT_TRUE (window.isReady());
    // Finds a browser key by its label; the throw fails the test instead of handing back a null
    // reference.
    const auto key = [&s] (const char* text) -> juce::Button&
    {
        if (auto* b = gui::buttonWithText (*s.browser, text))
            return *b;
        throw std::runtime_error (text);
    };

    gui::click (*s.browser, s.chip ("User"));
    ASSERT_TRUE (press (juce::KeyPress::downKey));
    // Every Return below must load this same user preset, whichever key was touched before it.
    const auto selection = s.browser->getSelectionKey();
    ASSERT_TRUE (selection.startsWith ("U:"));

    // The toggles clicked (FACTORY and USER twice, back to both shown), the rest
    // pressed and released off, which clicks nothing.
    struct Case
    {
        const char* key;
        int clicks;
    };
    // KEEP OPEN and SAVE AS... are clicked once; KEEP OPEN stays on for the remaining cases, which
    // the checks after the loop confirm.
    const Case cases[] = { { "FACTORY", 2 }, { "USER", 2 }, { "KEEP OPEN", 1 }, { "SAVE AS...", 1 },
                           { "LOAD", 0 }, { "DELETE", 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        auto& k = key (c.key);
        for (int i = 0; i < c.clicks; ++i)
            gui::click (k);
        if (c.clicks == 0)
        {
            gui::drag (k, k.getLocalBounds().getCentre().toFloat(), { -30.0f, -30.0f });
        }
        // Pending messages run before the counts are read, so anything the click queued is already
        // counted.
        ASSERT_TRUE (vamor::test::dispatchPendingMessages());
        const bool keepOpen = s.keepOpen;
        const auto loads = s.loaded.size();
        const auto closes = s.closes;

        // Whatever key was touched last, Return acts on the list: it loads the selection and
        // closes once, keep-open or not.
        EXPECT_TRUE (press (juce::KeyPress::returnKey));
        ASSERT_TRUE (vamor::test::dispatchPendingMessages());
        EXPECT_EQ (s.loaded.size(), loads + 1);
        EXPECT_EQ (s.loaded[s.loaded.size() - 1], selection);
        EXPECT_EQ (s.closes, closes + 1);
        EXPECT_EQ (s.keepOpen, keepOpen) << "Return never switches KEEP OPEN";
        // No prompt was left open, although SAVE AS..., LOAD and DELETE were each touched.
        EXPECT_EQ (gui::topmostAlertWindow(), nullptr);
    }
    // The single click left KEEP OPEN on, and the toggles that were clicked twice are selected
    // again.
    EXPECT_TRUE (s.keepOpen);
    EXPECT_TRUE (static_cast<kest::GlassButton&> (key ("FACTORY")).selected);
    EXPECT_TRUE (static_cast<kest::GlassButton&> (key ("USER")).selected);
}

TEST_P (PresetBrowserWindowTest, RenameFromTheRowMenuFollowsTheSelection)
{
    Scene s;
    gui::TestWindow window (s.canvas, scale());
    ASSERT_TRUE (window.isReady());

    gui::click (*s.browser, s.chip ("User"));
    const int k = s.rowOf ("U:Kick Soft");
    ASSERT_TRUE (openRowMenu (s, k));
    EXPECT_EQ (s.browser->getSelectionKey(), "U:Kick Soft") << "the right click selects the row";
    // Opens the rename prompt, and its "name" field takes the typed text.
    ASSERT_TRUE (gui::pickMenuItem ("Rename..."));

    auto* alert = gui::waitForAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Rename preset");
    gui::typeText ("Kick Big");
    EXPECT_EQ (alert->getTextEditorContents ("name"), "Kick Big");
    // Here Return confirms the prompt, unlike the delete prompt, where the focused key is Cancel.
    EXPECT_TRUE (press (juce::KeyPress::returnKey));

    EXPECT_TRUE (gui::waitForNoAlert());
    // Renamed on disk, not copied: no file is left under the old name.
    EXPECT_TRUE (corvane::userPresetFile ("Kick Big").existsAsFile());
    EXPECT_FALSE (corvane::userPresetFile ("Kick Soft").exists());
    EXPECT_EQ (s.browser->getSelectionKey(), "U:Kick Big");
    EXPECT_GE (s.rowOf ("U:Kick Big"), 0);

    // The keyboard is the list's again as the prompt goes: the arrows move at once.
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&s] { return s.browser->hasKeyboardFocus (true); }));
    EXPECT_TRUE (press (juce::KeyPress::upKey));
    EXPECT_NE (s.browser->getSelectionKey(), "U:Kick Big");
}

TEST_P (PresetBrowserWindowTest, DeleteOnlyThroughItsKeyAndIntoTheTrash)
{
    Scene s;
    gui::TestWindow window (s.canvas, scale());
    ASSERT_TRUE (window.isReady());

    gui::click (*s.browser, s.chip ("User"));
    ASSERT_TRUE (openRowMenu (s, s.rowOf ("U:Bass DI")));
    ASSERT_TRUE (gui::pickMenuItem ("Delete..."));
    auto* alert = gui::waitForAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Delete preset");

    // Return does not confirm: the focused key is Cancel.
    press (juce::KeyPress::returnKey);
    EXPECT_TRUE (gui::waitForNoAlert());
    EXPECT_TRUE (corvane::userPresetFile ("Bass DI").existsAsFile());
    // Nothing went to the trash either.
    EXPECT_FALSE (trashed ("Bass DI").exists());

    ASSERT_TRUE (openRowMenu (s, s.rowOf ("U:Bass DI")));
    ASSERT_TRUE (gui::pickMenuItem ("Delete..."));
    alert = gui::waitForAlert();
    ASSERT_NE (alert, nullptr);

    auto* deleteButton = gui::buttonWithText (*alert, "Delete");
    ASSERT_NE (deleteButton, nullptr);
    // Only the prompt's Delete key deletes the preset.
    gui::click (*deleteButton);

    EXPECT_TRUE (gui::waitForNoAlert());
    EXPECT_FALSE (corvane::userPresetFile ("Bass DI").exists());
    EXPECT_TRUE (trashed ("Bass DI").existsAsFile());
    // The trash keeps a .trashinfo record for the file under info/.
    EXPECT_TRUE (corvane::homeTrashFolder().getChildFile ("info/Bass DI.vamor.trashinfo").existsAsFile());
    // The row is gone from the list too.
    EXPECT_LT (s.rowOf ("U:Bass DI"), 0);
}

TEST_P (PresetBrowserWindowTest, HideAFactoryPresetAndStarAFavourite)
{
    Scene s;
    gui::TestWindow window (s.canvas, scale());
    ASSERT_TRUE (window.isReady());

    const int room = s.rowOf ("F:Room Nuke");
    ASSERT_TRUE (openRowMenu (s, room));
    ASSERT_TRUE (gui::pickMenuItem ("Hide"));
    // Hiding is written to the hidden list setting; messages are pumped until it shows there.
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [] { return corvane::readHiddenPresets().contains ("Room Nuke"); }));
    EXPECT_LT (s.rowOf ("F:Room Nuke"), 0);

    const int vocal = s.rowOf ("F:Vocal Limit");
    // The star cell of that row: x from 262 to 296, over the row's 38-unit height.
    const juce::Rectangle<float> starCell (262.0f, 140.0f + 40.0f * (float) (vocal - s.browser->getScroll()), 34.0f, 38.0f);
    // Before the click no gold shows in the cell: the star is not filled.
    EXPECT_FALSE (showsColour (gui::capture (*s.browser), *s.browser, starCell, kest::palette::gold));

    gui::click (*s.browser, s.star (vocal));
    // Favourites are stored as keys, with the F: prefix for a factory preset.
    EXPECT_EQ (corvane::readFavourites().joinIntoString ("|"), "F:Vocal Limit");
    EXPECT_TRUE (s.loaded.isEmpty()) << "a star click loads nothing";
    EXPECT_EQ (s.closes, 0);
    // The star click leaves the selection where it was.
    EXPECT_NE (s.browser->getSelectionKey(), "F:Vocal Limit");

    // A filled star in gold (the embedded fonts have none): gold in the middle,
    // a point at the top, and a hollow star beside it.
    const auto shot = gui::capture (*s.browser);
    EXPECT_TRUE (showsColour (shot, *s.browser, starCell.withSizeKeepingCentre (3.0f, 3.0f), kest::palette::gold));
    const int top = topRowWidth (shot, *s.browser, starCell, kest::palette::gold);
    EXPECT_TRUE (top > 0 && top <= 2) << top << " pixels wide at the top: a star has a point there, a missing-glyph box a flat edge";
    // The row above (vocal - 1) is no favourite: the middle of its star must not show ember400,
    // yet something bright must be drawn in the cell.
    const juce::Rectangle<float> hollow (262.0f, 140.0f + 40.0f * (float) (vocal - 1 - s.browser->getScroll()), 34.0f, 38.0f);
    EXPECT_FALSE (showsColour (shot, *s.browser, hollow.withSizeKeepingCentre (2.0f, 2.0f), kest::palette::ember400));
    EXPECT_GT (brightest (shot, *s.browser, hollow), 0.4f) << "the hollow star is drawn";
}

TEST_P (PresetBrowserWindowTest, ClickLoadsAndClosesWheelScrolls)
{
    Scene s;
    gui::TestWindow window (s.canvas, scale());
    ASSERT_TRUE (window.isReady());

    // The 2-pixel gap between rows and the space right of the rows hit nothing.
    gui::click (*s.browser, { 700.0f, 140.0f + 38.0f + 1.0f });
    // x = 1530 lies right of the rows, on the 1560-wide card.
    gui::click (*s.browser, { 1560.0f - 30.0f, s.row (1).y });
    EXPECT_TRUE (s.loaded.isEmpty());
    EXPECT_EQ (s.closes, 0);

    // Row 1 at scroll 0 is Drum Bus Slam, a factory preset.
    gui::click (*s.browser, s.row (1));
    EXPECT_EQ (s.loaded.joinIntoString ("|"), "F:Drum Bus Slam");
    EXPECT_EQ (s.browser->getSelectionKey(), "F:Drum Bus Slam");
    EXPECT_EQ (s.closes, 1) << "without keep-open a click closes the list";

    // One row per wheel event, whatever its size; a sideways one scrolls up.
    gui::wheel (*s.browser, s.row (2), -0.8f);
    gui::wheel (*s.browser, s.row (2), -0.05f);
    EXPECT_EQ (s.browser->getScroll(), 2);
    gui::wheel (*s.browser, s.row (2), 0.0f, 0.5f);
    EXPECT_EQ (s.browser->getScroll(), 1);
}

TEST_P (PresetBrowserWindowTest, OpenPromptGoesWithTheBrowser)
{
    Scene s;
    gui::TestWindow window (s.canvas, scale());
    ASSERT_TRUE (window.isReady());

    gui::click (*s.browser, s.chip ("User"));
    ASSERT_TRUE (openRowMenu (s, 0));
    ASSERT_TRUE (gui::pickMenuItem ("Rename..."));
    ASSERT_NE (gui::waitForAlert(), nullptr);

    // The browser goes while its rename prompt is still open.
    s.canvas.removeChildComponent (s.overlay.get());
    s.overlay.reset();
    // The prompt, and any modal with it, goes with the browser.
    EXPECT_EQ (gui::topmostAlertWindow(), nullptr);
    EXPECT_EQ (gui::topmostModal(), nullptr);
    // Pumps for 300 ms with a condition that is never met, so any late callback from the prompt
    // runs now.
    pumpMessages (300, [] { return false; });
    // The file still exists, so the dismissed prompt renamed nothing.
    EXPECT_TRUE (corvane::userPresetFile ("Bass DI").existsAsFile());
}

TEST_P (PresetBrowserWindowTest, Screenshots)
{
    // A tagged user preset is the current one, so the browser opens on it.
    Scene s ([] (VamorProcessor& processor)
    {
        // An ASSERT in the lambda returns only from the lambda; the Scene is built anyway.
        ASSERT_TRUE (processor.platform->loadUserPreset ("Kick Punch"));
        corvane::writeFavourites ({ "U:Kick Punch", "F:Drum Bus Slam", "F:Vocal Limit" });
        corvane::rememberRecentPreset (false, "Vocal Limit");
    });
    gui::TestWindow window (s.canvas, scale());
    ASSERT_TRUE (window.isReady());
    EXPECT_EQ (s.browser->getSelectionKey(), "U:Kick Punch");
    // The browser opens with the selection two rows below the top, so the scroll equals its index
    // minus 2.
    EXPECT_EQ (s.browser->getScroll(), s.rowOf ("U:Kick Punch") - 2) << "the selection opens as the third row";

    const auto shot = gui::capture (s.canvas);
    // One shot per scale, named by percent().
    gui::saveScreenshot (shot, "", "preset-browser-" + percent());

    // The selected row is filled with the accent colour over the dark card.
    const auto selected = s.browser->getLocalBounds().toFloat().withY (140.0f + 40.0f * 2.0f).withHeight (38.0f)
                              .withX (1300.0f).withWidth (200.0f);
    EXPECT_TRUE (showsColour (shot, *s.browser, selected.reduced (0.0f, 4.0f), kest::palette::ember950.interpolatedWith (kest::palette::brick, 0.3f)))
        << "no accent fill where the selected row is";

    // The search and row-menu shots are taken at 2x only.
    if (scale() != 2.0f)
        return;

    gui::click (s.browser->getSearchBox());
    gui::typeText ("#drums kick");
    gui::saveScreenshot (gui::capture (s.canvas), "", "preset-browser-search-200");

    gui::click (*s.browser, s.chip ("User"));
    s.browser->getSearchBox().clear();
    gui::mouseMove (*s.browser, s.row (3));
    ASSERT_TRUE (openRowMenu (s, s.rowOf ("U:Kick Punch")));
    auto* menu = gui::topmostMenuWindow();
    // Hovers Rename... so the shot shows the highlighted item.
    if (auto* item = gui::findMenuItem (*menu, "Rename..."))
        gui::hover (*item, item->getLocalBounds().getCentre().toFloat());
    gui::saveScreenshot (gui::capture ({ &s.canvas, menu }), "", "preset-browser-rowmenu-200");
    EXPECT_NE (gui::findMenuItem (*menu, "Rename..."), nullptr);
    // Kick Punch is a favourite (set in prepare), so its menu offers to remove it.
    EXPECT_NE (gui::findMenuItem (*menu, "Remove from favourites"), nullptr);
    // Escape closes the menu before the Scene is destroyed.
    gui::pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
}

// Every test runs twice, at 1x and at 2x, each named by scaleName.
INSTANTIATE_TEST_SUITE_P (Scales, PresetBrowserWindowTest, ::testing::Values (1.0f, 2.0f), gui::scaleName);
