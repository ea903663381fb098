#pragma once

#include "editor/BrowserEntry.h"
#include "editor/QuickStartPanel.h"

namespace corvane::ui
{
// The quick start's tiles, in the factory table's quick-start order, each with the
// settings summary of its factory preset (empty when the preset has no entry).
std::vector<QuickStartPanel::Tile> quickStartPanelTiles (const std::vector<BrowserEntry>& entries);

// The tile to select first: the last one whose preset has this name, else 0.
int quickStartSelection (const std::vector<QuickStartPanel::Tile>& tiles, const juce::String& currentName);
} // namespace corvane::ui
