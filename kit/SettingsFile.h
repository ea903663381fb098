#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The product's shared settings file as the kit's services see it. The product
// defines these functions (one object per process, saved at once on every change).
namespace kest::settings
{
// The shared file object; made on first use, released at framework shut-down and
// made again by a later call. Every change is written to disk at once.
juce::PropertiesFile& file();

// The folder that holds the settings file (and the presets and log folders).
// Computed from the options: asking for it never creates the file object.
juce::File folder();

// Guards creation and deletion of the file object (re-entrant).
juce::CriticalSection& lock();

// Runs fn (juce::PropertiesFile&) with the lock held, so the object cannot be
// released at shut-down while it is used; returns what fn returns.
template <typename Fn>
auto withFile (Fn&& fn)
{
    const juce::ScopedLock sl (lock());
    return fn (file());
}

inline bool readBool (const juce::String& key, bool fallback)
{
    return withFile ([&] (juce::PropertiesFile& f) { return f.getBoolValue (key, fallback); });
}

inline void write (const juce::String& key, const juce::var& value)
{
    withFile ([&] (juce::PropertiesFile& f)
    {
        f.setValue (key, value);
        f.saveIfNeeded();
    });
}

namespace keys
{
inline constexpr const char* checkForUpdates = "checkForUpdates";
inline constexpr const char* lastUpdateCheck = "lastUpdateCheck";    // milliseconds since 1970 as text
inline constexpr const char* updateUrl = "updateUrl";                // default owned by the update checker
inline constexpr const char* criticalShownPrefix = "criticalShown_"; // + a plain version, else "sha256_" + its hash
} // namespace keys

namespace defaults
{
inline constexpr bool checkForUpdates = true;
inline constexpr const char* lastUpdateCheck = "0";
inline constexpr bool criticalShown = false;
} // namespace defaults
} // namespace kest::settings
