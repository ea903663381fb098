#pragma once

#include "editor/BrowserEntry.h"
#include "kit/PresetBrowser.h"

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

// The browser's data source for one processor: the presets, lists and file
// operations. load, editMeta, saveAs, close and the keep-open pair are the
// editor's. The members that reach the processor must not outlive it.
kest::PresetBrowser::Callbacks presetCallbacks (VamorProcessor& processor);
} // namespace corvane::ui
