/*
 * Turns the factory quick-start table into panel tiles, each with a summary taken from the
 * non-user browser entry of the same preset name, and picks which tile starts selected by matching
 * the current preset name.
 */
#include "editor/QuickStartTiles.h"
#include "core/presets/FactoryPresets.h"

namespace corvane::ui
{
std::vector<QuickStartPanel::Tile> quickStartPanelTiles (const std::vector<BrowserEntry>& entries)
{
    std::vector<QuickStartPanel::Tile> tiles;
    for (const auto& tile : quickStartTiles())
    {
        // A user preset of the same name does not speak for the factory one.
        juce::String summary;
        // When several factory entries match, the last one's summary is kept.
        for (const auto& entry : entries)
            if (! entry.isUser && entry.name == tile.presetName)
                summary = presetSummary (entry);

        tiles.push_back ({ tile.title, tile.description, summary, tile.presetName });
    }
    return tiles;
}

int quickStartSelection (const std::vector<QuickStartPanel::Tile>& tiles, const juce::String& currentName)
{
    int selected = 0;
    for (int i = 0; i < (int) tiles.size(); ++i)
        if (tiles[(size_t) i].presetName == currentName)
            selected = i;
    return selected;
}
} // namespace corvane::ui
