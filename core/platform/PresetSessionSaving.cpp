/*
 * Writes the session's presets to disk and keeps two things in step with each write, rename or
 * delete: the shared user preset cache and the session's current identity. Saving, renaming and
 * deleting first run queued actions, so the values written belong to the preset those actions
 * leave current. They then write through the preset store, note the result in the cache and call
 * setCurrent. The overloads that take a name resolve it with findUserPreset and pass on to the
 * ones that take a path. standsFor decides whether an identity or a slot refers to a given user
 * preset file.
 */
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
void noteWritten (const UserPresetPath& file, const PresetRecord& written)
{
    UserPresetCache::shared().noteWritten (file.path, storedPresetRecord (written));
}

void noteWritten (const juce::File& file, const PresetRecord& written)
{
    // Only files that isUserPresetFile accepts reach the cache; a file written anywhere else
    // leaves the cache as it was.
    if (isUserPresetFile (file))
        noteWritten (userPresetPathOf (file), written);
}
} // namespace

bool PresetSession::standsFor (PresetBank bank, const juce::String& name, const std::string& file, const UserPresetPath& preset)
{
    if (bank != PresetBank::user)
        return false;
    // With no file recorded, the identity is matched by name, otherwise by path alone. For
    // example, a user slot named "Kick" with an empty file matches a preset named "Kick" whatever
    // its path. Other banks never match.
    return file.empty() ? name == preset.name : file == preset.path;
}

PresetRecord PresetSession::makePresetRecord()
{
    const auto current = currentIdentity();
    PresetRecord record;

    // Saving from the factory Init preset names the record "My preset" rather than "Init".
    const bool isInit = current.bank == PresetBank::factory && current.presetName == "Init";
    record.name = isInit ? juce::String ("My preset") : current.presetName;

    if (current.bank == PresetBank::user)
    {
        if (const auto stored = readPresetFile (currentUserFile (current)))
            record.meta = stored->meta;
    }
    else if (current.bank == PresetBank::factory)
    {
        const int index = factoryPresetIndex (current.presetName);
        // Index 0 is Init and -1 is an unknown name; both leave the meta as constructed, so only
        // listed factory presets pass on their category, tags and description.
        if (index > 0)
        {
            const auto& entry = orderedFactoryPresets()[(size_t) index];
            record.meta = { entry.category, entry.tags, entry.description };
        }
    }

    // Values are taken last and from the live parameters, so the record holds what is set now
    // rather than what the source file stored.
    record.values = snapshotParameters (parameters);
    return record;
}

int PresetSession::saveUserPreset (const juce::String& name, const PresetMeta& meta, bool overwrite)
{
    UserPresetPath existing, other;
    // The first try never replaces: with an empty replacing path, a clash is reported as
    // saveResult::exists and the clashing file is written to existing.
    const int code = saveUserPreset (name, meta, {}, existing);
    // Only with overwrite is the save repeated, this time replacing that file; the second call's
    // existing output is discarded.
    return code == saveResult::exists && overwrite ? saveUserPreset (name, meta, existing, other) : code;
}

int PresetSession::saveUserPreset (const juce::String& name, const PresetMeta& meta, const UserPresetPath& replacing,
                                   UserPresetPath& existing)
{
    // A waiting change is applied first, so the file holds it.
    actions.runQueued();

    // Saved under the name the loaded preset shows, it reaches the file loaded.
    UserPresetPath saved;
    PresetRecord record { name, meta, snapshotParameters (parameters) };
    const int code = writeUserPreset (record, replacing.path, saved, currentUserFile (currentIdentity()));
    if (code == saveResult::exists)
        existing = saved;
    if (code == saveResult::saved)
    {
        // The stored name can differ from the one asked for, so both the record and the new
        // identity take saved.name.
        record.name = saved.name;
        noteWritten (saved, record);

        auto next = currentIdentity();
        next.presetName = saved.name;
        next.bank = PresetBank::user;
        next.file = saved.path;
        setCurrent (next);
    }
    return code;
}

int PresetSession::saveCurrentPreset()
{
    // A waiting change is applied first: the file saved is the preset it leaves
    // current, with the values it sets.
    actions.runQueued();

    // The file the current preset came from, whatever its name's case or bytes.
    auto current = currentIdentity();
    const auto preset = currentUserFile (current);
    const auto stored = readPresetFile (preset);
    // When the current preset's user file cannot be read, nothing is written and unusableName is
    // returned.
    if (! stored.has_value())
        return saveResult::unusableName;

    // The stored meta is kept; only the values are replaced by the live ones.
    PresetRecord record { preset.name, stored->meta, snapshotParameters (parameters) };
    if (! writePresetFile (preset, record))
        return saveResult::writeFailed;
    noteWritten (preset, record);

    current = currentIdentity();
    current.presetName = preset.name;
    current.bank = PresetBank::user;
    current.file = preset.path;
    setCurrent (current);
    return saveResult::saved;
}

bool PresetSession::savePresetFileAs (const juce::File& file)
{
    actions.runQueued();

    const auto target = presetExportTarget (file);
    auto record = makePresetRecord();
    // The record is named after the target file without its extension; for example, "Warm Bus"
    // plus an extension saves a record named "Warm Bus".
    record.name = target.getFileNameWithoutExtension();

    if (! writePresetFile (target, record))
        return false;
    noteWritten (target, record);

    // A file among the user presets becomes the current preset. Any other location leaves the
    // identity unchanged and only notifies listeners.
    if (isUserPresetFile (target))
    {
        auto next = currentIdentity();
        next.presetName = record.name;
        next.bank = PresetBank::user;
        next.file = target.getFullPathName().toStdString();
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
    return updateUserPresetMeta (findUserPreset (name), meta);
}

bool PresetSession::updateUserPresetMeta (const UserPresetPath& preset, const PresetMeta& meta)
{
    auto record = readPresetFile (preset);

    bool result = false;
    if (record.has_value())
    {
        record->meta = meta;
        // The tags are joined with commas and parsed again, so the file stores whatever
        // parsePresetTags makes of the caller's list.
        record->meta.tags = parsePresetTags (meta.tags.joinIntoString (","));
        result = writePresetFile (preset, *record);
        if (result)
            noteWritten (preset, *record);
    }

    // Listeners are told even when the read or the write failed.
    changes.sendChangeMessage();
    return result;
}

bool PresetSession::renameUserPreset (const juce::String& oldName, const juce::String& newName)
{
    return renameUserPreset (findUserPreset (oldName), newName);
}

bool PresetSession::renameUserPreset (const UserPresetPath& preset, const juce::String& newName)
{
    actions.runQueued();

    const auto renamed = renameUserPresetFile (preset, newName);
    // An empty name from renameUserPresetFile means the rename did not happen; the cache, the
    // slots and the identity are left alone.
    if (renamed.isEmpty())
        return false;

    const auto newPath = userPresetFile (renamed).getFullPathName().toStdString();
    UserPresetCache::shared().noteRenamed (preset.path, newPath, renamed);

    Identity next;
    {
        // Slots are updated under identityLock, and the identity is copied out under the same
        // lock; setCurrent runs only after the lock is released.
        const juce::ScopedLock sl (identityLock);
        for (auto& slot : slots)
            if (slot.valid && standsFor (slot.bank, slot.presetName, slot.file, preset))
            {
                slot.presetName = renamed;
                slot.file = newPath;
            }

        next = identity;
    }

    if (standsFor (next.bank, next.presetName, next.file, preset))
    {
        next.presetName = renamed;
        next.file = newPath;
    }
    setCurrent (next);
    return true;
}

DeleteResult PresetSession::deleteUserPreset (const juce::String& name, DeleteMode mode)
{
    return deleteUserPreset (findUserPreset (name), mode);
}

DeleteResult PresetSession::deleteUserPreset (const UserPresetPath& preset, DeleteMode mode)
{
    actions.runQueued();

    const auto result = deleteUserPresetFile (preset, mode);
    // Only a trashed or deleted file is dropped from the cache; any other result is returned with
    // cache and identity untouched.
    if (result != DeleteResult::trashed && result != DeleteResult::deleted)
        return result;

    UserPresetCache::shared().noteRemoved (preset.path);

    auto next = currentIdentity();
    if (standsFor (next.bank, next.presetName, next.file, preset))
    {
        // The current preset keeps its name but no longer points at a user file: it moves to the
        // file bank with an empty path.
        next.bank = PresetBank::file;
        next.file.clear();
    }
    setCurrent (next);
    return result;
}
} // namespace corvane
