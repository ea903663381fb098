/*
 * Tests the factory preset catalogue: the ordered list (Init, then the table rows grouped by
 * category), exact-name lookup, how makeFactoryPreset fills in default values and splits tags, the
 * quick-start tiles taken from the list, and the host program list a VamorProcessor builds from
 * it. The two helpers look presets up by name and count a preset's entries for one parameter id.
 * Two tests build a processor so that preset values can be checked against the real parameters and
 * program names.
 */
#include "core/ParameterIds.h"
#include "core/VamorProcessor.h"
#include "core/presets/FactoryPresets.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstring>

using namespace corvane;

namespace
{
// A name that is not found is reported as a test failure, but index 0 (Init) is still returned, so
// the list is never indexed with -1.
const FactoryPreset& preset (const juce::String& name)
{
    const int i = factoryPresetIndex (name);
    EXPECT_GE (i, 0) << name;
    return orderedFactoryPresets()[(size_t) juce::jmax (0, i)];
}

// Ids are C strings, so they are compared by content with strcmp rather than by pointer.
int countOf (const FactoryPreset& p, const char* id)
{
    int n = 0;
    for (const auto& v : p.values)
        n += std::strcmp (v.first, id) == 0 ? 1 : 0;
    return n;
}
} // namespace

TEST (FactoryPresets, OrderedListIsInitThenTheTableByCategory)
{
    const char* expected[] = { "Init",
                               "Drum Bus Slam", "Room Nuke", "Snare Crack", "Kick Tight", "Tom Gate", "Snare Gate", "Overheads Expand",
                               "Vocal Limit", "De-Ess", "Vocal Ride Gate",
                               "Bass Clamp", "Bass Parallel Grit",
                               "Rhythm Wall", "Clean Sustain",
                               "Synth Pump",
                               "Bus Punch", "Mid Squeeze",
                               "Master Catch" };

    const auto& list = orderedFactoryPresets();
    // An assertion rather than an expectation, so the loop below never reads past the end of
    // expected.
    ASSERT_EQ (list.size(), std::size (expected));
    for (size_t i = 0; i < list.size(); ++i)
    {
        EXPECT_EQ (list[i].name, expected[i]) << i;
        // Lookup must give back each name's own position, so the ordered list and the index agree.
        EXPECT_EQ (factoryPresetIndex (expected[i]), (int) i);
    }

    EXPECT_EQ (list[0].category, "Init");
    EXPECT_TRUE (list[0].values.empty());
    EXPECT_EQ (list[0].description, "Every control at its default.");
    EXPECT_EQ (list[0].tags, juce::StringArray ({ "default", "init" }));

    // 18 table rows plus Init make the 19 ordered entries, so every preset except Init comes from
    // the table.
    EXPECT_EQ (factoryPresetTable().size(), 18u);
    EXPECT_EQ (presetCategories(), juce::StringArray ({ "Drums", "Vocal", "Bass", "Guitar", "Keys / Synth", "Mix Bus", "Master" }));
    // Index 8 is the first entry after Init (0) and the seven Drums presets (1 to 7).
    EXPECT_EQ (list[8].category, "Vocal");
    // 15 = 1 Init + 7 Drums + 3 Vocal + 2 Bass + 2 Guitar, the first Keys / Synth entry.
    EXPECT_EQ (list[15].category, "Keys / Synth");
}

TEST (FactoryPresets, LookupIsExact)
{
    EXPECT_EQ (factoryPresetIndex ("Init"), 0);
    EXPECT_EQ (factoryPresetIndex ("Master Catch"), 18);
    // Lookup is case-sensitive and does not trim, so near misses return -1 like the empty name.
    EXPECT_EQ (factoryPresetIndex ("master catch"), -1);
    EXPECT_EQ (factoryPresetIndex ("Master Catch "), -1);
    EXPECT_EQ (factoryPresetIndex (""), -1);
}

TEST (FactoryPresets, DefaultsAreAppendedOnlyWhereMissing)
{
    using V = std::vector<std::pair<const char*, float>>;
    // Each case gives a preset's full stored values in order, so the test checks the position and
    // value of every entry, not just which ids are present.
    const struct
    {
        const char* name;
        V values;
    } cases[] = {
        { "Snare Crack", { { "amount", 3.3f }, { "release", 0.08f }, { "attack", 1.0f }, { "mix", 100.0f }, { "output", -10.0f } } },
        { "Drum Bus Slam", { { "amount", 4.0f }, { "release", 0.1f }, { "mix", 45.0f }, { "attack", 0.0f }, { "hfdet", 1.0f }, { "output", 0.0f } } },
        { "Kick Tight", { { "amount", 2.7f }, { "release", 0.12f }, { "attack", 1.0f }, { "schpf", 0.0f }, { "output", -10.0f }, { "mix", 100.0f } } },
        { "Tom Gate", { { "mode", 2.0f }, { "amount", 5.0f }, { "release", 0.25f }, { "range", 2.0f }, { "hfdet", 1.0f }, { "mix", 100.0f }, { "output", 0.0f } } },
    };

    for (const auto& c : cases)
    {
        const auto& values = preset (c.name).values;
        ASSERT_EQ (values.size(), c.values.size()) << c.name;
        for (size_t i = 0; i < values.size(); ++i)
        {
            EXPECT_STREQ (values[i].first, c.values[i].first) << c.name << " #" << i;
            // Exact float equality, since the values must be stored as given.
            EXPECT_EQ (values[i].second, c.values[i].second) << c.name << " #" << i;
        }
    }

    // A row given no values gets exactly amount, mix and output, in that order.
    const auto row = makeFactoryPreset ("Drums", "X", false, {}, "", "");
    ASSERT_EQ (row.preset.values.size(), 3u);
    EXPECT_STREQ (row.preset.values[0].first, "amount");
    EXPECT_STREQ (row.preset.values[1].first, "mix");
    EXPECT_STREQ (row.preset.values[2].first, "output");
}

// Every value names a preset parameter once and is a legal value of it.
TEST (FactoryPresets, EveryValueIsALegalParameterValue)
{
    // The JUCE initialiser is needed before a processor and its parameter tree can be built in a
    // test.
    juce::ScopedJuceInitialiser_GUI framework;
    VamorProcessor processor;

    for (const auto& row : factoryPresetTable())
    {
        const auto& p = row.preset;
        EXPECT_EQ (countOf (p, ids::amount), 1) << p.name;
        EXPECT_EQ (countOf (p, ids::mix), 1) << p.name;
        EXPECT_EQ (countOf (p, ids::output), 1) << p.name;
        EXPECT_TRUE (presetCategories().contains (p.category)) << p.name;
        EXPECT_TRUE (p.description.isNotEmpty()) << p.name;

        for (const auto& [id, value] : p.values)
        {
            EXPECT_EQ (countOf (p, id), 1) << p.name << " " << id;
            // Session parameters must not appear in any factory preset.
            EXPECT_FALSE (ids::isSessionParameter (id)) << p.name;
            auto* parameter = processor.parameters.getParameter (id);
            ASSERT_NE (parameter, nullptr) << p.name << " " << id;
            const auto& range = parameter->getNormalisableRange();
            // snapToLegalValue returns the value unchanged only when it lies in the range and on
            // its step, so an out-of-range value or a value between steps fails here.
            EXPECT_EQ (range.snapToLegalValue (value), value) << p.name << " " << id;
        }
    }
}

TEST (FactoryPresets, TagsAreLowerCasedAndSplit)
{
    EXPECT_EQ (preset ("Synth Pump").tags, juce::StringArray ({ "synth", "duck", "sidechain", "pump" }));
    EXPECT_EQ (preset ("De-Ess").tags, juce::StringArray ({ "vocal", "deess", "sibilance" }));

    // The tag text has padding, doubled spaces and mixed case, and comes out as three lower-case
    // words with no empty pieces.
    const auto row = makeFactoryPreset ("Bass", "X", false, {}, "", "  Low  END Sub ");
    EXPECT_EQ (row.preset.tags, juce::StringArray ({ "low", "end", "sub" }));
}

TEST (FactoryPresets, SixQuickStartTilesInTableOrder)
{
    const auto& tiles = quickStartTiles();
    // Each title is the preset name in upper case.
    const char* names[] = { "Drum Bus Slam", "Room Nuke", "Tom Gate", "Vocal Limit", "Bass Clamp", "Bus Punch" };
    const char* titles[] = { "DRUM BUS SLAM", "ROOM NUKE", "TOM GATE", "VOCAL LIMIT", "BASS CLAMP", "BUS PUNCH" };

    ASSERT_EQ (tiles.size(), 6u);
    for (size_t i = 0; i < tiles.size(); ++i)
    {
        EXPECT_EQ (tiles[i].title, titles[i]);
        EXPECT_EQ (tiles[i].presetName, names[i]);
        // A tile's description must match its preset's own description.
        EXPECT_EQ (tiles[i].description, preset (names[i]).description);
    }
}

TEST (FactoryPresets, HostProgramListComesFromTheOrderedList)
{
    juce::ScopedJuceInitialiser_GUI framework;
    VamorProcessor processor;

    // One program for each ordered entry; names are "category - name" except the bare Init, and
    // indexes out of range give an empty name.
    EXPECT_EQ (processor.getNumPrograms(), 19);
    EXPECT_EQ (processor.getProgramName (0), "Init");
    EXPECT_EQ (processor.getProgramName (1), "Drums - Drum Bus Slam");
    EXPECT_EQ (processor.getProgramName (15), "Keys / Synth - Synth Pump");
    EXPECT_EQ (processor.getProgramName (18), "Master - Master Catch");
    EXPECT_EQ (processor.getProgramName (19), "");
    EXPECT_EQ (processor.getProgramName (-1), "");
}
