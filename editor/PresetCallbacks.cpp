#include "editor/PresetCallbacks.h"

#include "core/VamorProcessor.h"
#include "core/presets/FactoryPresets.h"
#include "core/presets/PresetStore.h"
#include "core/presets/UserPresetCache.h"
#include "kit/files/OpenExternally.h"
#include "kit/graphics/Palette.h"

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
        listed.clear();
        listed.reserve (files.size());
        for (const auto& entry : files)
            listed.push_back (entry.file);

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

    // The file a user row of the last listing stands for. A row not from it (a
    // caller's own item) is found by name.
    UserPresetPath fileOf (const kest::PresetBrowser::Item& item) const
    {
        if (item.isUser && item.index >= 0 && (size_t) item.index < listed.size()
            && listed[(size_t) item.index].name == item.name)
            return listed[(size_t) item.index];
        return findUserPreset (item.name);
    }

private:
    struct Row
    {
        std::shared_ptr<const PresetRecord> record; // keeps the key's address from being reused
        kest::PresetBrowser::Item item;
    };
    std::unordered_map<const PresetRecord*, Row> made;
    std::vector<UserPresetPath> listed; // the last listing's files, by row index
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

kest::PresetBrowser::Callbacks presetCallbacks (VamorProcessor& processor, PresetFeedHooks hooks)
{
    kest::PresetBrowser::Callbacks c;
    const auto rows = std::make_shared<BrowserRows>();

    c.items = [&processor, rows] { return rows->make (processor.parameters); };
    c.categories = presetCategories();
    c.showQuickStart = ! quickStartTiles().empty();
    c.extraColumnTitle = "MODE";
    c.chipLook = [] (const kest::PresetBrowser::Item& item) { return modeChipLook (item.chip); };
    // The browser hands back its whole list: what it read plus the user's toggles.
    // Only the toggles reach the stored list, so a favourite that another window or
    // instance added or removed since the browser read the list stays so.
    auto shown = std::make_shared<juce::StringArray>();
    c.getFavourites = [shown] { return *shown = readFavourites(); };

    c.setFavourites = [shown] (const juce::StringArray& keys)
    {
        juce::StringArray added, removed;
        for (const auto& key : keys)
            if (! shown->contains (key))
                added.add (key);
        for (const auto& key : *shown)
            if (! keys.contains (key))
                removed.add (key);

        changeFavourites (added, removed);
        *shown = keys;
    };

    c.load = [&processor, rows] (const kest::PresetBrowser::Item& item)
    {
        if (item.isUser)
            processor.platform->loadUserPreset (rows->fileOf (item));
        else
            processor.platform->loadFactoryPresetByName (item.name);
    };

    if (hooks.editUserPreset)
        c.editMeta = [rows, edit = hooks.editUserPreset] (const kest::PresetBrowser::Item& item)
        {
            if (const auto file = rows->fileOf (item); ! file.isEmpty())
                edit (file);
        };

    // The Platform tells the kept records of both, so the next listing reads
    // neither file again.
    c.rename = [&processor, rows] (const kest::PresetBrowser::Item& item, const juce::String& newName) -> juce::String
    {
        return processor.platform->renameUserPreset (rows->fileOf (item), newName) ? sanitisePresetName (newName) : juce::String();
    };

    c.remove = [&processor, rows, trashRefused = hooks.trashRefused] (const kest::PresetBrowser::Item& item)
    {
        const auto file = rows->fileOf (item);
        const auto result = processor.platform->deleteUserPreset (file);
        if (result == DeleteResult::trashRefused && trashRefused)
            trashRefused (file);
        return result == DeleteResult::trashed;
    };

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
