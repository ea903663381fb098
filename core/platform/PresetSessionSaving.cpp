#include "core/platform/PresetSession.h"

#include "core/presets/PresetExport.h"
#include "core/presets/PresetStore.h"
#include "core/presets/UserPresetCache.h"

namespace corvane
{
namespace
{
// The kept records learn of the program's own writes, renames and deletions at
// once: listing the presets next time reads not even the file just written.
void noteWritten (const juce::File& file, const PresetRecord& written)
{
    if (isUserPresetFile (file))
        UserPresetCache::shared().noteWritten (file, storedPresetRecord (written));
}
} // namespace

PresetRecord PresetSession::makePresetRecord()
{
    const auto current = currentIdentity();
    PresetRecord record;

    const bool isInit = current.bank == PresetBank::factory && current.presetName == "Init";
    record.name = isInit ? juce::String ("My preset") : current.presetName;

    if (current.bank == PresetBank::user)
    {
        if (const auto stored = readPresetFile (userPresetFile (current.presetName)))
            record.meta = stored->meta;
    }
    else if (current.bank == PresetBank::factory)
    {
        const int index = factoryPresetIndex (current.presetName);
        if (index > 0)
        {
            const auto& entry = orderedFactoryPresets()[(size_t) index];
            record.meta = { entry.category, entry.tags, entry.description };
        }
    }

    record.values = snapshotParameters (parameters);
    return record;
}

int PresetSession::saveUserPreset (const juce::String& name, const PresetMeta& meta, bool overwrite)
{
    // A waiting change is applied first, so the file holds it.
    actions.runQueued();

    juce::String savedName;
    PresetRecord record { name, meta, snapshotParameters (parameters) };
    const int code = writeUserPreset (record, overwrite, savedName);
    if (code == saveResult::saved)
    {
        record.name = savedName;
        noteWritten (userPresetFile (savedName), record);

        auto next = currentIdentity();
        next.presetName = savedName;
        next.bank = PresetBank::user;
        setCurrent (next);
    }
    return code;
}

int PresetSession::saveCurrentPreset()
{
    const auto current = currentIdentity();
    if (current.bank != PresetBank::user)
        return saveResult::unusableName;

    const auto stored = readPresetFile (userPresetFile (current.presetName));
    if (! stored.has_value())
        return saveResult::unusableName;

    return saveUserPreset (current.presetName, stored->meta, true);
}

bool PresetSession::savePresetFileAs (const juce::File& file)
{
    actions.runQueued();

    const auto target = presetExportTarget (file);
    auto record = makePresetRecord();
    record.name = target.getFileNameWithoutExtension();

    if (! writePresetFile (target, record))
        return false;
    noteWritten (target, record);

    if (isUserPresetFile (target))
    {
        auto next = currentIdentity();
        next.presetName = record.name;
        next.bank = PresetBank::user;
        setCurrent (next);
    }
    else
    {
        changes.sendChangeMessage();
    }
    return true;
}

bool PresetSession::updateUserPresetMeta (const juce::String& name, const PresetMeta& meta)
{
    const auto file = userPresetFile (name);
    auto record = readPresetFile (file);

    bool result = false;
    if (record.has_value())
    {
        record->meta = meta;
        record->meta.tags = parsePresetTags (meta.tags.joinIntoString (","));
        result = writePresetFile (file, *record);
        if (result)
            noteWritten (file, *record);
    }

    changes.sendChangeMessage();
    return result;
}

bool PresetSession::renameUserPreset (const juce::String& oldName, const juce::String& newName)
{
    actions.runQueued();

    const auto renamed = renameUserPresetFile (oldName, newName);
    if (renamed.isEmpty())
        return false;

    UserPresetCache::shared().noteRenamed (userPresetFile (oldName), userPresetFile (renamed), renamed);

    Identity next;
    {
        const juce::ScopedLock sl (identityLock);
        for (auto& slot : slots)
            if (slot.valid && slot.bank == PresetBank::user && slot.presetName == oldName)
                slot.presetName = renamed;

        next = identity;
    }

    if (next.bank == PresetBank::user && next.presetName == oldName)
        next.presetName = renamed;
    setCurrent (next);
    return true;
}

bool PresetSession::deleteUserPreset (const juce::String& name)
{
    actions.runQueued();

    if (! deleteUserPresetFile (name))
        return false;

    UserPresetCache::shared().noteRemoved (userPresetFile (name));

    auto next = currentIdentity();
    if (next.bank == PresetBank::user && next.presetName == name)
        next.bank = PresetBank::file;
    setCurrent (next);
    return true;
}
} // namespace corvane
