/*
 * Drives a real editor window for the preset-dialog tests and finds and works what it shows. SetUp
 * wipes the user presets path, the Documents folder and the shared preset cache, so each test
 * starts at Init with nothing saved. `open` builds the editor at a UI scale inside a TestWindow,
 * and TearDown closes it and checks the X error log. The free helpers locate the metadata plate,
 * the top bar's buttons, alert messages and JUCE's modal file chooser. They act through clicks,
 * then pump messages until a condition holds or the deadline passes.
 */
#include "tests/gui/presetfiles/PresetDialogsSupport.h"

#include "core/presets/PresetStore.h"
#include "core/presets/UserPresetCache.h"
#include "kit/look/AlertLook.h"

#include <algorithm>

namespace vamor::test::presetdialogs
{
using vamor::test::pumpMessages;

namespace
{
// Depth-first search that checks each child before its descendants, so a matching child wins over
// a match deeper inside it. Returns nullptr when nothing under the parent has the type.
template <typename Type>
Type* findInside (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child))
            return found;
        if (auto* found = findInside<Type> (*child))
            return found;
    }
    return nullptr;
}
} // namespace

void PresetDialogs::SetUp()
{
    gui::clearXErrors();
    // Clears whatever an earlier test left at the presets path, whether a folder or a regular file
    // put there to block it. The first save then makes the folder afresh.
    corvane::userPresetsFolder().deleteRecursively();
    corvane::userPresetsFolder().deleteFile();
    // Documents is removed too: the export test expects the chooser to start there only once the
    // test itself has made the folder.
    juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).deleteRecursively();
    // The process-wide cache would otherwise still list presets whose files were just deleted.
    corvane::UserPresetCache::shared().clear();
}

void PresetDialogs::TearDown()
{
    // Closing comes before the error check so that anything logged while the windows go down is
    // counted.
    closeEditor();
    gui::parkPointer();
    vamor::test::editor::expectNoXErrors();
}

void PresetDialogs::open (float scale)
{
    processor.platform->setUiScale (scale);
    editor = vamor::test::editor::openEditor (processor);
    window = std::make_unique<gui::TestWindow> (*editor);
    ASSERT_TRUE (window->isReady());
}

void PresetDialogs::closeEditor()
{
    // The window goes before the editor it shows, so it never holds a deleted component.
    window.reset();
    editor.reset();
}

kest::PresetMetaPlate* PresetDialogs::plate()
{
    // Gives nullptr when no editor is open, so callers may poll it after closeEditor.
    return editor != nullptr ? vamor::test::editor::metaPlateOf (*editor) : nullptr;
}

kest::PresetMetaPlate* PresetDialogs::waitForPlate()
{
    kest::PresetMetaPlate* found = nullptr;
    // The plate counts as ready only once its name box or its description box has the keyboard
    // focus. The save card starts on the name, the edit card on the description, because its name
    // is read-only. If the deadline passes, the last plate seen is returned even without the
    // focus.
    pumpMessages (vamor::test::conditionDeadlineMs, [&]
    {
        found = plate();
        return found != nullptr
            && (found->getNameBox().hasKeyboardFocus (true) || found->getDescriptionBox().hasKeyboardFocus (true));
    });
    return found;
}

juce::Button* PresetDialogs::topKey (const juce::String& name)
{
    // Only the top bar's direct children are searched, and they are matched by component name, not
    // by their text.
    for (auto* child : editor->getTopBar().getChildren())
        if (auto* key = dynamic_cast<juce::Button*> (child); key != nullptr && key->getName() == name)
            return key;
    return nullptr;
}

void PresetDialogs::shoot (const juce::String& name)
{
    // The scale's percent goes into the file name, so runs at several scales each keep their own
    // picture.
    gui::saveScreenshot (gui::capture (*editor), "presetfiles",
                         name + "-" + vamor::test::gui::percentOf (editor->getUiScale()));
}

void PresetDialogs::shootScreen (const juce::String& name, juce::Component& other)
{
    // Captures the editor together with a second window, such as an alert or chooser that is not
    // inside the editor.
    gui::saveScreenshot (gui::capture ({ editor.get(), &other }), "presetfiles",
                         name + "-" + vamor::test::gui::percentOf (editor->getUiScale()));
}

juce::File scratchFolder()
{
    // Each call deletes and remakes the folder, so a second call wipes what the first one wrote.
    auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("scratch");
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

juce::String messageOf (juce::AlertWindow& alert)
{
    // The message is read from a property that the kit's alert look stores on the window.
    return alert.getProperties()[kest::alertMessageProperty].toString();
}


bool pressAlertButton (juce::AlertWindow& alert, const juce::String& text)
{
    auto* button = gui::buttonWithText (alert, text);
    if (button == nullptr)
        return false;
    gui::click (*button);
    return true;
}

juce::FileChooserDialogBox* waitForChooser()
{
    juce::FileChooserDialogBox* chooser = nullptr;
    pumpMessages (vamor::test::conditionDeadlineMs, [&]
    {
        // The chooser counts only when it is the current modal component, is showing and has a
        // peer, so clicks sent through its peer reach it. If the deadline passes, the last value
        // seen is returned, which may be null or a chooser not yet showing.
        chooser = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
        return chooser != nullptr && chooser->isShowing() && chooser->getPeer() != nullptr;
    });
    return chooser;
}

juce::FileBrowserComponent* browserOf (juce::FileChooserDialogBox& chooser)
{
    return findInside<juce::FileBrowserComponent> (chooser);
}

bool chooseFile (juce::FileChooserDialogBox& chooser, const juce::String& name)
{
    auto* browser = browserOf (chooser);
    if (browser == nullptr)
        return false;
    browser->setFileName (name);

    // The dialog enables its button once the browser has told it of the new name.
    auto* ok = gui::buttonWithText (chooser, browser->getActionVerb());
    // The button is found by the browser's own action verb, so the same code presses it in both
    // load and save choosers.
    if (ok == nullptr || ! pumpMessages (vamor::test::conditionDeadlineMs, [ok] { return ok->isEnabled(); }))
        return false;
    gui::click (*ok);
    return true;
}

bool cancelChooser (juce::FileChooserDialogBox& chooser)
{
    auto* cancel = gui::buttonWithText (chooser, "Cancel");
    if (cancel == nullptr)
        return false;
    gui::click (*cancel);
    // Succeeds once no file chooser is the current modal component. It gives false if one is still
    // modal at the deadline.
    return pumpMessages (vamor::test::conditionDeadlineMs, [] { return dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()) == nullptr; });
}
} // namespace vamor::test::presetdialogs
