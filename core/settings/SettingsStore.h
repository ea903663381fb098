#pragma once

#include "core/settings/SettingsDocument.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace kest::settings
{
// One settings file as one copy of this code (one plug-in module) sees it. Several
// processes and both modules of one process share the file, so nothing here trusts
// a copy in memory for long:
// - a read reads the file again when it changed on disk since the last read;
// - a change is one read-modify-write under a lock that every process and module
//   takes: the file is read again, the change applied to those values, and the whole
//   written safely, so another instance's changes survive;
// - a change that cannot be written (disk full, folder not writable, file refused)
//   stays in memory, shows in every read here and goes to disk with the next write
//   that works; the first failure of a run is kept for the user.
// Any thread.
class SettingsStore
{
public:
    explicit SettingsStore (juce::File settingsFile);

    juce::String getValue (const juce::String& key, const juce::String& fallback);
    bool getBoolValue (const juce::String& key, bool fallback);
    bool containsKey (const juce::String& key);

    // change gets the values as they are now and may set and remove any; only what
    // it changed is written. False when the file could not be written.
    bool update (const std::function<void (juce::PropertySet&)>& change);

    // Why saving failed, once for a run of failures (until a save works again);
    // empty when there is nothing new to tell.
    juce::String takeSaveFailure();
    bool hasSaveFailureToTell() const noexcept { return hasUntoldFailure.load(); }

    // Held by every read and change.
    juce::CriticalSection& getLock() noexcept { return lock; }

    // The lock file beside the settings file that every process and module locks.
    static juce::File lockFileFor (const juce::File& settingsFile);

    // How long a change waits for another process's change to end.
    static constexpr int lockTimeoutMs = 3000;

    struct Stamp
    {
        bool exists = false;
        juce::uint64 device = 0, inode = 0;
        juce::int64 size = 0, modified = 0, changed = 0;

        bool operator== (const Stamp& other) const noexcept;
        bool operator!= (const Stamp& other) const noexcept { return ! operator== (other); }
    };

private:
    using Change = std::pair<juce::String, std::optional<juce::String>>; // none: removed

    void refresh();
    void reload();
    bool apply (const std::function<void (juce::PropertySet&)>& change);
    juce::Result save();
    void noteSaveResult (const juce::Result& result);
    void rebuildCurrent();

    juce::CriticalSection lock;
    const juce::File file;
    const juce::File lockFile;

    std::optional<Stamp> seen; // of the file last read; none before the first read
    Stamp logged;              // of the last file whose refusal went to the log
    Document::Kind diskKind = Document::Kind::read;
    juce::StringPairArray disk { false };
    std::vector<Change> unsaved;
    juce::StringPairArray current { false }; // disk with the unsaved changes applied

    bool writing = false;
    bool failing = false;
    juce::String untoldFailure;
    // Asked on every tick of a window's timer, which must not wait while a change
    // waits for another process.
    std::atomic<bool> hasUntoldFailure { false };
};
} // namespace kest::settings
