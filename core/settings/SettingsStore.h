#pragma once

#include "core/settings/SettingsDocument.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kest
{
class CrossProcessLock;
}

namespace kest::settings
{
// One settings file as one copy of this code (one plug-in module) sees it. Several
// processes and both modules of one process share the file, so nothing here trusts
// a copy in memory for long, and nothing a window calls waits for another process:
// - a read answers from memory, reading the file again (never waiting for its lock)
//   when it changed on disk since the last read;
// - a change applies to the values in memory at once and is kept as the change
//   itself; a writer thread of its own then takes the lock that every process and
//   module takes, reads the file again, runs every change not yet written on those
//   values in the order they were made, and writes the whole safely. So another
//   instance's changes survive, also those it made while this one could not write;
// - what cannot be written (disk full, folder not writable, file locked by a process
//   that hangs, file not readable) stays in memory, shows in every read here and is
//   written with the next write that works; the first failure of a run is kept for
//   the user;
// - only a missing file is an empty one: a file that cannot be read is never written
//   over, and a damaged one is copied aside before it is.
// Any thread.
class SettingsStore
{
public:
    // What a change does to the values. It is kept until it is written and runs again
    // on the values read under the lock, on the writer's thread, and whenever the file
    // changed on disk meanwhile: it owns what it uses (captures by value), waits for
    // nothing, and may change the settings itself only in its first run.
    using Change = std::function<void (juce::PropertySet&)>;

    explicit SettingsStore (juce::File settingsFile);

    // Writes what is still pending, waiting at most finalWriteTimeoutMs for it.
    ~SettingsStore();

    juce::String getValue (const juce::String& key, const juce::String& fallback);
    bool getBoolValue (const juce::String& key, bool fallback);
    bool containsKey (const juce::String& key);

    // Applies change at once; it reaches the file in the background, after the
    // changes made before it.
    void update (Change change);

    // As update, then waits up to timeoutMs for the change to be written: true when
    // it was, and its last run was then the one on the values read under the lock.
    // Waits for other processes: never on the message thread.
    bool updateAndWait (Change change, int timeoutMs);

    // Waits up to timeoutMs until every change made so far is written; false when one
    // is not (a write failed or the time ran out). It waits for other processes too.
    bool flush (int timeoutMs);

    // flush, then the writer thread ends; a later change starts another. For when the
    // last instance of the process goes: no thread is left idle for a host that keeps
    // the module loaded.
    void finishWriting (int timeoutMs);

    // Why saving failed, once for a run of failures (until a save works again);
    // empty when there is nothing new to tell.
    juce::String takeSaveFailure();

    // The copy kept of a damaged file that a write replaced, once; a file that does
    // not exist when there is nothing new to tell.
    juce::File takeDamagedCopy();

    // Whether takeSaveFailure or takeDamagedCopy has something to tell.
    bool hasSomethingToTell() const noexcept { return hasNews.load(); }

    // Held by every read and change in memory, never while waiting for the file.
    juce::CriticalSection& getLock() noexcept { return lock; }

    // The lock file beside the settings file that every process and module locks.
    static juce::File lockFileFor (const juce::File& settingsFile);

    // Where a damaged settings file is kept when it is replaced (one copy).
    static juce::File damagedCopyFor (const juce::File& settingsFile);

    // How long a write waits for another process's change to end before the user is
    // told; the writer goes on waiting afterwards.
    static constexpr int lockTimeoutMs = 3000;

    // The longest the last write waits when the store goes (module unload, exit).
    static constexpr int finalWriteTimeoutMs = 3000;

    struct Stamp
    {
        bool exists = false;
        juce::uint64 device = 0, inode = 0;
        juce::int64 size = 0, modified = 0, changed = 0;

        bool operator== (const Stamp& other) const noexcept;
        bool operator!= (const Stamp& other) const noexcept { return ! operator== (other); }
    };

    // What reading the file found.
    struct Contents
    {
        Stamp stamp;
        Document document;
        juce::MemoryBlock bytes; // what was read, kept for a copy of a damaged file
        juce::String readError;  // why the file could not be read; empty when it was or is missing
    };

private:
    struct Pending
    {
        juce::uint64 number = 0;
        std::shared_ptr<const Change> change;
    };

    void refresh();
    void takeIn (Contents contents);
    void rebuildCurrent();
    juce::StringPairArray replayed (const juce::StringPairArray& values);

    void wakeWriter();
    void askWriter(); // signal held
    void runWriter();
    bool writePending();
    std::unique_ptr<CrossProcessLock> waitForFileLock (juce::String& failure);
    bool givingUp();
    void noteSaveResult (const juce::Result& result);

    juce::CriticalSection lock;
    const juce::File file;
    const juce::File lockFile;

    // Under lock.
    std::optional<Stamp> seen; // of the file last read; none before the first read
    std::optional<Stamp> logged; // of the last file whose refusal went to the log
    Document::Kind diskKind = Document::Kind::read;
    juce::String readError; // the file could not be read: never written over
    juce::StringPairArray disk { false };
    std::vector<Pending> pending;
    juce::uint64 lastQueued = 0;
    juce::StringPairArray current { false }; // disk with the pending changes run on it
    bool replaying = false;
    bool writerHoldsFile = false; // between its read and the end of its write: memory is the file
    bool failing = false;
    juce::String untoldFailure;
    juce::File untoldDamagedCopy;
    // Asked on every tick of a window's timer.
    std::atomic<bool> hasNews { false };

    // The writer: signal guards the flags; lock may be held when signal is taken, never
    // the other way round.
    std::mutex signal;
    std::condition_variable wake, attemptEnded;
    bool writeWanted = false;
    bool attempting = false;
    juce::uint64 attemptsEnded = 0;
    bool stopping = false;
    std::chrono::steady_clock::time_point stopAt;
    std::atomic<juce::uint64> writtenUpTo { 0 };
    std::thread writer;
};
} // namespace kest::settings
