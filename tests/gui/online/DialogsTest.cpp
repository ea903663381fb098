/*
 * Drives the kit's dialog functions (the update alert, the yes/no question and the message) over a
 * Parent component in a real window at three scales, with keys and clicks sent through the
 * dialog's own window. SetUp shows the parent in a TestWindow. For update alerts, alertForServed
 * starts a loopback HTTP server that serves a signed document and points the update URL setting at
 * it. An EditorLink then shows the alert when its checker reports an update. A RecordingLauncher
 * collects what would be opened externally, so tests compare its calls. TearDown dismisses the
 * remaining dialogs and waits for them, then stops jobs and drops the link, the checker and the
 * setting.
 */
#include "kit/dialogs/Dialogs.h"
#include "kit/files/OpenExternally.h"
#include "kit/graphics/AccentColour.h"
#include "kit/graphics/Palette.h"
#include "kit/look/MenuLook.h"
#include "kit/online/EditorLink.h"
#include "kit/online/Jobs.h"
#include "kit/online/SettingsFile.h"
#include "kit/online/UpdateChecker.h"
#include "kit/online/UpdateDocument.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/gui/GuiHarness.h"
#include "tests/support/gui/ScaledWindowTest.h"
#include "tests/support/http/LoopbackHttpServer.h"
#include "tests/support/signing/UpdateSigning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// The kit's dialogs over a parent in a real window, keys and clicks through the
// dialog's own window, at 75, 100 and 200 %.
namespace
{
namespace gui = vamor::test::gui;
using vamor::test::pumpMessages;
using Server = vamor::test::LoopbackHttpServer;

// One bound for every wait on an alert, a focus change or a callback in this file.
constexpr int deadlineMs = vamor::test::conditionDeadlineMs;

// Stands in for an editor: the dialogs' parent.
class Parent : public juce::Component
{
public:
    Parent() { setSize (960, 340); }
    void paint (juce::Graphics& g) override { g.fillAll (kest::palette::slate900); }
};

// A document for version 1.2.0 with the given download link and three notes. The alert shows the
// first note on the line after its heading.
juce::var updateDocument (const juce::String& download)
{
    auto document = vamor::test::makeDocument ("1.2.0", false, download);
    juce::Array<juce::var> notes { "Faster attack detector in GATE mode", "The output meter holds its peak for 1.5 s",
                                   "Fixes a click when switching A/B" };
    document.getDynamicObject()->setProperty ("notes", notes);
    return document;
}

// Alert windows on the desktop, shown or not (a closed one goes a moment later).
int alertWindowsOnDesktop()
{
    // Counts AlertWindows still registered on the desktop, hidden ones included, so a dialog that
    // is closed but not yet deleted still counts.
    int n = 0;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        n += dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)) != nullptr ? 1 : 0;
    return n;
}

class Dialogs : public gui::ScaledWindowTest
{
protected:
    void SetUp() override
    {
        Server::clearProxyEnvironment();
        ScaledWindowTest::SetUp();
        // The window is made after the base SetUp, and the assert stops the test if it never
        // becomes ready.
        window = std::make_unique<gui::TestWindow> (parent, GetParam());
        ASSERT_TRUE (window->isReady());
    }

    void TearDown() override
    {
        // Dialogs go first, while their parent and its window still exist; the window is reset
        // only after no alert remains.
        kest::dismissDialogs (&parent);
        gui::waitForNoAlert (deadlineMs);
        window.reset();
        // Jobs stop before the link and the checker they serve are destroyed.
        kest::online::stopAllJobs();
        editorLink.reset();
        checker.reset();
        // Only alertForServed writes the update URL setting, and it also creates server, so a
        // non-null server marks the setting to remove.
        if (server != nullptr)
            kest::settings::remove (kest::settings::keys::updateUrl);
        ScaledWindowTest::TearDown();
    }

    // The dialog over its parent, as the user sees it.
    void screenshot (juce::Component& dialog, const juce::String& name)
    {
        // Captures the parent and the dialog together, so the screenshot shows the dialog where it
        // sits over the parent.
        gui::saveScreenshot (gui::capture ({ &parent, &dialog }), "online", name + "-" + percent());
    }

    // Serves the signed document and waits for the update alert that a manual
    // check of it raises, shown over the parent as the editor shows it.
    juce::AlertWindow* alertForServed (const juce::var& document)
    {
        server = std::make_unique<Server>();
        // The document is signed with the test RSA key, whose public half is given to the checker
        // below, so the served text passes the checker.
        server->serve ("/updates/vamor.json", Server::Response::text (vamor::test::signedText (document)));
        kest::settings::write (kest::settings::keys::updateUrl, server->url ("/updates/vamor.json"));

        checker = std::make_unique<kest::online::UpdateChecker>();
        checker->publicKey = vamor::test::rsaKey().publicKey();
        editorLink = std::make_unique<kest::online::EditorLink> (*checker);
        // The alert is raised the same way the editor raises it: over parent with the fixture's
        // look.
        editorLink->onUpdateAvailable = [this] (const kest::online::UpdateInfo& info) { kest::showUpdateAlert (&parent, &look, info); };
        editorLink->checkNow();
        // Returns the alert once it appears. Tests assert that it is not null.
        return gui::waitForAlert (deadlineMs);
    }

    // Declared first, so it is destroyed last, after the window that shows it.
    Parent parent;
    kest::MenuLook look; // the look the editor gives its dialogs
    std::unique_ptr<gui::TestWindow> window;
    // Records each external open as a command and an argument, so a DOWNLOAD gives two entries
    // joined by "|".
    vamor::test::RecordingLauncher launches;
    std::unique_ptr<Server> server;
    std::unique_ptr<kest::online::UpdateChecker> checker;
    std::unique_ptr<kest::online::EditorLink> editorLink;
};
} // namespace

TEST_P (Dialogs, AManualCheckShowsTheServedNotesAndReturnOpensTheDownload)
{
    const juce::String link ("https://kestdsp.example/get/vamor-1.2.0.tar.gz");
    auto* alert = alertForServed (updateDocument (link));
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Update available");
    EXPECT_TRUE (gui::alertText (*alert).contains (juce::String::fromUTF8 ("VAMOR 1.2.0 (March 2027) is available.\n\xc2\xb7 Faster attack detector in GATE mode")))
        << gui::alertText (*alert);
    // Button texts joined by "|" in order. With a usable download link, both keys are shown.
    EXPECT_EQ (gui::alertButtons (*alert), "DOWNLOAD|LATER");
    // The manual check made exactly one request to the server.
    EXPECT_EQ (server->requests().size(), 1u);
    screenshot (*alert, "update-alert");

    // Return presses DOWNLOAD, which opens the served link once.
    ASSERT_TRUE (gui::pressKey (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (gui::waitForNoAlert (deadlineMs));
    EXPECT_EQ (launches.calls.joinIntoString ("|"), "xdg-open|" + link);
}

TEST_P (Dialogs, ASignedDocumentShowsItsTextsOnOneLineEachAndBounded)
{
    auto document = updateDocument ("https://kestdsp.example/get/vamor-1.2.0.tar.gz");
    // The version and a note carry carriage returns, newlines, an escape byte and a bell, none of
    // which may reach the alert as such.
    document.getDynamicObject()->setProperty ("latest", juce::String::fromUTF8 ("1.2.0\r\n\x1b[2J\x07"));
    // 2700 repeats of a 15-character string make a 40500-character note. The alert must clip it to
    // maxNoteLength plus the 2-character prefix.
    document.getDynamicObject()->setProperty ("notes", juce::Array<juce::var> { juce::String::repeatedString ("Faster attack. ", 2700),
                                                                               "Fixes\r\na click\x1b[0m" });
    auto* alert = alertForServed (document);
    ASSERT_NE (alert, nullptr);
    screenshot (*alert, "update-alert-bounded");
    const auto text = gui::alertText (*alert);
    const auto lines = juce::StringArray::fromLines (text);
    // The heading plus two notes. The embedded CR/LF pairs do not add lines.
    EXPECT_EQ (lines.size(), 3) << text;
    // Each control character turns into a space: CR, LF and the escape byte give three spaces
    // before "[2J", and the bell gives one more before the original space.
    EXPECT_TRUE (lines[0].contains ("VAMOR 1.2.0   [2J  (March 2027) is available.")) << lines[0];
    EXPECT_LE (lines[1].length(), 2 + kest::online::maxNoteLength);
    EXPECT_EQ (lines[2], juce::String::fromUTF8 ("\xc2\xb7 Fixes  a click [0m"));
    // Every character left in the alert text is either a newline or at least 0x20.
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        EXPECT_TRUE (c == '\n' || c >= 0x20) << (int) c;
    }
    // The whole alert stays well within the screen, at either scale.
    EXPECT_LT (alert->getScreenBounds().getHeight(), 700);
}

// The same update is shown three times, answered with Escape, then LATER, then DOWNLOAD. Only the
// DOWNLOAD round may open anything.
TEST_P (Dialogs, EscapeOrLaterOpensNothing)
{
    kest::online::UpdateInfo info;
    info.latest = "1.2.0";
    info.download = "https://kestdsp.example/get/vamor-1.2.0.tar.gz";

    kest::showUpdateAlert (&parent, &look, info);
    ASSERT_NE (gui::waitForAlert (deadlineMs), nullptr);
    ASSERT_TRUE (gui::pressKey (juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_TRUE (gui::waitForNoAlert (deadlineMs));

    kest::showUpdateAlert (&parent, &look, info);
    auto* alert = gui::waitForAlert (deadlineMs);
    ASSERT_NE (alert, nullptr);
    ASSERT_NE (gui::buttonWithText (*alert, "LATER"), nullptr);
    gui::click (*gui::buttonWithText (*alert, "LATER"));
    ASSERT_TRUE (gui::waitForNoAlert (deadlineMs));
    EXPECT_TRUE (launches.calls.isEmpty());

    kest::showUpdateAlert (&parent, &look, info);
    alert = gui::waitForAlert (deadlineMs);
    ASSERT_NE (alert, nullptr);
    gui::click (*gui::buttonWithText (*alert, "DOWNLOAD"));
    ASSERT_TRUE (gui::waitForNoAlert (deadlineMs));
    EXPECT_EQ (launches.calls.joinIntoString ("|"), "xdg-open|" + info.download) << "a click on DOWNLOAD opens it";
}

TEST_P (Dialogs, AnAddressThatIsNoDownloadLinkGetsNoDownloadButton)
{
    kest::online::UpdateInfo info;
    info.latest = "1.2.0";
    info.notes = { "Faster attack detector in GATE mode" };
    // A plain http address and an https address carrying quotes and semicolons both get LATER
    // alone. Return then just closes the alert.
    for (const auto* address : { "http://kestdsp.example/get", "https://kestdsp.example/a\"; touch /tmp/x; \"" })
    {
        info.download = address;
        kest::showUpdateAlert (&parent, &look, info);
        auto* alert = gui::waitForAlert (deadlineMs);
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (gui::alertButtons (*alert), "LATER") << address;
        if (juce::String (address).startsWith ("http:"))
            screenshot (*alert, "update-alert-no-download");

        ASSERT_TRUE (gui::pressKey (juce::KeyPress (juce::KeyPress::returnKey)));
        ASSERT_TRUE (gui::waitForNoAlert (deadlineMs));
    }
    EXPECT_TRUE (launches.calls.isEmpty());
}

TEST_P (Dialogs, AQuestionRunsItsActionOnlyForYes)
{
    // Counts the runs of the yes action.
    int yes = 0;
    const auto ask = [&]
    {
        kest::askYesNo (&parent, &look, "Save preset", "A preset named \"Room Nuke\" exists. Replace it?", "REPLACE", "CANCEL",
                        [&] { ++yes; });
        return gui::waitForAlert (deadlineMs);
    };

    auto* alert = ask();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (gui::alertButtons (*alert), "REPLACE|CANCEL");
    screenshot (*alert, "question");
    // Escape answers no, so the action does not run.
    ASSERT_TRUE (gui::pressKey (juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_TRUE (gui::waitForNoAlert (deadlineMs));
    EXPECT_EQ (yes, 0);

    ASSERT_NE (ask(), nullptr);
    // Return answers yes, so the action runs once.
    ASSERT_TRUE (gui::pressKey (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (gui::waitForNoAlert (deadlineMs));
    EXPECT_EQ (yes, 1);

    alert = ask();
    ASSERT_NE (alert, nullptr);
    gui::click (*gui::buttonWithText (*alert, "CANCEL"));
    ASSERT_TRUE (gui::waitForNoAlert (deadlineMs));
    EXPECT_EQ (yes, 1);

    // An empty action with Return must still close the dialog.
    kest::askYesNo (&parent, &look, "Save preset", "Replace it?", "REPLACE", "CANCEL", {});
    ASSERT_NE (gui::waitForAlert (deadlineMs), nullptr);
    ASSERT_TRUE (gui::pressKey (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (gui::waitForNoAlert (deadlineMs)) << "an empty action just closes";
}

TEST_P (Dialogs, AQuestionThatCannotBeUndoneTakesAClickNotReturn)
{
    int yes = 0;
    const auto ask = [&]
    {
        kest::askYesNo (&parent, &look, "Delete preset", "The trash can't take it. Delete it for good?", "DELETE", "CANCEL",
                        [&] { ++yes; }, kest::ReturnAnswers::no);
        return gui::waitForAlert (deadlineMs);
    };

    auto* alert = ask();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (gui::alertButtons (*alert), "DELETE|CANCEL");
    screenshot (*alert, "question-return-says-no");
    ASSERT_TRUE (gui::pressKey (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (gui::waitForNoAlert (deadlineMs));
    EXPECT_EQ (yes, 0) << "Return cancels";

    // A click on the key, and Return after it, still only say yes once.
    alert = ask();
    ASSERT_NE (alert, nullptr);
    auto* del = gui::buttonWithText (*alert, "DELETE");
    ASSERT_NE (del, nullptr);
    // DELETE never takes keyboard focus, so after a click on it Return cannot press it again.
    EXPECT_FALSE (del->getWantsKeyboardFocus());
    gui::click (*del);
    ASSERT_TRUE (gui::waitForNoAlert (deadlineMs));
    EXPECT_EQ (yes, 1);

    ASSERT_NE (ask(), nullptr);
    ASSERT_TRUE (gui::pressKey (juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_TRUE (gui::waitForNoAlert (deadlineMs));
    EXPECT_EQ (yes, 1);
}

TEST_P (Dialogs, AMessageClosesWithReturnOrEscape)
{
    // A message has one OK key, and either key closes it.
    for (const auto key : { juce::KeyPress::returnKey, juce::KeyPress::escapeKey })
    {
        kest::showMessage (&parent, &look, "VAMOR", "The preset could not be saved: the presets folder is not writable.");
        auto* alert = gui::waitForAlert (deadlineMs);
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (gui::alertButtons (*alert), "OK");
        if (key == juce::KeyPress::returnKey)
            screenshot (*alert, "message");

        // Drawn by the kit's look: a warm panel (the framework's would be slate blue
        // in this colour scheme) and the lone key filled with the accent.
        const auto shot = gui::capture (*alert);
        // x = 8 at mid-height is the panel, clear of the text and of the button.
        const auto panel = gui::pixelAt (shot, gui::windowPixelOf (*alert, { 8.0f, alert->getHeight() / 2.0f }));
        EXPECT_GT (panel.getRed(), panel.getBlue() + 10) << panel.toDisplayString (true);
        auto* ok = gui::buttonWithText (*alert, "OK");
        ASSERT_NE (ok, nullptr);
        // Six units in from the left of OK lies the key's fill, which must match the accent colour
        // exactly.
        const auto keyFill = gui::pixelAt (shot, gui::windowPixelOf (*ok, { 6.0f, ok->getHeight() / 2.0f }));
        EXPECT_EQ (keyFill, kest::accentColour()) << keyFill.toDisplayString (true);

        ASSERT_TRUE (gui::pressKey (juce::KeyPress (key)));
        ASSERT_TRUE (gui::waitForNoAlert (deadlineMs));
    }
}

TEST_P (Dialogs, TheKeyboardGoesBackToWhatHadItWhenADialogCloses)
{
    // The parent takes the keyboard as the editor does; the card in it as an overlay does.
    struct Card : juce::Component
    {
        Card() { setWantsKeyboardFocus (true); }
    };
    Card card, other;
    parent.setWantsKeyboardFocus (true);
    for (auto* c : { &card, &other })
    {
        parent.addAndMakeVisible (*c);
        c->setBounds (20, 20, 200, 100);
    }

    kest::online::UpdateInfo info;
    info.latest = "1.2.0";
    info.download = "https://kestdsp.example/get/vamor-1.2.0.tar.gz";

    struct Case
    {
        const char* name;
        std::function<void()> open;
        // When null, the case presses key instead of clicking a button.
        const char* buttonOrNull; // clicked; else a key
        int key;
    };
    const Case cases[] = {
        { "message, Return", [&] { kest::showMessage (&parent, &look, "VAMOR", "Up to date."); }, nullptr, juce::KeyPress::returnKey },
        { "message, OK", [&] { kest::showMessage (&parent, &look, "VAMOR", "Up to date."); }, "OK", 0 },
        { "question, Return", [&] { kest::askYesNo (&parent, &look, "Save preset", "Replace it?", "REPLACE", "CANCEL", {}); }, nullptr, juce::KeyPress::returnKey },
        { "question, Escape", [&] { kest::askYesNo (&parent, &look, "Save preset", "Replace it?", "REPLACE", "CANCEL", {}); }, nullptr, juce::KeyPress::escapeKey },
        { "update, Escape", [&] { kest::showUpdateAlert (&parent, &look, info); }, nullptr, juce::KeyPress::escapeKey },
        { "update, LATER", [&] { kest::showUpdateAlert (&parent, &look, info); }, "LATER", 0 },
    };

    // An ASSERT inside this lambda only leaves the lambda, so the loop that calls it goes on to
    // its own focus check.
    const auto close = [&] (const Case& c)
    {
        auto* alert = gui::waitForAlert (deadlineMs);
        ASSERT_NE (alert, nullptr);
        EXPECT_FALSE (card.hasKeyboardFocus (true)) << "the dialog has the keyboard while it is open";
        if (c.buttonOrNull != nullptr)
            gui::click (*gui::buttonWithText (*alert, c.buttonOrNull));
        else
            EXPECT_TRUE (gui::pressKey (juce::KeyPress (c.key)));
        ASSERT_TRUE (gui::waitForNoAlert (deadlineMs));
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The card has the keyboard before each dialog opens, and it must have it again once that
        // dialog is gone.
        card.grabKeyboardFocus();
        c.open();
        close (c);
        EXPECT_TRUE (pumpMessages (deadlineMs, [&] { return card.hasKeyboardFocus (false); }));
    }

    // What had it went while the dialog was open: the parent takes it.
    card.grabKeyboardFocus();
    cases[0].open();
    ASSERT_NE (gui::waitForAlert (deadlineMs), nullptr);
    // Hidden while the dialog is open, the card can no longer take the keyboard back, so focus
    // falls to the parent.
    card.setVisible (false);
    close (cases[0]);
    EXPECT_TRUE (pumpMessages (deadlineMs, [&] { return parent.hasKeyboardFocus (false); }));
    card.setVisible (true);

    // The dialog's own follow-up may take the keyboard elsewhere: it keeps it.
    card.grabKeyboardFocus();
    // The yes action moves focus to the other card. Closing the dialog must not pull focus back to
    // the card afterwards.
    kest::askYesNo (&parent, &look, "Save preset", "Replace it?", "REPLACE", "CANCEL", [&] { other.grabKeyboardFocus(); });
    close (cases[2]);
    EXPECT_TRUE (vamor::test::dispatchPendingMessages());
    EXPECT_TRUE (other.hasKeyboardFocus (false));
    // None of the cases pressed DOWNLOAD, so nothing was launched.
    EXPECT_EQ (launches.calls.size(), 0);
}

TEST_P (Dialogs, ADialogNeverOutlivesItsParent)
{
    int yes = 0;
    kest::askYesNo (&parent, &look, "Save preset", "Replace it?", "REPLACE", "CANCEL", [&] { ++yes; });
    ASSERT_NE (gui::waitForAlert (deadlineMs), nullptr);
    // openDialogs lists the dialogs currently open over the given parent.
    EXPECT_EQ (kest::openDialogs (&parent).size(), 1);
    kest::dismissDialogs (&parent);
    ASSERT_TRUE (gui::waitForNoAlert (deadlineMs));
    EXPECT_EQ (yes, 0) << "dismissed with result 0";
    EXPECT_TRUE (kest::openDialogs (&parent).isEmpty());

    std::vector<juce::Component::SafePointer<juce::AlertWindow>> dialogs;
    {
        Parent shortLived;
        gui::TestWindow other (shortLived, GetParam(), { 200, 500 });
        ASSERT_TRUE (other.isReady());
        kest::MenuLook ownLook;
        kest::askYesNo (&shortLived, &ownLook, "Save preset", "Replace it?", "REPLACE", "CANCEL", [&] { ++yes; });
        // An empty UpdateInfo still gives an alert, so two dialogs are open over shortLived.
        kest::showUpdateAlert (&shortLived, &ownLook, {});
        ASSERT_TRUE (pumpMessages (deadlineMs, [&] { return kest::openDialogs (&shortLived).size() == 2; }));
        // SafePointers become null when a dialog is deleted, so they stay safe to test after the
        // scope ends.
        for (auto* d : kest::openDialogs (&shortLived))
            dialogs.emplace_back (d);
    } // parent, its window and the look go while both dialogs are open

    // Off the desktop at once: a look change sent to the desktop before the
    // framework deletes them would make them lay out around the deleted parent.
    EXPECT_EQ (alertWindowsOnDesktop(), 0);
    kest::MenuLook next;
    // Setting the default look and resetting it to null sends a look change to every desktop
    // window, which would reach any dialog that was still there.
    juce::LookAndFeel::setDefaultLookAndFeel (&next);
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    ASSERT_TRUE (pumpMessages (deadlineMs, [&] { return dialogs[0] == nullptr && dialogs[1] == nullptr; })) << "and deleted";
    EXPECT_EQ (yes, 0);
    EXPECT_TRUE (launches.calls.isEmpty());
}

TEST_P (Dialogs, AnAlertMadeOutsideTheDialogFunctionsGetsThePanelToo)
{
    // As the preset browser makes its rename prompt: its own window, a text box.
    auto* prompt = new juce::AlertWindow ("Rename preset", "New name:", juce::MessageBoxIconType::NoIcon, &parent);
    prompt->setLookAndFeel (&look);
    prompt->addTextEditor ("name", "Room Nuke", {});
    // Return gives result 1 and Escape gives 0, so the Escape press below must leave result at 0.
    prompt->addButton ("Rename", 1, juce::KeyPress (juce::KeyPress::returnKey));
    prompt->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    int result = -1;
    prompt->enterModalState (true, juce::ModalCallbackFunction::create ([&] (int r) { result = r; }), true);

    auto* alert = gui::waitForAlert (deadlineMs);
    ASSERT_EQ (alert, prompt);
    screenshot (*alert, "prompt");
    const auto panel = gui::pixelAt (gui::capture (*alert), gui::windowPixelOf (*alert, { 8.0f, alert->getHeight() / 2.0f }));
    EXPECT_GT (panel.getRed(), panel.getBlue() + 10) << panel.toDisplayString (true);

    ASSERT_TRUE (gui::pressKey (juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_TRUE (gui::waitForNoAlert (deadlineMs));
    EXPECT_TRUE (pumpMessages (deadlineMs, [&] { return result == 0; }));
}

// Every Dialogs test runs at 0.75, 1.0 and 2.0 scale.
INSTANTIATE_TEST_SUITE_P (Scales, Dialogs, ::testing::Values (0.75f, 1.0f, 2.0f), gui::scaleName);
