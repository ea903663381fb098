#pragma once

#include "editor/BrowserEntry.h"
#include "core/presets/UserPresetPath.h"
#include "kit/presets/PresetBrowser.h"

class VamorProcessor;

namespace corvane::ui
{
kest::PresetBrowser::Item toBrowserItem (const BrowserEntry& entry);
std::vector<kest::PresetBrowser::Item> toBrowserItems (const std::vector<BrowserEntry>& entries);

// The row chip's colours for "SLAM", "EXPAND" or "GATE".
kest::PresetBrowser::ChipLook modeChipLook (const juce::String& chip);

// Shows the presets folder in the desktop's file manager (no file manager can be
// told which file to select through the opener), through the kit's one opener,
// kest::openExternally, never through a shell. A missing folder opens nothing.
void showPresetsFolder();

// What the feed asks of the window it serves; either may be empty.
struct PresetFeedHooks
{
    // Opens the edit card for a user preset's file.
    std::function<void (const UserPresetPath&)> editUserPreset;
    // The trash could not take a preset being deleted, which is still there:
    // asks whether to delete it for good.
    std::function<void (const UserPresetPath&)> trashRefused;
};

// The browser's data source for one processor: the presets, lists and file
// operations. A user row stands for the file it was listed from (two files may
// show one name, and a name that is not UTF-8 shows as another): loading,
// editing, renaming and deleting reach that file. saveAs, close and the
// keep-open pair are the editor's. The members that reach the processor must
// not outlive it.
kest::PresetBrowser::Callbacks presetCallbacks (VamorProcessor& processor, PresetFeedHooks hooks = {});
} // namespace corvane::ui
