#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The one settings file that every instance in the process shares (and that the
// VST3 and CLAP modules share through the disk).
namespace kest::settings
{
// The shared file object; made on first use, released at framework shut-down and
// made again by a later call. Every change is written to disk at once.
juce::PropertiesFile& file();

juce::PropertiesFile::Options options();

// The folder that holds the settings file (and the presets and log folders).
// Computed from the options: asking for it never creates the file object.
juce::File folder();

// Guards creation and deletion of the file object (re-entrant).
juce::CriticalSection& lock();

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
inline constexpr const char* checkForUpdates = "checkForUpdates";
inline constexpr const char* lastUpdateCheck = "lastUpdateCheck";        // milliseconds since 1970 as text
inline constexpr const char* updateUrl = "updateUrl";                    // default owned by the update checker
inline constexpr const char* criticalShownPrefix = "criticalShown_";     // + version
} // namespace keys

// Defaults of the keys above (the list keys default to empty).
namespace defaults
{
inline constexpr bool showHiddenPresets = false;
inline constexpr bool presetKeepOpen = false;
inline constexpr bool tooltips = true;
inline constexpr bool quickStartSeen = false;
inline constexpr bool quickStartAtStartup = false;
inline constexpr bool checkForUpdates = true;
inline constexpr const char* lastUpdateCheck = "0";
inline constexpr bool criticalShown = false;
} // namespace defaults
} // namespace kest::settings
