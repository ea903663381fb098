#include "tests/gui/editor/EditorTestSupport.h"

#include "core/presets/FactoryPresets.h"
#include "core/settings/SharedSettings.h"
#include "editor/UserManual.h"
#include "kit/dialogs/Dialogs.h"
#include "kit/online/UpdateChecker.h"
#include "tests/support/http/LoopbackHttpServer.h"
#include "tests/support/signing/UpdateSigning.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The editor's overlays in a real window: the preset browser, the about card and
// the quick start open over the canvas, close one turn of the message loop after
// their close button, Escape or a click outside, and hand the keys back to the
// editor; the update check behind the about card and the top bar's badge; the
// quick start at the first open.
namespace
{
using namespace vamor::test::editor;
using vamor::test::pumpMessages;
using Server = vamor::test::LoopbackHttpServer;
namespace keys = kest::settings::keys;

constexpr int deadlineMs = vamor::test::conditionDeadlineMs;
const juce::String closedPort = "http://127.0.0.1:9/updates/vamor.json";

enum class Kind
{
    none,
    browser,
    about,
    quickStart
};

Kind kindOf (const VamorEditor& editor)
{
    const auto* overlay = editor.getOverlay();
    const int shown = (editor.getOpenBrowser() != nullptr) + (editor.getOpenAbout() != nullptr)
                    + (editor.getOpenQuickStart() != nullptr);
    EXPECT_LE (shown, 1);
    EXPECT_EQ (overlay != nullptr, shown == 1);
    if (overlay != nullptr)
    {
        EXPECT_EQ (overlay->getContent(), editor.getOpenBrowser() != nullptr ? (juce::Component*) editor.getOpenBrowser()
                                        : editor.getOpenAbout() != nullptr ? (juce::Component*) editor.getOpenAbout()
                                                                           : (juce::Component*) editor.getOpenQuickStart());
    }

    return editor.getOpenBrowser() != nullptr ? Kind::browser
         : editor.getOpenAbout() != nullptr ? Kind::about
         : editor.getOpenQuickStart() != nullptr ? Kind::quickStart
                                                 : Kind::none;
}

const char* nameOf (Kind kind)
{
    switch (kind)
    {
        case Kind::browser: return "browser";
        case Kind::about: return "about";
        case Kind::quickStart: return "quickstart";
        case Kind::none: break;
    }
    return "none";
}

void show (VamorEditor& editor, Kind kind, bool on = true)
{
    if (kind == Kind::browser)
        editor.showPresetBrowser (on);
    else if (kind == Kind::about)
        editor.showAbout (on);
    else if (kind == Kind::quickStart)
        editor.showQuickStart (on);
}

int moduleWindowsOnDesktop()
{
    return juce::Desktop::getInstance().getNumComponents();
}

class EditorOverlays : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gui::clearXErrors();
        Server::clearProxyEnvironment();
        // The quick start of a first open is a test of its own.
        kest::settings::write (keys::quickStartSeen, true);
        kest::settings::write (keys::quickStartAtStartup, false);
        kest::settings::write (keys::presetKeepOpen, false);
    }

    void TearDown() override
    {
        if (editor != nullptr)
            kest::dismissDialogs (&editor->getView());
        gui::waitForNoAlert (deadlineMs);
        window.reset();
        editor.reset();
        kest::settings::write (keys::updateUrl, closedPort);
        gui::parkPointer();
        expectNoXErrors();
    }

    void open (float scale = 1.0f)
    {
        processor.platform->setUiScale (scale);
        editor = openEditor (processor);
        window = std::make_unique<gui::TestWindow> (*editor);
        ASSERT_TRUE (window->isReady());
        ASSERT_TRUE (dispatchPending());
    }

    void screenshot (const juce::String& name)
    {
        gui::saveScreenshot (gui::capture (*editor), "overlays", name + "-" + percentOf (editor->getUiScale()));
    }

    // One undo step on "amount", as a knob gesture makes it.
    void moveAmount (float plain)
    {
        auto* amount = processor.parameters.getParameter ("amount");
        processor.platform->beginUndoStep();
        amount->beginChangeGesture();
        amount->setValueNotifyingHost (amount->convertTo0to1 (plain));
        amount->endChangeGesture();
        processor.platform->beginUndoStep();
    }

    VamorProcessor processor;
    std::unique_ptr<VamorEditor> editor;
    std::unique_ptr<gui::TestWindow> window;
};

class EditorOverlaysAtScale : public EditorOverlays,
                              public ::testing::WithParamInterface<float>
{
};
} // namespace

TEST_P (EditorOverlaysAtScale, EachOverlayCoversTheCanvasAndClosesOneTurnLater)
{
    open (GetParam());
    const auto scale = editor->getUiScale();

    struct Expected
    {
        Kind kind;
        juce::Point<int> size;
        float e;
        float cardHeight; // on the canvas
    };
    const Expected expected[] = {
        { Kind::browser, { 1639, 580 }, 0.5857143f, 328.0f },
        { Kind::about, { 1229, 435 }, 0.7809524f, 328.0f },
        { Kind::quickStart, { 1376, 487 }, 0.6978723f, 328.0f },
    };
    enum class Close
    {
        button,
        escape,
        outside
    };

    for (const auto& x : expected)
    {
        for (const auto how : { Close::button, Close::escape, Close::outside })
        {
            SCOPED_TRACE (juce::String (nameOf (x.kind)) + " closed by " + juce::String ((int) how));
            show (*editor, x.kind);
            ASSERT_EQ (kindOf (*editor), x.kind);
            auto* overlay = editor->getOverlay();
            EXPECT_EQ (overlay->getParentComponent(), &editor->getView());
            EXPECT_EQ (overlay->getBounds(), juce::Rectangle<int> ({ 0, 0 }, x.size));
            EXPECT_NEAR (overlay->getTransform().mat00, x.e, 1.0e-6f);
            // The card fills 328 canvas pixels of height, scaled with the window.
            const auto cardOnScreen = overlay->localAreaToGlobal (overlay->getCardBounds());
            EXPECT_NEAR ((float) cardOnScreen.getHeight(), x.cardHeight * scale, 2.0f);
            ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&] { return overlay->hasKeyboardFocus (true); }));

            if (how == Close::button)
                screenshot ("editor-" + juce::String (nameOf (x.kind)));

            if (how == Close::button)
                gui::click (overlay->getCloseButton());
            else if (how == Close::escape)
                EXPECT_TRUE (gui::pressKey (juce::KeyPress (juce::KeyPress::escapeKey)));
            else
                gui::click (*overlay, { 6.0f, (float) overlay->getHeight() - 6.0f });

            // Not while the overlay's own callback runs: on the next turn.
            EXPECT_EQ (editor->getOverlay(), overlay);
            ASSERT_TRUE (dispatchPending());
            EXPECT_EQ (kindOf (*editor), Kind::none);
            EXPECT_TRUE (editor->hasKeyboardFocus (false));
        }
    }

    // The keys are the editor's again: Ctrl+Z undoes at once.
    moveAmount (7.0f);
    show (*editor, Kind::about);
    EXPECT_TRUE (gui::pressKey (juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_TRUE (dispatchPending());
    EXPECT_TRUE (gui::pressKey (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&] { return plainValue (processor, "amount") != 7.0f; }));
}

TEST_P (EditorOverlaysAtScale, TheBrowsersRowMenuIsScaledWithTheWindow)
{
    open (GetParam());
    editor->showPresetBrowser (true);
    auto* browser = editor->getOpenBrowser();
    ASSERT_NE (browser, nullptr);
    gui::click (*browser, rowPoint (*browser, 1), juce::ModifierKeys::rightButtonModifier);
    auto* menu = gui::waitForMenu();
    ASSERT_NE (menu, nullptr);
    EXPECT_FLOAT_EQ (menu->getDesktopScaleFactor(), editor->getUiScale());
    gui::saveScreenshot (gui::capture ({ editor.get(), menu }), "overlays",
                         "editor-browser-rowmenu-" + percentOf (editor->getUiScale()));
    gui::pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (gui::waitForNoMenu());
}

INSTANTIATE_TEST_SUITE_P (Scales, EditorOverlaysAtScale, ::testing::Values (0.75f, 1.0f, 2.0f), scaleName);

TEST_F (EditorOverlays, OneOverlayAtATime)
{
    open();
    const Kind kinds[] = { Kind::none, Kind::browser, Kind::about, Kind::quickStart };
    const Kind opened[] = { Kind::browser, Kind::about, Kind::quickStart };

    for (const auto from : kinds)
    {
        for (const auto event : opened)
        {
            for (const bool on : { true, false })
            {
                SCOPED_TRACE (juce::String (nameOf (from)) + " + " + nameOf (event) + (on ? " true" : " false"));
                editor->showPresetBrowser (false);
                editor->showAbout (false);
                editor->showQuickStart (false);
                show (*editor, from);
                ASSERT_EQ (kindOf (*editor), from);
                const auto* overlayBefore = editor->getOverlay();

                show (*editor, event, on);

                // true opens that kind (the same one stays as it is); false closes only that kind.
                const auto expected = on ? event : (from == event ? Kind::none : from);
                EXPECT_EQ (kindOf (*editor), expected);
                if (from == event && on)
                {
                    EXPECT_EQ (editor->getOverlay(), overlayBefore);
                }
            }
        }
    }

    // The preset name is a toggle.
    editor->showAbout (false);
    editor->getTopBar().onPresets();
    EXPECT_EQ (kindOf (*editor), Kind::browser);
    editor->getTopBar().onPresets();
    EXPECT_EQ (kindOf (*editor), Kind::none);

    // A real click on the name pill opens the browser; the panel's logo the quick start.
    gui::click (editor->getTopBar(), kest::TopBar::nameArea().getCentre());
    EXPECT_EQ (kindOf (*editor), Kind::browser);
    editor->showPresetBrowser (false);
    ASSERT_NE (editor->getPanel().onLogoClick, nullptr);
    editor->getPanel().onLogoClick();
    EXPECT_EQ (kindOf (*editor), Kind::quickStart);

    // An overlay open when the window closes goes with it.
    const auto windows = moduleWindowsOnDesktop();
    window.reset();
    editor.reset();
    EXPECT_EQ (moduleWindowsOnDesktop(), windows - 1);
}

TEST_F (EditorOverlays, BrowseAllOpensTheBrowserOnTheNextTurn)
{
    open();
    editor->showQuickStart (true);
    auto* panel = editor->getOpenQuickStart();
    ASSERT_NE (panel, nullptr);
    gui::click (panel->getBrowseAllButton());
    EXPECT_EQ (kindOf (*editor), Kind::quickStart);
    ASSERT_TRUE (dispatchPending());
    ASSERT_TRUE (dispatchPending());
    EXPECT_EQ (kindOf (*editor), Kind::browser);
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&] { return editor->getOpenBrowser() != nullptr && editor->getOpenBrowser()->hasKeyboardFocus (true); }));
}

TEST_F (EditorOverlays, TheQuickStartSelectsTheCurrentPresetAndStartsATile)
{
    open();
    const auto& tiles = corvane::quickStartTiles();
    ASSERT_GE (tiles.size(), 3u);
    auto& platform = *processor.platform;

    platform.loadFactoryPresetByName (tiles[2].presetName);
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&] { return platform.currentName() == tiles[2].presetName; }));
    editor->showQuickStart (true);
    ASSERT_NE (editor->getOpenQuickStart(), nullptr);
    EXPECT_EQ (editor->getOpenQuickStart()->getSelected(), 2);
    editor->showQuickStart (false);

    // A user preset named like no tile: the first tile. Named like one: that tile, whatever its bank.
    platform.setCurrent ({ "My Vocal", corvane::PresetBank::user, 0 });
    editor->showQuickStart (true);
    EXPECT_EQ (editor->getOpenQuickStart()->getSelected(), 0);
    editor->showQuickStart (false);
    platform.setCurrent ({ tiles[1].presetName, corvane::PresetBank::user, 0 });
    editor->showQuickStart (true);
    EXPECT_EQ (editor->getOpenQuickStart()->getSelected(), 1);

    // The tiles carry their factory preset's summary.
    screenshot ("editor-quickstart-selected");

    // A double click starts a tile: its factory preset loads and the quick start closes.
    auto* panel = editor->getOpenQuickStart();
    gui::doubleClick (*panel, corvane::ui::QuickStartPanel::tileBounds (0).toFloat().getCentre());
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&] { return platform.currentName() == tiles[0].presetName
                                                  && platform.currentBank() == corvane::PresetBank::factory; }));
    ASSERT_TRUE (dispatchPending());
    EXPECT_EQ (kindOf (*editor), Kind::none);
    EXPECT_TRUE (editor->hasKeyboardFocus (false));
}

TEST_F (EditorOverlays, TheBrowserLoadsAndKeepOpenIsASetting)
{
    open();
    editor->showPresetBrowser (true);
    auto* browser = editor->getOpenBrowser();
    ASSERT_NE (browser, nullptr);
    // Without KEEP OPEN a click on a row loads its preset and the browser closes.
    gui::click (browser->getSearchBox());
    gui::typeText ("room nuke");
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&] { return browser->visibleItems().size() == 1; }));
    gui::click (*browser, rowPoint (*browser, 0));
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&] { return processor.platform->currentName() == "Room Nuke"; }));
    ASSERT_TRUE (dispatchPending());
    EXPECT_EQ (kindOf (*editor), Kind::none);
    EXPECT_TRUE (editor->hasKeyboardFocus (false));

    // KEEP OPEN is written to the settings file and outlives the window.
    editor->showPresetBrowser (true);
    browser = editor->getOpenBrowser();
    gui::click (*gui::buttonWithText (*browser, "KEEP OPEN"));
    EXPECT_TRUE (kest::settings::readBool (keys::presetKeepOpen, false));
    window.reset();
    editor.reset();

    open();
    editor->showPresetBrowser (true);
    browser = editor->getOpenBrowser();
    EXPECT_TRUE (static_cast<kest::GlassButton*> (gui::buttonWithText (*browser, "KEEP OPEN"))->selected);
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&] { return browser->hasKeyboardFocus (true); }));
    // With KEEP OPEN the arrow keys load as they go and the browser stays.
    const auto before = processor.platform->currentName();
    EXPECT_TRUE (gui::pressKey (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&] { return processor.platform->currentName() != before; }));
    ASSERT_TRUE (dispatchPending());
    EXPECT_EQ (kindOf (*editor), Kind::browser);

    // Return loads and closes whatever the setting.
    EXPECT_TRUE (gui::pressKey (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (dispatchPending());
    EXPECT_EQ (kindOf (*editor), Kind::none);
}

TEST_F (EditorOverlays, MessagesAndAlertsGoWithTheWindow)
{
    open();
    editor->showMessage ("The preset could not be saved.");
    auto* alert = gui::waitForAlert (deadlineMs);
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "VAMOR");
    EXPECT_TRUE (gui::alertText (*alert).contains ("The preset could not be saved.")) << gui::alertText (*alert);
    EXPECT_EQ (kest::openDialogs (&editor->getView()).size(), 1);
    gui::saveScreenshot (gui::capture ({ editor.get(), alert }), "overlays", "editor-message-100");
    EXPECT_TRUE (gui::pressKey (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (gui::waitForNoAlert (deadlineMs));

    // Closed with the window, together with its look.
    editor->showMessage ("x");
    kest::online::UpdateInfo info;
    info.latest = "1.2.0";
    kest::showUpdateAlert (&editor->getView(), &editor->getMenuLook(), info);
    ASSERT_EQ (kest::openDialogs (&editor->getView()).size(), 2);
    window.reset();
    editor.reset();
    EXPECT_TRUE (gui::waitForNoAlert (deadlineMs));
}

TEST_F (EditorOverlays, TheFirstOpenShowsTheQuickStartOnce)
{
    kest::settings::remove (keys::quickStartSeen);
    kest::settings::write (keys::quickStartAtStartup, true);
    kest::settings::write (keys::quickStartShownOnce, true);

    open();
    EXPECT_EQ (kindOf (*editor), Kind::quickStart);
    EXPECT_TRUE (kest::settings::readBool (keys::quickStartSeen, false));
    EXPECT_FALSE (kest::settings::readBool (keys::quickStartAtStartup, true));
    EXPECT_FALSE (kest::settings::contains (keys::quickStartShownOnce));
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&] { return editor->getOpenQuickStart()->hasKeyboardFocus (true); }));
    screenshot ("editor-first-open");

    // Arrow keys work at once; Return starts the tile.
    EXPECT_TRUE (gui::pressKey (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_EQ (editor->getOpenQuickStart()->getSelected(), 1);

    // The second open shows nothing; with "Show at start-up" on it shows again.
    window.reset();
    editor.reset();
    open();
    EXPECT_EQ (kindOf (*editor), Kind::none);
    window.reset();
    editor.reset();

    kest::settings::write (keys::quickStartAtStartup, true);
    open();
    EXPECT_EQ (kindOf (*editor), Kind::quickStart);
    auto& toggle = editor->getOpenQuickStart()->getShowAtStartupToggle();
    EXPECT_TRUE (toggle.getToggleState());
    gui::click (toggle, { 12.0f, 13.0f });
    EXPECT_FALSE (kest::settings::readBool (keys::quickStartAtStartup, true));
    window.reset();
    editor.reset();

    // An overlay opened before the posted call runs keeps its place.
    kest::settings::write (keys::quickStartAtStartup, true);
    editor = openEditor (processor);
    editor->showAbout (true);
    window = std::make_unique<gui::TestWindow> (*editor);
    ASSERT_TRUE (dispatchPending());
    EXPECT_EQ (kindOf (*editor), Kind::about);

    // A window closed before the call runs: nothing happens.
    window.reset();
    editor.reset();
    editor = openEditor (processor);
    editor.reset();
    ASSERT_TRUE (dispatchPending());
}

//==============================================================================
namespace
{
// The update checks behind the about card and the badge, against the loopback
// server, checked with a test key given to the process-wide checker.
class EditorUpdates : public EditorOverlays
{
protected:
    void SetUp() override
    {
        EditorOverlays::SetUp();
        auto& checker = kest::online::UpdateChecker::instance();
        previousKey = checker.publicKey;
        checker.publicKey = vamor::test::rsaKey().publicKey();
        kest::settings::write (keys::updateUrl, server.url ("/updates/vamor.json"));
        serve ("1.0.0");
        // Start from a checker that knows of no update.
        checker.run (true);
        ASSERT_FALSE (checker.isUpdateAvailable());
    }

    void TearDown() override
    {
        EditorOverlays::TearDown();
        kest::online::UpdateChecker::instance().publicKey = previousKey;
    }

    void serve (const juce::String& version)
    {
        server.serve ("/updates/vamor.json", Server::Response::text (vamor::test::signedText (vamor::test::makeDocument (version))));
    }

    kest::AboutCard& aboutCard()
    {
        editor->showAbout (true);
        EXPECT_NE (editor->getOpenAbout(), nullptr);
        return *editor->getOpenAbout();
    }

    juce::String updatesRow() const { return editor->getOpenAbout()->getRows()[1].value; }

    Server server;
    kest::online::PublicKey previousKey;
};
} // namespace

TEST_F (EditorUpdates, NoNewerVersionIsShownOnTheCardAlone)
{
    open();
    auto& card = aboutCard();
    gui::click (card.getCheckKey());
    EXPECT_EQ (updatesRow(), "Checking...");
    EXPECT_FALSE (card.getCheckKey().isEnabled());
    ASSERT_TRUE (pumpMessages (deadlineMs, [&] { return ! card.isChecking(); }));
    EXPECT_EQ (updatesRow(), "Up to date");
    EXPECT_TRUE (card.getCheckKey().isEnabled());
    EXPECT_TRUE (vamor::test::dispatchPendingMessages());
    EXPECT_EQ (gui::topmostAlertWindow(), nullptr);
    EXPECT_EQ (editor->getTopBar().getBadge(), "");
    screenshot ("editor-about-checked");

    // No badge: a click where it would be does nothing.
    gui::click (editor->getTopBar(), { kest::TopBar::nameArea().getRight() - 20.0f, kest::TopBar::nameArea().getCentreY() });
    editor->onBadgeClicked();
    EXPECT_TRUE (vamor::test::dispatchPendingMessages());
    EXPECT_EQ (gui::topmostAlertWindow(), nullptr);
}

TEST_F (EditorUpdates, ANewerVersionShowsOnTheCardInTheAlertAndOnTheBadge)
{
    open();
    serve ("1.2.0");
    auto& card = aboutCard();
    gui::click (card.getCheckKey());
    ASSERT_TRUE (pumpMessages (deadlineMs, [&] { return ! card.isChecking(); }));
    EXPECT_EQ (updatesRow(), "Version 1.2.0 available");
    EXPECT_TRUE (card.getRows()[1].highlight);

    auto* alert = gui::waitForAlert (deadlineMs);
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Update available");
    EXPECT_EQ (editor->getTopBar().getBadge(), "UPDATE 1.2.0");
    screenshot ("editor-about-update");
    EXPECT_TRUE (gui::pressKey (juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_TRUE (gui::waitForNoAlert (deadlineMs));

    // The badge opens the alert again.
    editor->showAbout (false);
    auto& topBar = editor->getTopBar();
    ASSERT_FALSE (topBar.badgeArea().isEmpty());
    gui::click (topBar, topBar.badgeArea().getCentre());
    alert = gui::waitForAlert (deadlineMs);
    ASSERT_NE (alert, nullptr);
    EXPECT_TRUE (gui::alertText (*alert).contains ("VAMOR 1.2.0")) << gui::alertText (*alert);
    screenshot ("editor-badge-alert");
}

TEST_F (EditorUpdates, AReplyDroppedWithTheCardArrivesAsAWindow)
{
    open();
    serve ("1.0.0");
    auto& card = aboutCard();
    gui::click (card.getCheckKey());
    EXPECT_TRUE (card.isChecking());

    // Closed while the check runs: the answer comes as a message window titled
    // VAMOR. It reaches the window only through the message loop, which runs no
    // message between the click and the close, so the server need not stall
    // (a stall plus a busy machine passed the check's own time-out).
    EXPECT_TRUE (gui::pressKey (juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_TRUE (dispatchPending());
    EXPECT_EQ (kindOf (*editor), Kind::none);
    auto* alert = gui::waitForAlert (deadlineMs);
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "VAMOR");
    EXPECT_TRUE (gui::alertText (*alert).contains ("up to date")) << gui::alertText (*alert);
    EXPECT_TRUE (gui::pressKey (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (gui::waitForNoAlert (deadlineMs));

    // The same with an update: the alert alone.
    serve ("1.2.0");
    auto& again = aboutCard();
    gui::click (again.getCheckKey());
    editor->showAbout (false);
    alert = gui::waitForAlert (deadlineMs);
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Update available");
    EXPECT_TRUE (vamor::test::dispatchPendingMessages());
    EXPECT_EQ (kest::openDialogs (&editor->getView()).size(), 1);
}

TEST_F (EditorUpdates, TheKeysWorkAgainOnceAMessageOrAlertIsClosed)
{
    open();
    moveAmount (7.0f);
    editor->grabKeyboardFocus();

    // "Check now" with no newer version: the answer in a message window; after
    // its OK, Ctrl+Z undoes at once.
    editor->checkForUpdatesNow();
    auto* message = gui::waitForAlert (deadlineMs);
    ASSERT_NE (message, nullptr);
    EXPECT_EQ (message->getName(), "VAMOR");
    gui::click (*gui::buttonWithText (*message, "OK"));
    ASSERT_TRUE (gui::waitForNoAlert (deadlineMs));
    EXPECT_TRUE (gui::pressKey (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&] { return plainValue (processor, "amount") != 7.0f; }));

    // LATER on the update alert over the about card: Escape closes the card.
    serve ("1.2.0");
    auto& card = aboutCard();
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&] { return editor->getOverlay()->hasKeyboardFocus (true); }));
    gui::click (card.getCheckKey());
    auto* alert = gui::waitForAlert (deadlineMs);
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Update available");
    gui::click (*gui::buttonWithText (*alert, "LATER"));
    ASSERT_TRUE (gui::waitForNoAlert (deadlineMs));
    EXPECT_TRUE (gui::pressKey (juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_TRUE (dispatchPending());
    EXPECT_EQ (kindOf (*editor), Kind::none);
}

TEST_F (EditorUpdates, ManualOpensTheCopyInDocumentsElseThePage)
{
    // An "xdg-open" of our own, first on PATH, records what it is given.
    const auto bin = juce::File::createTempFile ("bin");
    ASSERT_TRUE (bin.createDirectory());
    const auto record = bin.getChildFile ("opened.txt");
    const auto fake = bin.getChildFile ("xdg-open");
    ASSERT_TRUE (fake.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + record.getFullPathName() + "'\n", false, false, "\n"));
    ASSERT_TRUE (fake.setExecutePermission (true));
    const juce::String oldPath (std::getenv ("PATH"));
    setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);

    open();
    auto& card = aboutCard();
    gui::click (card.getManualKey());
    EXPECT_TRUE (pumpMessages (deadlineMs, [&] { return record.loadFileAsString().isNotEmpty(); }));
    EXPECT_EQ (record.loadFileAsString().trim(), corvane::ui::manualWebPage());

    const auto pdf = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                         .getChildFile ("Kest DSP/VAMOR/VAMOR-User-Manual.pdf");
    ASSERT_TRUE (pdf.getParentDirectory().createDirectory());
    ASSERT_TRUE (pdf.replaceWithText ("%PDF-1.7\n"));
    record.deleteFile();
    gui::click (card.getManualKey());
    EXPECT_TRUE (pumpMessages (deadlineMs, [&] { return record.loadFileAsString().isNotEmpty(); }));
    EXPECT_EQ (record.loadFileAsString().trim(), pdf.getFullPathName());

    setenv ("PATH", oldPath.toRawUTF8(), 1);
    pdf.deleteFile();
    bin.deleteRecursively();
}
