#pragma once

#include "core/settings/SettingsFileReading.h"
#include "core/settings/SettingsNews.h"
#include "core/settings/SettingsValues.h"
#include "kit/threads/BackgroundWriter.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <memory>
#include <optional>

namespace kest
{
class CrossProcessLock;
}

namespace kest::settings
{
// One settings file as one copy of this code (one plug-in module) sees it. Several
// processes and both modules of one process share the file, so nothing here trusts a
// copy in memory for long, and nothing a window calls waits for another process.
// Three parts, each readable alone: the values with the changes not yet written
// (SettingsValues), the one thread that writes them (BackgroundWriter), and what the
// user is told (SettingsNews). This class joins them to the file:
// - a read answers from memory, reading the file again (never waiting for its lock)
//   when it changed on disk since the last read;
// - a change applies to the values in memory at once and is kept as the change
//   itself; the writer then takes the lock that every process and module takes,
//   reads the file again, runs every change not yet written on those values in the
//   order they were made, and writes the whole safely. So another instance's changes
//   survive, also those it made while this one could not write;
// - what cannot be written (disk full, folder not writable, file locked by a process
//   that hangs, file not readable) stays in memory, shows in every read here and is
//   written by the writer's next try, on its own or with the next change;
// - only a missing file is an empty one: a file that cannot be read is never written
//   over, and a damaged one is copied aside before it is.
//
// Threads: every call may come from any thread. One lock (getLock) guards the values
// and the news; it is held by reads and changes in memory and by the writer between
// its file operations, never while anything waits for the file or another process,
// and never around a call into the writer that waits. flush and updateAndWait wait
// for other processes: never on the message thread. The writer's own edges (a thread
// that cannot start, the store's end, a fork of the host) are the writer's; the
// store's end is the one wait, bounded by finalWriteTimeoutMs.
class SettingsStore
{
public:
    using Change = SettingsValues::Change;

    // endTimeoutMs: how long the end waits for what is pending to be written.
    explicit SettingsStore (juce::File settingsFile, int endTimeoutMs = finalWriteTimeoutMs);

    // Writes what is still pending, waiting at most endTimeoutMs for it.
    ~SettingsStore();

    juce::String getValue (const juce::String& key, const juce::String& fallback);
    bool getBoolValue (const juce::String& key, bool fallback);
    bool containsKey (const juce::String& key);

    // Applies change at once; it reaches the file in the background, after the
    // changes made before it. A change that would make the settings too large for
    // the file is not kept, and the user is told.
    void update (Change change);

    // As update, then waits up to timeoutMs for the change to be written: true when
    // it was, and its last run was then the one on the values read under the lock.
    bool updateAndWait (Change change, int timeoutMs);

    // Waits up to timeoutMs until every change made so far is written; false when one
    // is not (a write failed or the time ran out).
    bool flush (int timeoutMs);

    // Why saving failed, once for a run of failures (until a save works again);
    // empty when there is nothing new to tell.
    juce::String takeSaveFailure();

    // Why a change was not kept, once; empty when there is nothing new to tell.
    juce::String takeRefusal();

    // The copy kept of a damaged file that a write replaced, once; a file that does
    // not exist when there is nothing new to tell.
    juce::File takeDamagedCopy();

    // Whether one of the three above has something to tell.
    bool hasSomethingToTell() const noexcept { return news.hasSomethingToTell(); }

    // Held by every read and change in memory, never while waiting for the file.
    juce::CriticalSection& getLock() noexcept { return lock; }

    // The lock file beside the settings file that every process and module locks.
    static juce::File lockFileFor (const juce::File& settingsFile);

    // How long a write waits for another process's change to end before the user is
    // told; the writer goes on waiting afterwards.
    static constexpr int lockTimeoutMs = 3000;

    // The longest the last write waits when the store goes (module unload, exit).
    static constexpr int finalWriteTimeoutMs = 3000;

private:
    void refresh();
    void takeIn (FileContents contents);
    void tellRefused (int count);
    BackgroundWriter::Outcome writePending();
    std::unique_ptr<CrossProcessLock> waitForFileLock (juce::String& failure);

    juce::CriticalSection lock;
    const juce::File file;
    const juce::File lockFile;
    const int endTimeoutMs;

    // Under lock.
    SettingsValues values;
    SettingsNews news;
    std::optional<FileStamp> seen;   // of the file last read; none before the first read
    std::optional<FileStamp> logged; // of the last file whose refusal went to the log
    Document::Kind fileKind = Document::Kind::read;
    juce::String readError;          // the file could not be read: never written over
    bool writerHoldsFile = false;    // between its read and the end of its write: memory is the file

    // The number of the last change written; read without the lock by waits.
    std::atomic<juce::uint64> writtenUpTo { 0 };

    // Last: it goes first, while what its attempts use is still there.
    BackgroundWriter writer;
};
} // namespace kest::settings
