#include "editor/VamorEditor.h"
#include "editor/PlateOptions.h"
#include "core/VamorProcessor.h"
#include "core/presets/PresetExport.h"
#include "core/presets/PresetStore.h"
#include "kit/dialogs/Dialogs.h"
#include "kit/look/AlertLook.h"

namespace
{
// JUCE 7's "native" chooser on Linux runs zenity or kdialog: it changes the
// host's working folder, sets WINDOWID in the host's environment (unsafe beside
// threads that read it) and waits on child processes. Its own chooser does none
// of that; other systems keep their native dialogs.
#if JUCE_LINUX || JUCE_BSD
constexpr bool nativeFileDialogs = false;
#else
constexpr bool nativeFileDialogs = true;
#endif

constexpr float cardScale = 16.0f / 15.0f;
constexpr const char* presetFilePattern = "*.vamor";

const juce::String writeFailedText ("The preset could not be saved: the presets folder is not writable.");

// Where the choosers open: the presets folder, else Documents, else home. A
// chooser given nothing would open in the host's working folder.
juce::File presetDialogFolder()
{
    for (const auto& folder : { corvane::userPresetsFolder(),
                                juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                juce::File::getSpecialLocation (juce::File::userHomeDirectory) })
        if (folder.getFullPathName().isNotEmpty() && folder.isDirectory())
            return folder;

    return {};
}

juce::String quoted (const juce::String& text)
{
    return "\"" + text + "\"";
}
} // namespace

void VamorEditor::saveCurrentPreset()
{
    switch (vamorProcessor.platform->saveCurrentPreset())
    {
        case corvane::saveResult::saved:        refreshPresetBrowser(); break;
        case corvane::saveResult::unusableName: showSaveAs(); break;
        case corvane::saveResult::writeFailed:  showMessage (writeFailedText); break;
        default: break;
    }
}

void VamorEditor::showSaveAs()
{
    const auto record = vamorProcessor.platform->makePresetRecord();
    openCard = kest::PresetMetaPlate::show (view, "Save preset", true,
                                            { record.name, record.meta.category, record.meta.tags, record.meta.description },
                                            corvane::ui::plateOptions(),
                                            [safe = juce::Component::SafePointer<VamorEditor> (this)] (const kest::PresetMetaPlate::Values& v)
                                            {
                                                auto* editor = safe.getComponent();
                                                return editor != nullptr
                                                    && editor->saveAsWith (v.name, v.category, v.tags, v.description, {});
                                            },
                                            cardScale);
}

bool VamorEditor::saveAsWith (const juce::String& name, const juce::String& category, const juce::StringArray& tags,
                              const juce::String& description, const corvane::UserPresetPath& replacing)
{
    corvane::UserPresetPath existing;
    switch (vamorProcessor.platform->saveUserPreset (name, { category, tags, description }, replacing, existing))
    {
        case corvane::saveResult::saved:
            refreshPresetBrowser();
            return true;

        case corvane::saveResult::exists:
            // The card stays open under the question: CANCEL goes back to it as
            // it was typed, REPLACE saves and closes it. The question names the
            // file REPLACE writes over, and REPLACE writes over no other: should
            // the name lead elsewhere by then, it is asked about again.
            kest::askYesNo (&view, &menuLook, "Save preset",
                            "A preset named " + quoted (existing.name) + " exists. Replace it?",
                            "REPLACE", "CANCEL",
                            act (*this, [name, category, tags, description, existing] (VamorEditor& editor)
                            {
                                if (editor.saveAsWith (name, category, tags, description, existing) && editor.openCard != nullptr)
                                    editor.openCard->close();
                            }));
            return false;

        case corvane::saveResult::unusableName:
            showMessage ("Please give the preset a name a file can have.");
            return false;

        case corvane::saveResult::writeFailed:
            showMessage (writeFailedText);
            return false;

        default:
            return false;
    }
}

void VamorEditor::showEditMeta (const juce::String& name)
{
    showEditMeta (corvane::findUserPreset (name));
}

void VamorEditor::showEditMeta (const corvane::UserPresetPath& file)
{
    const auto record = corvane::readPresetFile (file);
    if (! record.has_value())
        return;

    openCard = kest::PresetMetaPlate::show (view, "Edit preset", false,
                                            { file.name, record->meta.category, record->meta.tags, record->meta.description },
                                            corvane::ui::plateOptions(),
                                            [safe = juce::Component::SafePointer<VamorEditor> (this), file] (const kest::PresetMetaPlate::Values& v)
                                            {
                                                auto* editor = safe.getComponent();
                                                return editor != nullptr && editor->applyMetaEdit (file, v);
                                            },
                                            cardScale);
}

bool VamorEditor::applyMetaEdit (const corvane::UserPresetPath& file, const kest::PresetMetaPlate::Values& values)
{
    // The card keeps the name fixed. A failed rewrite keeps the card open with
    // what was typed, and says so.
    const bool written = vamorProcessor.platform->updateUserPresetMeta (file, { values.category, values.tags, values.description });
    refreshPresetBrowser();
    if (! written)
        showMessage (writeFailedText);
    return written;
}

void VamorEditor::askDeleteForGood (const corvane::UserPresetPath& file)
{
    kest::askYesNo (&view, &menuLook, "Delete preset", "The trash can't take it. Delete it for good?", "DELETE", "CANCEL",
                    act (*this, [file] (VamorEditor& editor)
                    {
                        editor.vamorProcessor.platform->deleteUserPreset (file, corvane::DeleteMode::forGood);
                        editor.refreshPresetBrowser();
                    }),
                    kest::ReturnAnswers::no);
}

//==============================================================================
void VamorEditor::loadPresetFile()
{
    launchFileChooser ("Load preset file", presetDialogFolder(),
                       juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                       &VamorEditor::importPresetFile);
}

void VamorEditor::importPresetFile (const juce::FileChooser& chooser)
{
    const auto file = chooser.getResult();
    if (file.getFullPathName().isEmpty())
        return;

    // The Platform reads through the preset reader: size cap, untrusted XML, regular files only.
    if (! vamorProcessor.platform->loadPresetFile (file))
        showMessage ("This is not a " + juce::String ("VAMOR") + " preset file.");
}

void VamorEditor::savePresetFile()
{
    const auto name = juce::File::createLegalFileName (vamorProcessor.platform->currentName());
    launchFileChooser ("Save preset file", presetDialogFolder().getChildFile (name + ".vamor"),
                       juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                           | juce::FileBrowserComponent::warnAboutOverwriting,
                       &VamorEditor::exportPresetFile);
}

void VamorEditor::exportPresetFile (const juce::FileChooser& chooser)
{
    const auto chosen = chooser.getResult();
    if (chosen.getFullPathName().isEmpty())
        return;

    // The chooser asked about the name as typed; "Kick" is written as Kick.vamor,
    // which it never looked at.
    if (! corvane::exportReplacesUnaskedFile (chosen))
    {
        writePresetFileAs (chosen);
        return;
    }

    kest::askYesNo (&view, &menuLook, "Save preset file",
                    "A file named " + quoted (corvane::presetExportTarget (chosen).getFileName()) + " exists. Replace it?",
                    "REPLACE", "CANCEL",
                    act (*this, [chosen] (VamorEditor& editor) { editor.writePresetFileAs (chosen); }));
}

void VamorEditor::writePresetFileAs (const juce::File& chosen)
{
    if (! vamorProcessor.platform->savePresetFileAs (chosen))
        showMessage ("The preset file could not be written.");

    refreshPresetBrowser();
}

void VamorEditor::launchFileChooser (const juce::String& title, const juce::File& start, int modeFlags,
                                     void (VamorEditor::*onResult) (const juce::FileChooser&))
{
    closeFileChooser();
    fileChooser = std::make_unique<juce::FileChooser> (title, start, presetFilePattern, nativeFileDialogs);
    fileChooser->launchAsync (modeFlags, [safe = juce::Component::SafePointer<VamorEditor> (this), onResult] (const juce::FileChooser& chooser)
    {
        if (auto* editor = safe.getComponent())
            (editor->*onResult) (chooser);
    });

    // JUCE's own chooser is made modal before launchAsync returns.
    if (! nativeFileDialogs)
        fileChooserWindow = juce::Component::getCurrentlyModalComponent();
}

void VamorEditor::closeFileChooser()
{
    // JUCE's chooser asks its own questions (overwrite, new folder) in alert
    // windows that outlive it; close those stacked over it. Kit dialogs are left
    // to their own parents.
    if (auto* window = fileChooserWindow.getComponent(); window != nullptr && window->isCurrentlyModal (false))
    {
        auto& modal = *juce::ModalComponentManager::getInstance();
        juce::Array<juce::Component::SafePointer<juce::Component>> above;
        for (int i = 0; i < modal.getNumModalComponents() && modal.getModalComponent (i) != window; ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (i)))
                if (! alert->getProperties().contains (kest::alertMessageProperty))
                    above.add (alert);

        for (auto& alert : above)
            if (alert != nullptr)
                kest::closeModalWindow (*alert);
    }

    fileChooser.reset();
    fileChooserWindow = nullptr;
}

void VamorEditor::refreshPresetBrowser()
{
    // The kept preset records already know a file the Platform wrote.
    if (auto* browser = getOpenBrowser())
    {
        browser->refresh();
        browser->repaint();
    }
}
