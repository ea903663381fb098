#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

// The product's shared settings file as the kit's services see it. The product
// defines these functions. Every process and both plug-in modules share the file:
// a read sees what any of them wrote last, and every change is a read-modify-write
// of the file under a lock they all take, so no instance undoes another's change.
namespace kest::settings
{
// The folder that holds the settings file (and the presets and log folders).
// Computed from the options: asking for it reads nothing.
juce::File folder();

// Held by every read and change in this module (re-entrant).
juce::CriticalSection& lock();

juce::String readText (const juce::String& key, const juce::String& fallback = {});
bool readBool (const juce::String& key, bool fallback);
bool contains (const juce::String& key);

// change gets the values as they are on disk now and may set and remove any; only
// what it changed is written. False when the file could not be written: the change
// still holds in this module and goes to disk with the next write that works, and
// takeSaveFailure tells why. change must not wait for anything.
bool update (const std::function<void (juce::PropertySet&)>& change);

inline bool write (const juce::String& key, const juce::var& value)
{
    return update ([&] (juce::PropertySet& s) { s.setValue (key, value); });
}

inline bool remove (const juce::String& key)
{
    return update ([&] (juce::PropertySet& s) { s.removeValue (key); });
}

// Why the settings could not be saved, once for a run of failed saves (until a save
// works again); empty when there is nothing new to tell. The window that takes it
// tells the user.
juce::String takeSaveFailure();

// Whether takeSaveFailure has something to tell; cheap enough for every timer tick.
bool hasSaveFailureToTell();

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
