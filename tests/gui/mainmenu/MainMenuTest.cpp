/*
 * Tests the editor's main menu. It checks each row's text, right-hand value, flags and help line
 * at set states, and what running each row's action changes. It also opens the menu with a real
 * click at several scales and checks the settings messages that follow a menu change. Rows are
 * turned into one-line strings by describe, found through itemAt by a path of row texts, and run
 * through their stored action without any window. The MainMenu fixture clears the settings, the
 * presets folder and the log folder before opening a fresh editor, so each test starts from
 * defaults. UpdateStub swaps the process-wide update checker's fetch and key for the length of a
 * test.
 */
#include "tests/gui/editor/EditorTestSupport.h"
#include "tests/support/FileInPlaceOfFolder.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/signing/UpdateSigning.h"

#include "core/presets/PresetStore.h"
#include "core/settings/SettingsDocument.h"
#include "core/settings/SharedSettings.h"
#include "editor/ControlHelpTexts.h"
#include "editor/SetupSummary.h"
#include "editor/UserManual.h"
#include "kit/menus/TipRow.h"
#include "kit/online/Log.h"
#include "kit/online/Product.h"
#include "kit/online/UpdateChecker.h"

#include <gtest/gtest.h>

#include <string>

// The top bar's menu: its rows at fixed states, what each row does, and the menu
// in a real window (opening, help lines, the size steps).
namespace juce
{
// Readable failures for row lists.
inline void PrintTo (const StringArray& lines, std::ostream* out)
{
    *out << "\n  " << lines.joinIntoString ("\n  ");
}
} // namespace juce

namespace
{
using namespace vamor::test::editor;
using vamor::test::pumpMessages;

// Appended to the texts of the preset file rows and the update row, as the menu shows them; built
// from UTF-8 bytes so the comparison matches the menu's text exactly.
const juce::String dots = juce::String::fromUTF8 ("\xe2\x80\xa6");

// Builds a StringArray from a braced list, so expected row lists can be written inline and
// compared with EXPECT_EQ, which prints them through PrintTo on failure.
juce::StringArray lines (std::initializer_list<juce::String> texts)
{
    juce::StringArray all;
    for (const auto& text : texts)
        all.add (text);
    return all;
}

// A row as one line: "text|right|flags" (e enabled, t ticked, > submenu, ? help line),
// "[header]" or "---".
juce::String describe (const juce::PopupMenu::Item& item)
{
    // Separators are tested first: they carry no text to show.
    if (item.isSeparator)
        return "---";
    if (item.isSectionHeader)
        return "[" + item.text + "]";
    juce::String flags;
    // The flags always come in the order e, t, >, ?, so a ticked, enabled leaf reads "et" and an
    // enabled submenu row with a help line reads "e>?". The "?" is set only when the row's custom
    // component is a TipRow.
    flags << (item.isEnabled ? "e" : "") << (item.isTicked ? "t" : "") << (item.subMenu != nullptr ? ">" : "")
          << (dynamic_cast<kest::TipRow*> (item.customComponent.get()) != nullptr ? "?" : "");
    // An empty right-hand side still leaves both bars, as in "Init preset||e?".
    return item.text + "|" + item.shortcutKeyDescription + "|" + flags;
}

juce::StringArray describe (const juce::PopupMenu& menu)
{
    juce::StringArray lines;
    // Walks one level only; submenus are not expanded here, so their rows are checked through
    // rowsOfSubmenu.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        lines.add (describe (it.getItem()));
    return lines;
}

// The item at a path of row texts ("MIDI learn", "Learn", "Amount"), or null.
const juce::PopupMenu::Item* itemAt (const juce::PopupMenu& menu, const juce::StringArray& path)
{
    // Each path element is looked up among the rows of the current level. Because the inner loop
    // never breaks, the last row with a matching text wins.
    const auto* current = &menu;
    for (int i = 0; i < path.size(); ++i)
    {
        const juce::PopupMenu::Item* found = nullptr;
        for (juce::PopupMenu::MenuItemIterator it (*current); it.next();)
            if (it.getItem().text == path[i])
                found = &it.getItem();

        // The last element returns whatever row matched, with or without a submenu. For example,
        // {"MIDI learn", "Learn"} descends once into "MIDI learn" and returns the "Learn" row.
        if (found == nullptr || i == path.size() - 1)
            return found;
        // Every element before the last must name a row that has a submenu, or the path has no
        // item.
        if (found->subMenu == nullptr)
            return nullptr;
        current = found->subMenu.get();
    }
    // Reached only with an empty path.
    return nullptr;
}

juce::StringArray rowsOfSubmenu (const juce::PopupMenu& menu, const juce::StringArray& path)
{
    const auto* item = itemAt (menu, path);
    // A missing row or submenu gives the single line "(none)", so an EXPECT_EQ fails with a
    // readable list instead of dereferencing null.
    return item != nullptr && item->subMenu != nullptr ? describe (*item->subMenu) : juce::StringArray ("(none)");
}

juce::String helpOf (const juce::PopupMenu& menu, const juce::StringArray& path)
{
    const auto* item = itemAt (menu, path);
    // Rows without a TipRow, and paths that match nothing, give an empty string.
    auto* row = item != nullptr ? dynamic_cast<kest::TipRow*> (item->customComponent.get()) : nullptr;
    return row != nullptr ? row->getTooltip() : juce::String();
}

// Runs the action of the row at the path, as the menu does after it closed.
bool run (const juce::PopupMenu& menu, const juce::StringArray& path)
{
    const auto* item = itemAt (menu, path);
    if (item == nullptr || item->action == nullptr)
        return false;
    // The action is copied and called from the copy, so it runs from a function object of its own
    // rather than from inside the menu's item. A row without an action, such as "No mappings yet",
    // makes run return false.
    auto action = item->action;
    action();
    return true;
}

// The process-wide checker answering from a signed document of this test's own.
class UpdateStub
{
public:
    // Saves the checker's current fetch and key for the destructor. It then installs the test key,
    // so documents signed by this test's key verify.
    UpdateStub() : checker (kest::online::UpdateChecker::instance()), oldFetch (checker.fetch), oldKey (checker.publicKey)
    {
        checker.publicKey = vamor::test::rsaKey().publicKey();
    }

    ~UpdateStub()
    {
        // Announcing the running version must come before fetch is restored, because announce
        // replaces fetch. The check it runs finds nothing newer, then the old fetch, the old key
        // and a zero state are put back.
        announce (kest::online::productVersion); // no update left behind
        checker.fetch = oldFetch;
        checker.publicKey = oldKey;
        checker.state = 0;
    }

    // The next checks find this version.
    void announce (const juce::String& latest)
    {
        // Signed with the same test key that the constructor installed, so the checker accepts it.
        const auto text = vamor::test::signedText (vamor::test::makeDocument (latest));
        // The stub ignores the URL and the other arguments and returns the same text on every
        // call.
        checker.fetch = [text] (const juce::URL&, const juce::String&, int) { return text; };
        // Runs a check at once, so its result is in place before any menu is built.
        checker.run (true);
    }

private:
    kest::online::UpdateChecker& checker;
    kest::online::UpdateChecker::Fetch oldFetch;
    kest::online::PublicKey oldKey;
};

// Arms learning for the parameter, then feeds one controller message on channel 1 with value 64,
// so the map binds that CC number. For example, ("mix", 7) later shows as the row "Forget CC 7
// Dry/Wet".
void bindController (MidiLearnMap& map, const char* id, int cc)
{
    map.armLearn (id);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, cc, 64), 0);
    map.captureMidi (midi);
}

void writeSwitch (const char* key, bool on)
{
    // Writes a boolean setting under the given key.
    kest::settings::write (key, on);
}

class MainMenu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The four switch keys are removed so each test reads their defaults: tooltips ON and the
        // others OFF, as the first test's rows show.
        gui::clearXErrors();
        for (const auto* key : { kest::settings::keys::showHiddenPresets, kest::settings::keys::presetKeepOpen,
                                 kest::settings::keys::tooltips, kest::settings::keys::checkForUpdates })
            kest::settings::remove (key);
        // Deleting both folders lets the tests check that the folder rows make them again.
        corvane::userPresetsFolder().deleteRecursively();
        kest::logFolder().deleteRecursively();
        // The editor opens only after the clearing, so it reads the default state.
        editor = openEditor (processor);
    }

    // endWindowTest is given both pointers, so it handles tests that never created a window.
    void TearDown() override { endWindowTest (&window, &editor); }

    void show()
    {
        // The window is made on demand: tests that only build menus never show one.
        window = std::make_unique<gui::TestWindow> (*editor);
        ASSERT_TRUE (window->isReady());
    }

    VamorProcessor processor;
    // Bound to the processor, which is declared just above and so is built first; swapping the two
    // members would bind to an unbuilt processor.
    MidiLearnMap& learn = processor.platform->midiLearn();
    std::unique_ptr<VamorEditor> editor;
    std::unique_ptr<gui::TestWindow> window;
};

TEST_F (MainMenu, RowsShowTheStateAtOpening)
{
    // A scale of 1.25 matches a step, so the row shows "125 %" and that step is ticked.
    editor->applyUiScale (1.25f, false);
    const auto menu = editor->buildMainMenu();

    EXPECT_EQ (describe (menu), lines ({
        "Init preset||e?", "Load preset file" + dots + "||e?", "Save preset file" + dots + "||e?", "Open presets folder||e?",
        "Show hidden presets|OFF|e?", "Keep preset list open|OFF|e?",
        "---",
        "UI size|125 %|e>?", "Tooltips|ON|e?",
        "---", "[SOUND]",
        "Sidechain HPF|Off|e>?", "Stereo link|100 %|e>?", "Stereo mode|Stereo|e>?", "Range|60 dB|e>?",
        "Smart release|ON|e?", "VCA colour|ON|e?",
        "---", "[LISTEN]",
        "SC listen|OFF|e?", "Delta|OFF|e?",
        "---",
        "MIDI learn||e>?",
        "---",
        "Check for updates|ON|e?", "Check now||e?",
        "---",
        "User manual||e?", "Copy system info||e?", "Open log folder||e?", "About VAMOR|v" + juce::String (JucePlugin_VersionString) + "|e" }));

    // Only the current step is ticked; the other steps stay enabled.
    EXPECT_EQ (rowsOfSubmenu (menu, { "UI size" }), lines ({ "75 %||e", "100 %||e", "125 %||et", "150 %||e", "200 %||e" }));
    // The default shows at the right of its choice; the current one is ticked, which may be the same row.
    EXPECT_EQ (rowsOfSubmenu (menu, { "Range" }), lines ({ "10 dB||e", "20 dB||e", "40 dB||e", "60 dB|default|et" }));
    // Only the first row of the filter's choices is checked, where the default and the current
    // choice coincide.
    EXPECT_EQ (rowsOfSubmenu (menu, { "Sidechain HPF" })[0], "Off|default|et");
    // With no bindings, the placeholder row has no 'e' and carries a hint on its right, and "Clear
    // all" is disabled.
    EXPECT_EQ (rowsOfSubmenu (menu, { "MIDI learn" }),
               lines ({ "Learn||e>?", "---", "No mappings yet|Right-click a control|", "---", "Clear all||" }));

    // Help lines: the menu's own, and the control help of the sound and listen rows.
    EXPECT_EQ (helpOf (menu, { "Init preset" }),
               corvane::ui::helpLine ("INIT", "every musical control back to its default (the session settings stay)"));
    EXPECT_EQ (helpOf (menu, { "UI size" }),
               corvane::ui::helpLine ("UI SIZE", "window size from 75 to 200 % (100 % by default); the corner grip resizes freely"));
    EXPECT_EQ (helpOf (menu, { "Range" }), corvane::ui::controlHelpText ("range"));
    EXPECT_EQ (helpOf (menu, { "Delta" }), corvane::ui::controlHelpText ("delta"));
    EXPECT_EQ (helpOf (menu, { "MIDI learn", "Learn" }),
               corvane::ui::helpLine ("LEARN", "pick a control, then move a knob or fader on your MIDI controller"));

    // Learn lists the automatable parameters in order: no listen modes.
    const auto learnRows = rowsOfSubmenu (menu, { "MIDI learn", "Learn" });
    EXPECT_EQ (learnRows[0], "Mode||e");
    // The Learn list has two rows fewer than the parameter count, one for each listen mode
    // excluded below.
    EXPECT_EQ (learnRows.size(), processor.getParameters().size() - 2);
    EXPECT_FALSE (learnRows.contains ("Delta||e"));
    EXPECT_FALSE (learnRows.contains ("SC Listen||e"));
}

TEST_F (MainMenu, RowsWithAnUpdateTwoBindingsAFreeScaleAndOtherValues)
{
    UpdateStub update;
    // An announced newer version puts an extra row at the very top, so rows[1] becomes "Init
    // preset".
    update.announce ("9.1.0");
    bindController (learn, "mix", 7);
    bindController (learn, "output", 21);
    // Arming after the two bindings leaves a pending learn. It shows as "Cancel learn|Amount" and
    // as a tick on "Amount" in the Learn list.
    learn.armLearn ("amount");
    // 1.1 is not one of the steps: the row reads "110 %" and no step is ticked.
    editor->applyUiScale (1.1f, false);
    // Plain value 1 picks the second of the four range choices, shown as "20 dB".
    setPlainValue (processor, "range", 1.0f);
    setPlainValue (processor, "smart", 0.0f);
    setPlainValue (processor, "sclisten", 1.0f);
    writeSwitch (kest::settings::keys::tooltips, false);
    writeSwitch (kest::settings::keys::presetKeepOpen, true);
    // Together with the writes above, this turns every session switch away from its default, so
    // each row's right side must change.
    corvane::setShowHiddenPresets (true);

    const auto menu = editor->buildMainMenu();
    const auto rows = describe (menu);
    EXPECT_EQ (rows[0], "Update available: 9.1.0" + dots + "||e?");
    EXPECT_EQ (helpOf (menu, { "Update available: 9.1.0" + dots }),
               corvane::ui::helpLine ("UPDATE", "what is new, and the download link"));
    EXPECT_EQ (rows[1], "Init preset||e?");
    EXPECT_TRUE (rows.contains ("Show hidden presets|ON|e?"));
    EXPECT_TRUE (rows.contains ("Keep preset list open|ON|e?"));
    EXPECT_TRUE (rows.contains ("Tooltips|OFF|e?"));
    EXPECT_TRUE (rows.contains ("UI size|110 %|e>?"));
    EXPECT_TRUE (rows.contains ("Range|20 dB|e>?"));
    EXPECT_TRUE (rows.contains ("Smart release|OFF|e?"));
    EXPECT_TRUE (rows.contains ("SC listen|ON|e?"));
    // The right side counts the bindings: two here.
    EXPECT_TRUE (rows.contains ("MIDI learn|2 CC|e>?"));

    EXPECT_EQ (rowsOfSubmenu (menu, { "UI size" }), lines ({ "75 %||e", "100 %||e", "125 %||e", "150 %||e", "200 %||e" }))
        << "a free scale ticks no step";
    EXPECT_EQ (rowsOfSubmenu (menu, { "Range" }), lines ({ "10 dB||e", "20 dB||et", "40 dB||e", "60 dB|default|e" }));
    EXPECT_EQ (rowsOfSubmenu (menu, { "MIDI learn" }),
               lines ({ "Learn||e>?", "Cancel learn|Amount|e", "---", "Forget CC 7  Dry/Wet||e?",
                                    "Forget CC 21  Output||e?", "---", "Clear all||e" }));
    const auto learnRows = rowsOfSubmenu (menu, { "MIDI learn", "Learn" });
    EXPECT_TRUE (learnRows.contains ("Amount||et"));
    EXPECT_TRUE (learnRows.contains ("Dry/Wet|CC 7|e"));
    EXPECT_TRUE (learnRows.contains ("Output|CC 21|e"));
    EXPECT_EQ (helpOf (menu, { "MIDI learn", "Forget CC 7  Dry/Wet" }),
               corvane::ui::helpLine ("FORGET", "removes this controller from the control"));
}

TEST_F (MainMenu, EveryRowDoesWhatItSays)
{
    // A window is needed because some rows open modal dialogs, a file chooser and the about card.
    show();
    vamor::test::RecordingLauncher opener;
    GestureLog gestures (processor);
    // Each run uses a newly built menu, as a user opens it anew, so every row reflects the state
    // the previous step left.
    const auto fresh = [this] { return editor->buildMainMenu(); };

    // Settings switches flip the stored value.
    EXPECT_TRUE (run (fresh(), { "Show hidden presets" }));
    EXPECT_TRUE (corvane::getShowHiddenPresets());
    EXPECT_TRUE (run (fresh(), { "Keep preset list open" }));
    EXPECT_TRUE (kest::settings::readBool (kest::settings::keys::presetKeepOpen, false));
    EXPECT_TRUE (run (fresh(), { "Tooltips" }));
    EXPECT_FALSE (kest::settings::readBool (kest::settings::keys::tooltips, true));
    // Turning tooltips off removes the editor's tooltip window, and turning them on again makes a
    // new one.
    EXPECT_EQ (editor->getTooltipWindow(), nullptr);
    EXPECT_TRUE (run (fresh(), { "Tooltips" }));
    EXPECT_NE (editor->getTooltipWindow(), nullptr);
    EXPECT_TRUE (run (fresh(), { "Check for updates" }));
    EXPECT_FALSE (kest::online::getCheckForUpdates());

    // The size steps: the window follows and the Platform stores the step.
    EXPECT_TRUE (run (fresh(), { "UI size", "150 %" }));
    // 1440 × 510 at 150 % means a 960 × 340 base size (960 × 1.5 = 1440, 340 × 1.5 = 510).
    EXPECT_EQ (editor->getBounds().getWidth(), 1440);
    EXPECT_EQ (editor->getBounds().getHeight(), 510);
    EXPECT_FLOAT_EQ (processor.platform->uiScale(), 1.5f);
    // Back to 100 % so the later steps run at the base size.
    EXPECT_TRUE (run (fresh(), { "UI size", "100 %" }));

    // SOUND rows: one gesture each, one undo step each.
    EXPECT_TRUE (run (fresh(), { "Sidechain HPF", "120 Hz" }));
    // The "120 Hz" choice is plain value 3.
    EXPECT_EQ (plainValue (processor, "schpf"), 3.0f);
    EXPECT_EQ (gestures.of ("schpf"), "bve");
    EXPECT_TRUE (run (fresh(), { "Smart release" }));
    EXPECT_EQ (plainValue (processor, "smart"), 0.0f);
    EXPECT_EQ (gestures.of ("smart"), "bve");
    // A single undo reverts only the last row, which shows that the two rows made separate steps.
    processor.platform->undo();
    EXPECT_EQ (plainValue (processor, "smart"), 1.0f);
    EXPECT_EQ (plainValue (processor, "schpf"), 3.0f) << "each row its own step";

    // LISTEN: Delta while SC listen is on switches SC listen off.
    EXPECT_TRUE (run (fresh(), { "SC listen" }));
    EXPECT_EQ (plainValue (processor, "sclisten"), 1.0f);
    // Delta is turned on while SC listen is on, which switches SC listen off.
    EXPECT_TRUE (run (fresh(), { "Delta" }));
    EXPECT_EQ (plainValue (processor, "delta"), 1.0f);
    EXPECT_EQ (plainValue (processor, "sclisten"), 0.0f);
    EXPECT_TRUE (run (fresh(), { "Delta" }));
    EXPECT_EQ (plainValue (processor, "delta"), 0.0f);

    // MIDI learn.
    EXPECT_TRUE (run (fresh(), { "MIDI learn", "Learn", "Release" }));
    EXPECT_EQ (learn.learnTargetId(), "release");
    EXPECT_TRUE (run (fresh(), { "MIDI learn", "Cancel learn" }));
    // -1 means that no parameter is armed.
    EXPECT_EQ (learn.learnTargetIndex(), -1);
    bindController (learn, "mix", 7);
    bindController (learn, "output", 21);
    EXPECT_TRUE (run (fresh(), { "MIDI learn", "Forget CC 7  Dry/Wet" }));
    EXPECT_EQ (learn.ccForParameter ("mix"), -1);
    EXPECT_EQ (learn.ccForParameter ("output"), 21);
    // Arming before "Clear all" checks that it also cancels a pending learn, not only the
    // bindings.
    learn.armLearn ("amount");
    EXPECT_TRUE (run (fresh(), { "MIDI learn", "Clear all" }));
    EXPECT_TRUE (learn.mappings().empty());
    EXPECT_EQ (learn.learnTargetIndex(), -1);
    // The placeholder row appears again once every binding has gone, and it has no action.
    EXPECT_FALSE (run (fresh(), { "MIDI learn", "No mappings yet" })) << "nothing to run";

    // Init loads the defaults and stays out of the recent list.
    setPlainValue (processor, "amount", 9.0f);
    ASSERT_EQ (processor.platform->saveUserPreset ("Mine", {}, false), corvane::saveResult::saved);
    EXPECT_TRUE (run (fresh(), { "Init preset" }));
    EXPECT_EQ (processor.platform->currentName(), "Init");
    EXPECT_FLOAT_EQ (plainValue (processor, "amount"), 1.5f);
    // Loading Init must not add it to the recent presets list.
    EXPECT_FALSE (corvane::readRecentPresets().contains ("F:Init"));

    // Folders open through the kit's opener, made when missing, as one argument each.
    corvane::userPresetsFolder().deleteRecursively();
    EXPECT_TRUE (run (fresh(), { "Open presets folder" }));
    EXPECT_TRUE (corvane::userPresetsFolder().isDirectory());
    EXPECT_TRUE (run (fresh(), { "Open log folder" }));
    EXPECT_TRUE (kest::logFolder().isDirectory());
    // The recording launcher stores each call as "program|argument", one line per call, in order.
    EXPECT_EQ (opener.calls, lines ({ "xdg-open|" + corvane::userPresetsFolder().getFullPathName(),
                                                  "xdg-open|" + kest::logFolder().getFullPathName() }));

    // A regular file where the folder should be: nothing opens.
    kest::logFolder().deleteRecursively();
    // A regular file now sits at the folder's path, so the folder cannot be made.
    ASSERT_TRUE (kest::logFolder().replaceWithText ("in the way"));
    EXPECT_TRUE (run (fresh(), { "Open log folder" }));
    // The count stays at the two earlier calls.
    EXPECT_EQ (opener.calls.size(), 2);
    // Removed so that later tests can make the log folder again.
    kest::logFolder().deleteFile();

    // The support text reaches the clipboard.
    juce::SystemClipboard::copyTextToClipboard ("before");
    EXPECT_TRUE (run (fresh(), { "Copy system info" }));
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), corvane::ui::setupSummary (processor));

    // The preset file rows open their choosers.
    for (const auto* row : { "Load preset file", "Save preset file" })
    {
        EXPECT_TRUE (run (fresh(), { row + dots }));
        auto* chooser = editor->getFileChooser();
        ASSERT_NE (chooser, nullptr) << row;
        // Waits for the modal file dialog, closes it, and dispatches the pending messages so the
        // chooser is finished before the next row.
        EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [] { return dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()) != nullptr; }));
        juce::Component::getCurrentlyModalComponent()->exitModalState (0);
        EXPECT_TRUE (dispatchPending());
    }

    // Without an installed copy the manual is its web page, through the same opener.
    EXPECT_TRUE (run (fresh(), { "User manual" }));
    // Only the latest call is checked; the two folder calls come before it.
    EXPECT_EQ (opener.calls[opener.calls.size() - 1], "xdg-open|" + corvane::ui::manualWebPage());

    // The about card opens, once.
    const auto about = "About " + juce::String (kest::online::productName);
    EXPECT_TRUE (run (fresh(), { about }));
    auto* card = editor->getOpenAbout();
    ASSERT_NE (card, nullptr);
    EXPECT_TRUE (run (fresh(), { about }));
    EXPECT_EQ (editor->getOpenAbout(), card) << "an open card stays";
    // Closes the card and lets its closing messages run before teardown.
    editor->showAbout (false);
    EXPECT_TRUE (dispatchPending());
}

TEST_F (MainMenu, CheckNowAnswersInAWindow)
{
    // At 200 %: the answer is as large as the window's own text.
    editor->applyUiScale (2.0f, false);
    show();
    UpdateStub update;

    // Nothing newer: the checker's status in a message window.
    update.announce (kest::online::productVersion);
    EXPECT_TRUE (run (editor->buildMainMenu(), { "Check now" }));
    auto* alert = gui::waitForAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "VAMOR");
    EXPECT_TRUE (gui::alertText (*alert).contains ("up to date")) << gui::alertText (*alert);
    EXPECT_FLOAT_EQ (static_cast<juce::Component*> (alert)->getDesktopScaleFactor(), 2.0f) << "as large as the window";
    // The editor and the alert are captured together for the screenshot set.
    gui::saveScreenshot (gui::capture ({ editor.get(), alert }), "mainmenu", "check-now-up-to-date-200");
    alert->exitModalState (0);
    EXPECT_TRUE (gui::waitForNoAlert());

    // A newer version: the update alert.
    const auto text = vamor::test::signedText (vamor::test::makeDocument ("9.1.0"));
    kest::online::UpdateChecker::instance().fetch = [text] (const juce::URL&, const juce::String&, int) { return text; };
    EXPECT_TRUE (run (editor->buildMainMenu(), { "Check now" }));
    alert = gui::waitForAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Update available");
    EXPECT_FLOAT_EQ (static_cast<juce::Component*> (alert)->getDesktopScaleFactor(), 2.0f) << "as large as the window";
    alert->exitModalState (0);
    EXPECT_TRUE (gui::waitForNoAlert());
}

TEST_F (MainMenu, TheUpdateRowShowsTheUpdate)
{
    show();
    UpdateStub update;
    update.announce ("9.1.0");
    EXPECT_TRUE (run (editor->buildMainMenu(), { "Update available: 9.1.0" + dots }));
    auto* alert = gui::waitForAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Update available");
    alert->exitModalState (0);
    EXPECT_TRUE (dispatchPending());
}

TEST_F (MainMenu, RowsRunAfterTheWindowClosedDoNothing)
{
    // Recording the opener keeps the folder rows run below from launching any program.
    vamor::test::RecordingLauncher opener;
    bindController (learn, "mix", 7);
    ASSERT_EQ (processor.platform->saveUserPreset ("Mine", {}, false), corvane::saveResult::saved);
    const auto menu = editor->buildMainMenu();

    std::vector<std::function<void()>> actions;
    // A std::function is used so the lambda can call itself through its reference capture. It
    // gathers the actions of every level, submenus included.
    const std::function<void (const juce::PopupMenu&)> collect = [&] (const juce::PopupMenu& m)
    {
        for (juce::PopupMenu::MenuItemIterator it (m); it.next();)
        {
            if (it.getItem().action != nullptr)
                actions.push_back (it.getItem().action);
            if (it.getItem().subMenu != nullptr)
                collect (*it.getItem().subMenu);
        }
    };
    collect (menu);
    // Over 30 actions means the walk reached the submenus as well as the top level.
    ASSERT_GT (actions.size(), 30u);

    // The editor is destroyed before any action runs, so every row runs after its window has gone.
    editor.reset();
    for (auto& action : actions)
        action();
    EXPECT_TRUE (dispatchPending());

    // The editor's rows do nothing; the rest act on what they captured (parameters, settings, folders).
    EXPECT_EQ (learn.ccForParameter ("mix"), 7) << "Clear all";
    // No target is armed, so no Learn row took effect.
    EXPECT_EQ (learn.learnTargetIndex(), -1) << "Learn";
    // The current preset is still "Mine", so the "Init preset" row did nothing.
    EXPECT_EQ (processor.platform->currentName(), "Mine") << "Init preset";
    EXPECT_EQ (plainValue (processor, "delta"), 0.0f) << "Delta";
    EXPECT_FLOAT_EQ (processor.platform->uiScale(), 0.0f) << "UI size";
    // No modal component is open, so neither a chooser nor a dialog was made.
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << "no chooser, no dialog";
}

//==============================================================================
class MainMenuWindow : public MainMenu,
                       public ::testing::WithParamInterface<float>
{
protected:
    // The pointer is moved over the key before the click, as a real pointer would be, then the
    // test waits for the menu window to appear.
    juce::Component* openByClick()
    {
        auto& key = editor->getTopBar().getMenuKey();
        gui::hover (key, centreOf (key));
        gui::click (key);
        return gui::waitForMenu();
    }

    // The parentless tooltip window that shows tips over the editor's menus.
    juce::TooltipWindow* menuTipWindow() const { return editor->getMenuTooltips().getWindow(); }

    // Turns the tooltips over through the menu, as a user does, and returns the message
    // that follows (null when none does).
    juce::AlertWindow* flipTooltipsForAMessage()
    {
        // Returns null as soon as the menu fails to open or the row cannot be picked, without
        // waiting for an alert.
        return openByClick() != nullptr && gui::pickMenuItem ("Tooltips") ? gui::waitForAlert() : nullptr;
    }

    // Closes the message with Return and turns the tooltips back on through the menu:
    // true once the window shows them again.
    bool closeMessageAndFlipTooltipsBack()
    {
        // The chain stops at the first step that fails. The last step waits until the editor has a
        // tooltip window again.
        return gui::pressKey (juce::KeyPress (juce::KeyPress::returnKey)) && gui::waitForNoAlert() && openByClick() != nullptr
            && gui::pickMenuItem ("Tooltips") && pumpMessages (vamor::test::conditionDeadlineMs, [this] { return editor->getTooltipWindow() != nullptr; });
    }
};

TEST_P (MainMenuWindow, OpensUnderItsKeyWithHelpLinesAndSizeSteps)
{
    // The editor is reopened after the platform scale is set, so it opens at the parameter's
    // scale.
    editor.reset();
    processor.platform->setUiScale (GetParam());
    editor = openEditor (processor);
    show();

    auto* menu = openByClick();
    ASSERT_NE (menu, nullptr);
    EXPECT_NE (gui::findMenuItem (*menu, "Init preset"), nullptr);
    EXPECT_NE (gui::findMenuItem (*menu, "About VAMOR"), nullptr);
    // The width must be at least 236 px scaled, less 1 for rounding. At 0.75 that is 177 − 1 =
    // 176.
    EXPECT_GE (menu->getScreenBounds().getWidth(), juce::roundToInt (236.0f * GetParam()) - 1);
    const auto key = editor->getTopBar().getMenuKey().getScreenBounds();
    // The tolerance grows with the scale: at 2.0 it is 12 × 2 + 2 = 26 px.
    EXPECT_NEAR (menu->getScreenY(), key.getBottom(), 12.0f * GetParam() + 2.0f) << "under the menu key";
    gui::saveScreenshot (gui::capture ({ editor.get(), menu }), "mainmenu", "main-menu-" + percentOf (GetParam()));

    // Hovering a row shows its help line in the menu's tooltip window.
    auto* smartItem = gui::findMenuItem (*menu, "Smart release");
    ASSERT_NE (smartItem, nullptr);
    // The TipRow is the first child of the menu's item component.
    auto* smart = dynamic_cast<kest::TipRow*> (smartItem->getChildComponent (0));
    ASSERT_NE (smart, nullptr);
    ASSERT_NE (menuTipWindow(), nullptr) << "tips over the menu while it is open";
    // Hovers at a point inside the row, so the row's tip is the one asked for.
    gui::hover (*smart, { 40.0f, 10.0f });
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [this] { return menuTipWindow()->isVisible(); }));
    EXPECT_EQ (menuTipWindow()->getTipFor (*smart), corvane::ui::controlHelpText ("smart"));
    // The tip shows in the menu's tooltip window, while the editor's tooltip window stays hidden.
    EXPECT_FALSE (editor->getTooltipWindow()->isVisible()) << "the editor's own tips stay in its window";
    gui::saveScreenshot (gui::capture ({ editor.get(), menu, menuTipWindow() }), "mainmenu",
                         "main-menu-tip-" + percentOf (GetParam()));

    // The SOUND section with a choice open.
    gui::hover (*gui::findMenuItem (*menu, "Range"), { 40.0f, 10.0f });
    auto* sub = gui::waitForMenu (vamor::test::conditionDeadlineMs, menu);
    ASSERT_NE (sub, nullptr) << "the submenu opens on hover";
    ASSERT_NE (gui::findMenuItem (*sub, "60 dB"), nullptr);
    gui::saveScreenshot (gui::capture ({ editor.get(), menu, sub }), "mainmenu",
                         "main-menu-sound-" + percentOf (GetParam()));

    // 150 % through the menu's own windows.
    // The real pointer moves with each step: menus follow it between events.
    gui::hover (*gui::findMenuItem (*menu, "UI size"), { 40.0f, 10.0f });
    // A SafePointer is used so the step reads as null if its menu window closes while the messages
    // are pumped.
    juce::Component::SafePointer<juce::Component> step;
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&step]
    {
        auto* top = gui::topmostMenuWindow();
        step = top != nullptr ? gui::findMenuItem (*top, "150 %") : nullptr;
        return step != nullptr;
    }));
    // Waits about 300 ms after the step appears and before clicking it; the result of this wait is
    // not checked.
    const auto shown = juce::Time::getMillisecondCounter();
    pumpMessages (2000, [shown] { return juce::Time::getMillisecondCounter() > shown + 300; });
    ASSERT_NE (step, nullptr);
    gui::hover (*step, centreOf (*step));
    gui::click (*step);
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [this] { return editor->getWidth() == 1440; }));
    EXPECT_EQ (editor->getHeight(), 510);
    EXPECT_FLOAT_EQ (processor.platform->uiScale(), 1.5f);
    // The menu's tooltip window goes away once the menu closes after the pick.
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [this] { return menuTipWindow() == nullptr; })) << "the menu's tips go with it";
}

TEST_P (MainMenuWindow, ASettingsChangeThatCannotBeSavedIsToldOnceAndHolds)
{
    editor.reset();
    processor.platform->setUiScale (GetParam());
    editor = openEditor (processor);
    show();

    // From a quiet store: nothing an earlier step changed is still to be written.
    ASSERT_TRUE (kest::settings::flush (vamor::test::conditionDeadlineMs));

    // A file stands where the settings folder should be: no change can be saved. It
    // goes (however the test ends: the later tests need the folder) with the folder
    // back in its place in one step, as the writer tries again on its own meanwhile.
    vamor::test::FileInPlaceOfFolder blocked (kest::settings::folder());
    // The guard is checked at once, so the rest of the test runs with the folder blocked.
    ASSERT_TRUE (blocked.isInPlace());

    // Turning tooltips off is a settings change that cannot be written, so a message follows.
    auto* alert = flipTooltipsForAMessage();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (gui::alertText (*alert), "VAMOR. Settings could not be saved: the settings folder cannot be made. "
                                        "Your changes stay in effect until the host is closed.");
    EXPECT_EQ (gui::alertButtons (*alert), "OK");
    EXPECT_FLOAT_EQ (static_cast<juce::Component*> (alert)->getDesktopScaleFactor(), GetParam()) << "as large as the window";
    gui::saveScreenshot (gui::capture ({ editor.get(), alert }), "mainmenu",
                         "settings-not-saved-" + percentOf (GetParam()));
    // The change applies in the editor even though it was not saved.
    EXPECT_EQ (editor->getTooltipWindow(), nullptr) << "the change holds in this run";
    EXPECT_FALSE (kest::settings::readBool (kest::settings::keys::tooltips, true));

    // The next change fails too, and says nothing more.
    ASSERT_TRUE (closeMessageAndFlipTooltipsBack());
    // The second failed save leaves nothing new to report.
    EXPECT_EQ (kest::settings::takeSaveFailure(), "") << "nothing new to tell";
    EXPECT_TRUE (dispatchPending());
    EXPECT_EQ (gui::topmostAlertWindow(), nullptr);
}

// The favourites as long as the settings file takes them: one more (a star in the
// preset browser) is not kept, and the window says so once.
TEST_P (MainMenuWindow, AChangeTooLargeForTheSettingsFileIsToldOnce)
{
    editor.reset();
    processor.platform->setUiScale (GetParam());
    editor = openEditor (processor);
    show();

    // Fills the favourites with exactly maxLinesPerValue entries, the most that one value may
    // hold.
    juce::StringArray full;
    for (int i = 0; i < kest::settings::maxLinesPerValue; ++i)
        full.add ("U:Preset " + juce::String (i));
    kest::settings::write (kest::settings::keys::favourites, full.joinIntoString ("\n"));
    ASSERT_TRUE (kest::settings::flush (vamor::test::conditionDeadlineMs));
    // The favourites are removed however the test ends, so later tests start without the full
    // list.
    const juce::ScopeGuard emptied { [] { kest::settings::remove (kest::settings::keys::favourites); } };

    // One more favourite would pass the limit, so the change is refused and reported.
    corvane::changeFavourites ({ "F:Room Nuke" }, {});
    auto* alert = gui::waitForAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (gui::alertText (*alert), "VAMOR. A settings change was not kept: the settings would be too large.");
    EXPECT_EQ (gui::alertButtons (*alert), "OK");
    gui::saveScreenshot (gui::capture ({ editor.get(), alert }), "mainmenu", "settings-change-refused-" + percentOf (GetParam()));
    // The list keeps its earlier length.
    EXPECT_EQ (corvane::readFavourites().size(), full.size()) << "not kept";

    ASSERT_TRUE (gui::pressKey (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (gui::waitForNoAlert());
    // Closing the message leaves nothing more to report.
    EXPECT_FALSE (kest::settings::hasSomethingToTell());
    EXPECT_TRUE (dispatchPending());
    EXPECT_EQ (gui::topmostAlertWindow(), nullptr);
}

TEST_P (MainMenuWindow, ADamagedSettingsFileThatIsReplacedIsKeptAndToldOnce)
{
    editor.reset();
    processor.platform->setUiScale (GetParam());
    editor = openEditor (processor);
    show();

    // Another program left the file cut off: the favourites in it can't be read.
    ASSERT_TRUE (kest::settings::flush (vamor::test::conditionDeadlineMs));
    // The damaged file and its kept copy sit side by side in the settings folder.
    const auto file = kest::settings::folder().getChildFile ("settings.xml");
    const auto copy = kest::settings::folder().getChildFile ("settings.xml.damaged");
    // Any earlier copy is deleted, so the check below sees only a copy made by this run.
    copy.deleteFile();
    // The document stops in the middle of an element, so it cannot be parsed.
    const std::string damaged ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                               "  <VALUE name=\"favourites\" val=\"U:Mine&#10;F:Room Nuke\"/>\n  <VALUE name=\"too");
    ASSERT_TRUE (file.replaceWithData (damaged.data(), damaged.size()));

    // The tooltips change makes the settings store meet the damaged file, which is replaced and
    // reported.
    auto* alert = flipTooltipsForAMessage();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (gui::alertText (*alert), "VAMOR. The settings file was damaged and could not be read, so it has been replaced. "
                                        "The damaged file is kept beside it as settings.xml.damaged.");
    EXPECT_EQ (gui::alertButtons (*alert), "OK");
    gui::saveScreenshot (gui::capture ({ editor.get(), alert }), "mainmenu",
                         "settings-file-damaged-" + percentOf (GetParam()));
    // The kept copy holds the damaged bytes unchanged.
    EXPECT_EQ (copy.loadFileAsString().toStdString(), damaged);
    EXPECT_FALSE (kest::settings::readBool (kest::settings::keys::tooltips, true)) << "the change holds";

    // The next change goes to the sound file it left, and says nothing.
    ASSERT_TRUE (closeMessageAndFlipTooltipsBack());
    // The second change is written, then the test checks that nothing new is reported and the kept
    // copy is not touched.
    ASSERT_TRUE (kest::settings::flush (vamor::test::conditionDeadlineMs));
    EXPECT_FALSE (kest::settings::hasSomethingToTell());
    EXPECT_TRUE (dispatchPending());
    EXPECT_EQ (gui::topmostAlertWindow(), nullptr);
    EXPECT_EQ (copy.loadFileAsString().toStdString(), damaged);
}

// Runs each MainMenuWindow test at 75, 100 and 200 %, and names each run with scaleName.
INSTANTIATE_TEST_SUITE_P (Scales, MainMenuWindow, ::testing::Values (0.75f, 1.0f, 2.0f), scaleName);
} // namespace
