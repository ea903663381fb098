/*
 * Tests the glue between the factory preset table and the quick-start panel. quickStartPanelTiles
 * copies each row of corvane::quickStartTiles and fills in its summary from the last factory
 * browser entry of the same name, leaving it empty when there is none and ignoring user entries.
 * quickStartSelection picks the tile to select for the current preset name.
 */
#include "core/presets/FactoryPresets.h"
#include "editor/QuickStartTiles.h"

#include "tests/support/JuceTestEnvironment.h"

#include <gtest/gtest.h>

using namespace corvane::ui;

namespace
{
// User and factory entries get different "amount" and "mode" values, so their summaries can be
// told apart.
BrowserEntry entry (const juce::String& name, bool isUser, float amount)
{
    BrowserEntry e;
    e.isUser = isUser;
    e.name = name;
    e.values.set ("amount", amount);
    e.values.set ("mode", isUser ? 2.0f : 0.0f);
    return e;
}
} // namespace

TEST (QuickStartTiles, EachTileTakesTheSummaryOfItsFactoryPreset)
{
    const auto& table = corvane::quickStartTiles();
    // The test needs at least three rows because it uses tiles 0, 1 and 2.
    ASSERT_GE (table.size(), 3u);

    // Tile 0: a factory entry and, later, a user file of the same name.
    // Tile 1: two factory entries of its name (the last counts). Tile 2: none.
    const std::vector<BrowserEntry> entries {
        entry (table[0].presetName, false, 4.0f),
        entry (table[1].presetName, false, 1.0f),
        entry (table[1].presetName, false, 7.0f),
        entry (table[0].presetName, true, 9.0f),
    };

    const auto tiles = quickStartPanelTiles (entries);
    ASSERT_EQ (tiles.size(), table.size());
    for (size_t i = 0; i < tiles.size(); ++i)
    {
        EXPECT_EQ (tiles[i].title, table[i].title);
        EXPECT_EQ (tiles[i].description, table[i].description);
        EXPECT_EQ (tiles[i].presetName, table[i].presetName);
    }

    EXPECT_EQ (tiles[0].summary, presetSummary (entries[0]));
    // The later user file named like tile 0 does not replace the factory summary.
    EXPECT_NE (tiles[0].summary, presetSummary (entries[3]));
    EXPECT_EQ (tiles[1].summary, presetSummary (entries[2]));
    EXPECT_EQ (tiles[2].summary, "");
}

TEST (QuickStartTiles, SelectsTheLastTileOfTheCurrentPresetElseTheFirst)
{
    const std::vector<QuickStartPanel::Tile> tiles {
        { "A", "", "", "Kick Glue" }, { "B", "", "", "Vocal Ride" }, { "C", "", "", "Kick Glue" }, { "D", "", "", "Room Gate" },
    };

    // Each case is (current preset, expected tile). A duplicated name selects its last tile, and a
    // case mismatch, an unknown name or an empty name falls back to tile 0.
    const std::pair<juce::String, int> cases[] = {
        { "Vocal Ride", 1 }, { "Room Gate", 3 }, { "Kick Glue", 2 }, // the last of two
        { "kick glue", 0 }, // names compare exactly
        { "My Vocal", 0 },  // a user preset named like no tile
        { "", 0 },
    };

    for (const auto& [name, expected] : cases)
        EXPECT_EQ (quickStartSelection (tiles, name), expected) << name;

    // With no tiles the fallback is still 0.
    EXPECT_EQ (quickStartSelection ({}, "Kick Glue"), 0);
}
