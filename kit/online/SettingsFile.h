#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

// The product's shared settings file as the kit's services see it. The product
// defines these functions. Every process and both plug-in modules share the file:
// a read sees what any of them wrote last, and every change is written as a
// read-modify-write of the file under a lock they all take, so no instance undoes
// another's change.
namespace kest::settings
{
// The folder that holds the settings file (and the presets and log folders).
// Computed from the options: asking for it reads nothing.
juce::File folder();

// Held by every read and change in memory in this module (re-entrant); never held
// while waiting for another process.
juce::CriticalSection& lock();

// From memory: the file is read again when another instance changed it, never
// waiting for its lock.
juce::String readText (const juce::String& key, const juce::String& fallback = {});
bool readBool (const juce::String& key, bool fallback);
bool contains (const juce::String& key);

// change gets the values as they are now and may set and remove any; it holds at once
// in this module and reaches the file in the background, after the changes made
// before it. It is kept as the change itself and runs again on the values in the file
// when it is written (on another thread, perhaps more than once), so another
// instance's changes made meanwhile survive: change captures what it uses by value
// and must not wait for anything. A write that fails is tried again on its own, after
// growing gaps, and with every change (one kept from going on by another process goes
// on as soon as it can), and takeSaveFailure tells why. A change that would make the
// settings too large for the file is not kept, and takeRefusal tells it.
void update (std::function<void (juce::PropertySet&)> change);

inline void write (const juce::String& key, const juce::var& value)
{
    update ([key, value] (juce::PropertySet& s) { s.setValue (key, value); });
}

inline void remove (const juce::String& key)
{
    update ([key] (juce::PropertySet& s) { s.removeValue (key); });
}

// As update, then waits up to timeoutMs until the change is in the file: for a read
// and a change that must be one step against other processes (of two instances, only
// one may act). True when it was written; change's last run was then the one on the
// values in the file. It waits for other processes: never on the message thread.
bool updateAndWait (std::function<void (juce::PropertySet&)> change, int timeoutMs);

// Waits up to timeoutMs until every change made so far is in the file; false when one
// is not. It waits for other processes, so not on the message thread; the product
// itself writes what is pending when the module goes, for a bounded time.
bool flush (int timeoutMs);

// Why the settings could not be saved, once for a run of failed saves (until a save
// works again); empty when there is nothing new to tell. The window that takes it
// tells the user.
juce::String takeSaveFailure();

// Why a change was not kept (the settings would be too large for the file), once for
// the changes refused since it was last asked; empty when there is nothing new.
juce::String takeRefusal();

// Once after a damaged settings file was replaced: the copy of it kept beside the new
// one. A file that does not exist when there is nothing new to tell.
juce::File takeDamagedCopy();

// Whether takeSaveFailure, takeRefusal or takeDamagedCopy has something to tell;
// cheap enough for every timer tick.
bool hasSomethingToTell();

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
