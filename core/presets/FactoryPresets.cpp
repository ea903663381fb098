/*
 * Defines the built-in presets and the views of them that callers use. factoryPresetTable builds
 * its rows once through makeFactoryPreset, which fills in missing amount, mix and output values
 * and turns keyword text into tags. orderedFactoryPresets puts Init first and then groups the rows
 * in presetCategories order. factoryPresetIndex looks names up in that ordered list, and
 * quickStartTiles picks the rows marked for quick start. Every accessor returns a reference to a
 * function-local static that lives for the rest of the program.
 */
#include "core/presets/FactoryPresets.h"
#include "core/ParameterIds.h"

#include <algorithm>
#include <cstring>

namespace corvane
{
namespace
{
juce::StringArray tagsFromKeywords (const juce::String& keywords)
{
    // Keywords are lower-cased and split on single spaces with no quote characters; for example,
    // "Drums  Bus" gives "drums", "" and "bus".
    auto tags = juce::StringArray::fromTokens (keywords.toLowerCase(), " ", "");
    // Dropping the empty tokens leaves "drums" and "bus", so doubled, leading or trailing spaces
    // add no tags.
    tags.removeEmptyStrings();
    return tags;
}
} // namespace

FactoryPresetRow makeFactoryPreset (const juce::String& category,
                                    const juce::String& name,
                                    bool quickStart,
                                    std::vector<std::pair<const char*, float>> values,
                                    const juce::String& description,
                                    const juce::String& keywords)
{
    // Every row ends up with amount, mix and output: a value the row lists is kept, and one it
    // leaves out is appended as 3, 100 or 0. For example, "Tom Gate" lists amount 5 but no mix or
    // output, so mix 100 and output 0 follow its own five entries.
    const std::pair<const char*, float> appended[] = { { ids::amount, 3.0f }, { ids::mix, 100.0f }, { ids::output, 0.0f } };

    for (const auto& extra : appended)
    {
        // IDs are compared by content with strcmp, so the same ID held at a different address
        // still counts as listed.
        const bool listed = std::any_of (values.begin(), values.end(), [&] (const auto& v)
                                         { return std::strcmp (v.first, extra.first) == 0; });
        // values is this call's own copy, taken by value, so appending changes no caller's list;
        // it is then moved into the row.
        if (! listed)
            values.push_back (extra);
    }

    // quickStart sits in the row beside the preset, not inside the preset itself.
    return { { category, name, std::move (values), description, tagsFromKeywords (keywords) }, quickStart };
}

const std::vector<FactoryPresetRow>& factoryPresetTable()
{
    using namespace ids;

    // The function-local static is built on the first call; the language guarantees a single
    // initialisation even when first calls happen at the same time.
    static const std::vector<FactoryPresetRow> table {
        makeFactoryPreset ("Drums", "Drum Bus Slam", true,
                           { { amount, 4.0f }, { release, 0.1f }, { mix, 45.0f }, { attack, 0.0f }, { hfdet, 1.0f } },
                           "Hard VCA slam on the drum bus, blended back for the transients.", "drums bus parallel slam"),
        makeFactoryPreset ("Drums", "Room Nuke", true,
                           { { amount, 6.0f }, { release, 0.2f }, { mix, 35.0f }, { schpf, 3.0f } },
                           "Room mics crushed flat; ride DRY/WET for size.", "room crush parallel"),
        makeFactoryPreset ("Drums", "Snare Crack", false,
                           { { amount, 3.3f }, { release, 0.08f }, { attack, 1.0f }, { mix, 100.0f }, { output, -10.0f } },
                           "Slow attack lets the stick through, fast release brings the ring back.", "snare snap"),
        makeFactoryPreset ("Drums", "Kick Tight", false,
                           { { amount, 2.7f }, { release, 0.12f }, { attack, 1.0f }, { schpf, 0.0f }, { output, -10.0f } },
                           "Tightens a boomy kick without losing the click.", "kick tight"),
        makeFactoryPreset ("Drums", "Tom Gate", true,
                           { { mode, 2.0f }, { amount, 5.0f }, { release, 0.25f }, { range, 2.0f }, { hfdet, 1.0f } },
                           "Opens on every hit, closes on the spill.", "toms gate spill"),
        makeFactoryPreset ("Drums", "Snare Gate", false,
                           { { mode, 2.0f }, { amount, 5.5f }, { release, 0.12f }, { range, 3.0f }, { schpf, 4.0f } },
                           "Tight snare gate, hats stay out.", "snare gate"),
        makeFactoryPreset ("Drums", "Overheads Expand", false,
                           { { mode, 1.0f }, { amount, 4.0f }, { release, 0.4f }, { range, 1.0f } },
                           "Gentle 2:1 downward expansion cleans the space between hits.", "overheads expand clean"),
        makeFactoryPreset ("Vocal", "Vocal Limit", true,
                           { { amount, 2.3f }, { release, 0.3f }, { attack, 1.0f }, { schpf, 3.0f }, { output, -10.0f } },
                           "The averaging detector (SLOW) catches the loud words, keeps the rest natural.", "vocal level limit"),
        makeFactoryPreset ("Vocal", "De-Ess", false,
                           { { amount, 2.7f }, { release, 0.06f }, { hfdet, 1.0f }, { schpf, 5.0f }, { autogain, 0.0f } },
                           "HF DET and a high SC HPF: only the S's push the VCA.", "vocal deess sibilance"),
        makeFactoryPreset ("Vocal", "Vocal Ride Gate", false,
                           { { mode, 1.0f }, { amount, 3.0f }, { release, 0.5f }, { range, 1.0f } },
                           "Soft expansion pushes breaths and bleed down.", "vocal expand breath"),
        makeFactoryPreset ("Bass", "Bass Clamp", true,
                           { { amount, 3.0f }, { release, 0.25f }, { attack, 1.0f }, { output, -10.0f } },
                           "Holds the low end still, note to note.", "bass even"),
        makeFactoryPreset ("Bass", "Bass Parallel Grit", false,
                           { { amount, 5.3f }, { release, 0.1f }, { mix, 40.0f } },
                           "Crushed and blended under a clean bass for weight.", "bass parallel weight"),
        makeFactoryPreset ("Guitar", "Rhythm Wall", false,
                           { { amount, 3.3f }, { release, 0.15f }, { schpf, 3.0f } },
                           "Flattens heavy rhythm guitars into a wall.", "rhythm heavy"),
        makeFactoryPreset ("Guitar", "Clean Sustain", false,
                           { { amount, 3.7f }, { release, 0.8f }, { attack, 1.0f }, { output, -10.0f } },
                           "Long sustain for clean picked parts.", "clean sustain"),
        makeFactoryPreset ("Keys / Synth", "Synth Pump", false,
                           { { amount, 4.7f }, { release, 0.2f }, { extsc, 1.0f }, { autogain, 0.0f } },
                           "Key the EXT S/C with the kick for a pumping duck.", "synth duck sidechain pump"),
        makeFactoryPreset ("Mix Bus", "Bus Punch", true,
                           { { amount, 1.3f }, { release, 0.3f }, { schpf, 3.0f }, { mix, 70.0f } },
                           "A little VCA grab on the mix bus, kick does not pump it.", "bus glue"),
        makeFactoryPreset ("Mix Bus", "Mid Squeeze", false,
                           { { amount, 2.0f }, { release, 0.3f }, { stmode, 1.0f }, { output, -6.0f } },
                           "Only the middle is limited, the width stays open.", "bus mid stereo"),
        makeFactoryPreset ("Master", "Master Catch", false,
                           { { amount, 0.7f }, { release, 0.5f }, { schpf, 3.0f }, { colour, 0.0f } },
                           "Catches the odd peak on the master, no colour.", "master safety"),
    };

    return table;
}

const juce::StringArray& presetCategories()
{
    // This order sets the order of orderedFactoryPresets; a row whose category is missing from
    // this list is left out of that one.
    static const juce::StringArray categories { "Drums", "Vocal", "Bass", "Guitar", "Keys / Synth", "Mix Bus", "Master" };
    return categories;
}

const std::vector<FactoryPreset>& orderedFactoryPresets()
{
    static const std::vector<FactoryPreset> ordered = []
    {
        std::vector<FactoryPreset> list;
        // Init goes first with no values listed, so factoryPresetIndex("Init") is 0 and the first
        // table row lands at index 1.
        list.push_back ({ "Init", "Init", {}, "Every control at its default.", tagsFromKeywords ("default init") });

        // For each category in turn, the matching rows are appended in table order. The 7 Drums
        // rows take indices 1 to 7 and the 3 Vocal rows 8 to 10, giving 19 entries with Init.
        for (const auto& category : presetCategories())
            for (const auto& row : factoryPresetTable())
                if (row.preset.category == category)
                    list.push_back (row.preset);

        return list;
    }();

    return ordered;
}

int factoryPresetIndex (const juce::String& name)
{
    const auto& list = orderedFactoryPresets();
    // A linear, case-sensitive search in which the first exact match wins. For example, "Tom Gate"
    // gives 5 (Init, then the fifth Drums row), while "tom gate" gives -1.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].name == name)
            return (int) i;
    return -1;
}

const std::vector<QuickStartTile>& quickStartTiles()
{
    static const std::vector<QuickStartTile> tiles = []
    {
        std::vector<QuickStartTile> list;
        // Tiles follow table order rather than category order; six rows are marked, from "Drum Bus
        // Slam" to "Bus Punch".
        for (const auto& row : factoryPresetTable())
            if (row.quickStart)
                list.push_back ({ row.preset.name.toUpperCase(), row.preset.description, row.preset.name });
        return list;
    }();

    return tiles;
}
} // namespace corvane
