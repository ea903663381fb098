#pragma once

#include "kit/online/SettingsFile.h"

#include <juce_data_structures/juce_data_structures.h>

// The one settings file that every instance shares, in this process and in others,
// through either plug-in module.
namespace kest::settings
{
// folder(), lock(), the reads and the changes are declared with the kit, which uses
// them too.

// Where the file lies (folder, name); it is read and written in the format of the
// framework's properties file, but not through one.
juce::PropertiesFile::Options options();

namespace keys
{
inline constexpr const char* favourites = "favourites";
inline constexpr const char* recentPresets = "recentPresets";
inline constexpr const char* hiddenPresets = "hiddenPresets";
inline constexpr const char* showHiddenPresets = "showHiddenPresets";
inline constexpr const char* presetKeepOpen = "presetKeepOpen";
inline constexpr const char* tooltips = "tooltips";
inline constexpr const char* quickStartSeen = "quickStartSeen";
inline constexpr const char* quickStartAtStartup = "quickStartAtStartup";
inline constexpr const char* quickStartShownOnce = "quickStartShownOnce"; // earlier flag: only ever removed
} // namespace keys

// Defaults of the keys above (the list keys default to empty); the update keys
// and theirs are in kit/online/SettingsFile.h.
namespace defaults
{
inline constexpr bool showHiddenPresets = false;
inline constexpr bool presetKeepOpen = false;
inline constexpr bool tooltips = true;
inline constexpr bool quickStartSeen = false;
inline constexpr bool quickStartAtStartup = false;
} // namespace defaults
} // namespace kest::settings
