/*
 * Turns factory presets and cached user preset records into the flat entries that the browser
 * lists and searches. valueOf then reads parameter values from those entries to make the mode
 * label and the one-line summary. Factory entries honour the hidden list and the show-hidden
 * setting. User entries take their name from the file and cap their metadata lengths.
 */
#include "editor/BrowserEntry.h"

#include "core/presets/FactoryPresets.h"
#include "core/presets/PresetStore.h"
#include "core/presets/UserPresetCache.h"

#include <cmath>

namespace corvane::ui
{
namespace
{
// What is shown and searched of a user file's metadata. A file may carry a
// megabyte of description; laid out at every paint it would freeze the window.
// The file itself keeps all of it.
constexpr int maxDescriptionLength = 512;
constexpr int maxCategoryLength = 64;
constexpr int maxTags = 64;
constexpr int maxTagLength = 64;

// Keeps at most the first maxTags tags and cuts each one to maxTagLength characters.
juce::StringArray cappedTags (const juce::StringArray& tags)
{
    juce::StringArray result;
    for (int i = 0; i < juce::jmin (tags.size(), maxTags); ++i)
        result.add (tags[i].substring (0, maxTagLength));
    return result;
}

// If a name appears in more than one tile, the last tile wins. A name in no tile gives -1.
int quickStartOrderOf (const juce::String& name)
{
    const auto& tiles = quickStartTiles();
    int order = -1;
    for (size_t i = 0; i < tiles.size(); ++i)
        if (tiles[i].presetName == name)
            order = (int) i;
    return order;
}

const juce::String& separator()
{
    static const juce::String text (juce::CharPointer_UTF8 (" \xc2\xb7 "));
    return text;
}
} // namespace

// A null or empty id, or one that is missing from values, gives the fallback. A stored var is
// converted through double.
float BrowserEntry::valueOf (const char* parameterId, float fallback) const
{
    if (parameterId == nullptr || *parameterId == 0)
        return fallback;

    if (const auto* value = values.getVarPointer (juce::Identifier (parameterId)))
        return (float) static_cast<double> (*value);
    return fallback;
}

std::vector<BrowserEntry> factoryBrowserEntries (juce::AudioProcessorValueTreeState& tree)
{
    const auto hidden = readHiddenPresets();
    const bool showHidden = getShowHiddenPresets();

    std::vector<BrowserEntry> entries;
    const auto& factory = orderedFactoryPresets();
    // e.index is the position in the full ordered list, so a hidden preset that is skipped leaves
    // a gap in the indices.
    for (size_t i = 0; i < factory.size(); ++i)
    {
        const auto& p = factory[i];
        const bool isHidden = hidden.contains (p.name);
        if (isHidden && ! showHidden)
            continue;

        BrowserEntry e;
        e.index = (int) i;
        e.name = p.name;
        e.category = p.category;
        e.description = p.description;
        e.tags = p.tags;
        e.hidden = isHidden;
        e.quickStartOrder = quickStartOrderOf (p.name);
        e.values = snapshotParametersOver (tree, factoryValuesToSnapshot (p));
        entries.push_back (std::move (e));
    }
    return entries;
}

BrowserEntry userBrowserEntry (juce::AudioProcessorValueTreeState& tree, const UserPresetPath& file,
                               const PresetRecord& record, int index)
{
    BrowserEntry e;
    e.isUser = true;
    e.index = index;
    // The list shows the file's name (a byte that is not UTF-8 as U+FFFD); the
    // name inside the file is not used.
    e.name = file.name;
    e.category = record.meta.category.substring (0, maxCategoryLength);
    e.description = record.meta.description.substring (0, maxDescriptionLength);
    e.tags = cappedTags (record.meta.tags);
    e.values = snapshotParametersOver (tree, record.values);
    return e;
}

std::vector<BrowserEntry> buildBrowserEntries (juce::AudioProcessorValueTreeState& tree)
{
    auto entries = factoryBrowserEntries (tree);

    const auto files = UserPresetCache::shared().list();
    // i counts every listed file, including those without a record, so an unreadable file leaves a
    // gap in the user indices.
    for (size_t i = 0; i < files.size(); ++i)
        if (files[i].record != nullptr)
            entries.push_back (userBrowserEntry (tree, files[i].file, *files[i].record, (int) i));

    return entries;
}

juce::String modeLabel (const BrowserEntry& entry)
{
    // Halves to even, as lrint does in the default rounding mode.
    const long m = juce::jlimit (0L, 2L, std::lrint (entry.valueOf ("mode", 0.0f)));
    static const char* labels[] = { "SLAM", "EXPAND", "GATE" };
    return labels[m];
}

juce::String presetSummary (const BrowserEntry& entry)
{
    juce::StringArray parts;
    parts.add ("AMT " + juce::String ((double) entry.valueOf ("amount", 1.5f), 1));
    parts.add (entry.valueOf ("attack", 0.0f) >= 0.5f ? "SLOW" : "FAST");

    const float release = entry.valueOf ("release", 0.3f);
    // Below one second the release is shown in whole milliseconds, so 0.1 gives "REL 100 ms". From
    // one second up it is shown in seconds with one decimal, so 2 gives "REL 2.0 s".
    if (release < 1.0f)
        parts.add ("REL " + juce::String ((juce::int64) std::lrint (release * 1000.0f)) + " ms");
    else
        parts.add ("REL " + juce::String ((double) release, 1) + " s");

    const float mix = entry.valueOf ("mix", 50.0f);
    // A mix of 99.5 or more counts as fully wet and is left out, while 99.4 shows as "MIX 99 %".
    if (mix < 99.5f)
        parts.add ("MIX " + juce::String ((juce::int64) std::lrint (mix)) + " %");

    if (entry.valueOf ("hfdet", 0.0f) >= 0.5f)
        parts.add ("HF DET");
    if (entry.valueOf ("extsc", 0.0f) >= 0.5f)
        parts.add ("EXT S/C");

    return parts.joinIntoString (separator());
}
} // namespace corvane::ui
