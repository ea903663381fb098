#pragma once

#include "core/presets/FactoryPresets.h"
#include "core/presets/PresetFile.h"
#include "core/presets/UserPresetPath.h"
#include "kit/files/ReplaceFileContents.h"

#include <juce_audio_processors/juce_audio_processors.h>

// User presets on disk and the preset lists in the shared settings file. No state
// of its own; message thread only.
namespace corvane
{
// "bypass", "delta" and "sclisten": never stored in, captured for or applied from presets.
bool isSessionParameter (const juce::String& id);

const juce::StringArray& reservedDeviceNames();

// "U:" + name for a user preset, "F:" + name for a factory preset.
juce::String presetKey (bool isUser, const juce::String& name);

juce::File userPresetsFolder();

// The preset file of that name in the presets folder, or an empty juce::File when the
// name could lead elsewhere (a separator, "." or "..", a reserved device name): such
// names, wherever they come from, are refused rather than followed.
juce::File userPresetFile (const juce::String& name);

bool isUserPresetFile (const juce::File& file);

// The user preset of that name: the file name + ".vamor" when it exists, else the
// file of the folder whose name is name + ".vamor" in another letter case (made
// elsewhere). Empty when there is neither, or the name is unusable.
UserPresetPath findUserPreset (const juce::String& name);

// The preset file at `path` (ending in ".vamor"), else that file with the extension
// in another letter case; empty when there is neither.
std::string existingPresetFile (const std::string& path);

// Preset files directly in the presets folder, in natural order of their names.
juce::Array<juce::File> listUserPresets();

// That order, by file name (with extension): true when a comes first.
bool presetFileOrder (const juce::String& fileNameA, const juce::String& fileNameB);

// A usable file name, or empty: also for a name that holds a control character
// or that would not fit the file system's 255 bytes a name (see maxPresetNameBytes).
// Characters no file name takes are removed; nothing is cut to fit.
juce::String sanitisePresetName (const juce::String& name);

// The most UTF-8 bytes a preset name may take: with ".vamor", and with what the
// writer's temporary file beside the preset adds to that, it fits the 255 bytes
// a file name may have.
inline constexpr int maxPresetNameBytes = 255 - 6 - kest::temporaryNameExtraBytes;

// What keeps a typed name from being a preset's file name.
enum class PresetNameFault
{
    none,
    unusable,          // empty once cleaned, or a reserved device name
    controlCharacter,  // a tab, line break or other control character
    tooLong            // more than maxPresetNameBytes once cleaned
};
PresetNameFault presetNameFault (const juce::String& name);

namespace saveResult
{
inline constexpr int saved = 0;
inline constexpr int exists = 1;
inline constexpr int unusableName = 2;
inline constexpr int writeFailed = 3;
} // namespace saveResult

// overwrite: whatever preset file the name leads to is replaced (for callers that
// ask no one; the editor asks about the very file, below).
int writeUserPreset (const PresetRecord& record, bool overwrite, juce::String& savedName);
// The same; `saved` is the file written and the name it shows. `loaded` is the file of
// the preset the user has loaded, if any: a save under the name it shows reaches
// that file, as loading, renaming and deleting it do, never the file its cleaned name
// would be ("Bass, warm" loaded beside "Bass warm"). A file name that is not UTF-8
// shows as another name, which names no file. Only the file at `replacing` (empty:
// none) is ever replaced: when the save would replace another, nothing is written,
// the code is `exists` and `saved` is that file, so that the question asked names the
// file the answer replaces.
int writeUserPreset (const PresetRecord& record, const std::string& replacing, UserPresetPath& saved, const UserPresetPath& loaded);

// The new, cleaned name, or empty on failure. Renaming onto another preset is refused;
// changing only the letter case is allowed. The file is renamed with one rename(2),
// never deleted and copied; a change of case alone goes through a temporary name
// where the file system takes both names for one file.
juce::String renameUserPresetFile (const juce::String& oldName, const juce::String& newName);
juce::String renameUserPresetFile (const UserPresetPath& file, const juce::String& newName);

enum class DeleteMode
{
    toTrash,
    forGood // only once the user agreed, after the trash could not take the file
};

enum class DeleteResult
{
    trashed,
    deleted,
    trashRefused, // the trash cannot take it (full, blocked, unreachable): the file stays
    failed
};

DeleteResult deleteUserPresetFile (const juce::String& name, DeleteMode mode = DeleteMode::toTrash);
DeleteResult deleteUserPresetFile (const UserPresetPath& file, DeleteMode mode = DeleteMode::toTrash);

// A list is stored one entry a line. An entry that holds a line break, or starts
// with "%", is stored as "%" and the entry with "%", CR and LF as %25, %0D and %0A,
// so no name can split into two entries or pose as another; entries written before
// start with "U:", "F:" or a factory name and read as they are.
juce::StringArray readListSetting (const juce::String& key);
void writeListSetting (const juce::String& key, const juce::StringArray& list);
void replaceListEntry (const juce::String& key, const juce::String& oldEntry, const juce::String& newEntry);

juce::StringArray readFavourites();
void writeFavourites (const juce::StringArray& list);
// Adds (at the end) and removes entries in one read-modify-write of the stored list,
// so entries another instance added or removed meanwhile stay as it left them.
void changeFavourites (const juce::StringArray& added, const juce::StringArray& removed);

juce::StringArray readRecentPresets();
void rememberRecentPreset (bool isUser, const juce::String& name);

juce::StringArray readHiddenPresets();
void setPresetHidden (const juce::String& name, bool hidden);

bool getShowHiddenPresets();
void setShowHiddenPresets (bool show);

// The stored number for p when present and finite, else p's default; clamped into p's range.
float presetValueFor (juce::RangedAudioParameter& p, const juce::NamedValueSet& values);

juce::NamedValueSet snapshotParameters (juce::AudioProcessorValueTreeState& tree);
juce::NamedValueSet snapshotParametersOver (juce::AudioProcessorValueTreeState& tree, const juce::NamedValueSet& values);
juce::NamedValueSet factoryValuesToSnapshot (const FactoryPreset& preset);

int countChangedParameters (juce::AudioProcessorValueTreeState& tree, const juce::NamedValueSet& values);

// Sets each parameter that differs inside its own change gesture; returns how many.
int applySnapshot (juce::AudioProcessorValueTreeState& tree, const juce::NamedValueSet& values);
} // namespace corvane
