#include "editor/PresetCallbacks.h"

#include "core/VamorProcessor.h"
#include "core/presets/FactoryPresets.h"
#include "core/presets/PresetStore.h"
#include "core/presets/UserPresetCache.h"
#include "kit/OpenExternally.h"
#include "kit/Palette.h"

#include <memory>
#include <unordered_map>

namespace corvane::ui
{
namespace
{
// The rows of one browser. A user row is made once per kept record: with
// thousands of presets, their full value sets and summaries cost more than
// listing the folder. The result equals toBrowserItems (buildBrowserEntries).
class BrowserRows
{
public:
    std::vector<kest::PresetBrowser::Item> make (juce::AudioProcessorValueTreeState& tree)
    {
        auto items = toBrowserItems (factoryBrowserEntries (tree));
        const auto files = UserPresetCache::shared().list();
        items.reserve (items.size() + files.size());

        std::unordered_map<const PresetRecord*, Row> next;
        for (size_t i = 0; i < files.size(); ++i)
        {
            const auto& [file, record] = files[i];
            if (record == nullptr)
                continue;

            auto found = made.find (record.get());
            auto row = found != made.end() ? std::move (found->second)
                                           : Row { record, toBrowserItem (userBrowserEntry (tree, file, *record, (int) i)) };
            row.item.index = (int) i;
            items.push_back (row.item);
            next.emplace (record.get(), std::move (row));
        }
        made = std::move (next);
        return items;
    }

private:
    struct Row
    {
        std::shared_ptr<const PresetRecord> record; // keeps the key's address from being reused
        kest::PresetBrowser::Item item;
    };
    std::unordered_map<const PresetRecord*, Row> made;
};
} // namespace

kest::PresetBrowser::Item toBrowserItem (const BrowserEntry& entry)
{
    kest::PresetBrowser::Item item;
    item.isUser = entry.isUser;
    item.index = entry.index;
    item.name = entry.name;
    item.category = entry.category;
    item.description = entry.description;
    item.tags = entry.tags;
    item.hidden = entry.hidden;
    item.quickStartOrder = entry.quickStartOrder;
    item.summary = presetSummary (entry);
    item.chip = modeLabel (entry);
    return item;
}

std::vector<kest::PresetBrowser::Item> toBrowserItems (const std::vector<BrowserEntry>& entries)
{
    std::vector<kest::PresetBrowser::Item> items;
    items.reserve (entries.size());
    for (const auto& entry : entries)
        items.push_back (toBrowserItem (entry));
    return items;
}

kest::PresetBrowser::ChipLook modeChipLook (const juce::String& chip)
{
    if (chip == "EXPAND")
        return { kest::palette::chipExpandFill, kest::palette::chipExpandText };
    if (chip == "GATE")
        return { kest::palette::chipGateFill, kest::palette::chipGateText };
    return { kest::palette::chipSlamFill, kest::palette::chipSlamText };
}

void showPresetsFolder()
{
    kest::openExternally (corvane::userPresetsFolder().getFullPathName());
}

kest::PresetBrowser::Callbacks presetCallbacks (VamorProcessor& processor)
{
    kest::PresetBrowser::Callbacks c;

    c.items = [&processor, rows = std::make_shared<BrowserRows>()] { return rows->make (processor.parameters); };
    c.categories = presetCategories();
    c.showQuickStart = ! quickStartTiles().empty();
    c.extraColumnTitle = "MODE";
    c.chipLook = [] (const kest::PresetBrowser::Item& item) { return modeChipLook (item.chip); };
    // The browser hands back its whole list: what it read plus the user's toggles.
    // Only the toggles reach the stored list, so a favourite that another window or
    // instance added or removed since the browser read the list stays so.
    auto shown = std::make_shared<juce::StringArray>();
    c.getFavourites = [shown] { return *shown = readFavourites(); };

    // The lists are stored joined with line feeds: a key holding a line break
    // (a file name may) would come back as two bogus keys.
    c.setFavourites = [shown] (const juce::StringArray& keys)
    {
        juce::StringArray added, removed;
        for (const auto& key : keys)
            if (! key.containsAnyOf ("\r\n") && ! shown->contains (key))
                added.add (key);
        for (const auto& key : *shown)
            if (! keys.contains (key))
                removed.add (key);

        changeFavourites (added, removed);
        *shown = keys;
    };

    // The Platform tells the kept records of both, so the next listing reads
    // neither file again.
    c.rename = [&processor] (const kest::PresetBrowser::Item& item, const juce::String& newName) -> juce::String
    {
        return processor.platform->renameUserPreset (item.name, newName) ? sanitisePresetName (newName) : juce::String();
    };

    c.remove = [&processor] (const kest::PresetBrowser::Item& item) { return processor.platform->deleteUserPreset (item.name); };

    c.showInFolder = [] (const kest::PresetBrowser::Item&) { showPresetsFolder(); };

    c.currentKey = [&processor]() -> juce::String
    {
        const auto bank = processor.platform->currentBank();
        if (bank == PresetBank::file)
            return {};
        return presetKey (bank == PresetBank::user, processor.platform->currentName());
    };

    c.setHidden = [] (const kest::PresetBrowser::Item& item, bool hidden) { setPresetHidden (item.name, hidden); };
    c.getRecents = [] { return readRecentPresets(); };
    return c;
}
} // namespace corvane::ui
