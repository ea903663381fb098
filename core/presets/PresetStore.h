#pragma once

#include "core/presets/FactoryPresets.h"
#include "core/presets/PresetFile.h"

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

// Preset files directly in the presets folder, in natural order of their names.
juce::Array<juce::File> listUserPresets();

// That order, by file name (with extension): true when a comes first.
bool presetFileOrder (const juce::String& fileNameA, const juce::String& fileNameB);

// A usable file name, or empty.
juce::String sanitisePresetName (const juce::String& name);

namespace saveResult
{
inline constexpr int saved = 0;
inline constexpr int exists = 1;
inline constexpr int unusableName = 2;
inline constexpr int writeFailed = 3;
} // namespace saveResult

int writeUserPreset (const PresetRecord& record, bool overwrite, juce::String& savedName);

// The new, cleaned name, or empty on failure. Renaming onto another preset is refused;
// changing only the letter case is allowed.
juce::String renameUserPresetFile (const juce::String& oldName, const juce::String& newName);

bool deleteUserPresetFile (const juce::String& name);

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
