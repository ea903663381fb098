#pragma once

#include "tests/gui/editor/EditorTestSupport.h"

#include "kit/presets/PresetMetaPlate.h"

// A real editor window for the preset dialogs, and what a user sees of them:
// the metadata card, the kit's questions and messages, JUCE's file chooser.
namespace vamor::test::presetdialogs
{
namespace gui = vamor::test::gui;

class PresetDialogs : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the editor at a scale in a window of its own.
    void open (float scale);
    void closeEditor();

    kest::PresetMetaPlate* plate();
    // Waits for the card and for its first box to take the focus.
    kest::PresetMetaPlate* waitForPlate();
    juce::Button* topKey (const juce::String& name);

    // The editor's window, and the screen over the editor and another window.
    void shoot (const juce::String& name);
    void shootScreen (const juce::String& name, juce::Component& other);

    VamorProcessor processor;
    std::unique_ptr<VamorEditor> editor;
    std::unique_ptr<gui::TestWindow> window;
};

// A folder of the test's own under the temporary HOME, emptied.
juce::File scratchFolder();

juce::String messageOf (juce::AlertWindow& alert);
// Clicks the button through the alert's peer; false when there is none.
bool pressAlertButton (juce::AlertWindow& alert, const juce::String& text);

juce::FileChooserDialogBox* waitForChooser();
juce::FileBrowserComponent* browserOf (juce::FileChooserDialogBox& chooser);
// Types a name (or a full path) into the chooser and presses its button.
bool chooseFile (juce::FileChooserDialogBox& chooser, const juce::String& name);
bool cancelChooser (juce::FileChooserDialogBox& chooser);
} // namespace vamor::test::presetdialogs
