#pragma once

#include "kit/threads/JoinedThread.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace kest
{
// A thread of ours that writes its owner's data in the background (the settings
// file), with its whole life in this class:
// - Start: a wake starts it. A thread the system will not start (no more threads)
//   is logged and leaves the work waiting: the next wake tries again, and a wait or
//   the end runs the work on the caller's thread instead. The host never ends for it.
// - Work: the owner's attempt runs on the thread, one at a time, and says whether
//   all it was asked to write is written. A wake during an attempt brings another
//   attempt at once. Anything escaping an attempt is logged and counts as failed.
// - Retry: after a failed attempt (the disk was full, say) it tries again on its
//   own, first after half a second, then after gaps doubling up to 30 s, until an
//   attempt succeeds; a wake tries at once.
// - Idle: with nothing left to write the thread ends. Nothing waits or polls for a
//   host that keeps the module loaded with no instance; the next wake starts a new one.
// - End: stop, by a deadline (the owner's end: the module's unload, the process's
//   exit). Attempts go on while there is something to write and the deadline
//   allows; an attempt that waits (for a lock) asks givingUp() and gives up when it
//   has passed. A failed attempt ends the stop: a retry's gaps are longer than a
//   host should wait.
// - Fork: a child the host forks without running another program has none of the
//   parent's threads. Before the fork this writer takes its guard (after the
//   owner's hook took the owner's), so the child's copy of the state is whole; in
//   the child the thread is forgotten and the owner's hook drops what the parent
//   writes itself. Nothing in the child ever waits for the parent's thread, and a
//   change made in the child starts a thread of the child's.
//
// Locks: the owner's lock (the one its hooks take) may be held when this writer's
// guard is taken, never the other way round; so the owner never holds its lock
// around wakeAndWait or stop, and `written` takes no lock.
class BackgroundWriter
{
public:
    enum class Outcome
    {
        done,  // everything asked for so far is written
        failed // something stood in the way: try again later
    };

    struct ForkHooks
    {
        std::function<void()> prepare; // before the fork: take the owner's lock
        std::function<void()> parent;  // after it, in the parent: let it go
        std::function<void()> child;   // after it, in the child: drop the parent's work, let it go
    };

    static constexpr int firstRetryGapMs = 500;
    static constexpr int longestRetryGapMs = 30000;

    BackgroundWriter (juce::String threadName, std::function<Outcome()> attempt, ForkHooks forkHooks = {});

    // Stops at once when stop was not called: the owner stops it first, by its deadline.
    ~BackgroundWriter();

    // There is something to write: an attempt soon.
    void wake();

    // Wakes it and waits up to timeoutMs until `written` holds or an attempt that
    // began after this call has ended; returns `written`. Waits for what the attempt
    // waits for (other processes): never on the message thread.
    bool wakeAndWait (int timeoutMs, const std::function<bool()>& written);

    // For an attempt that waits: true once the end's deadline has passed.
    bool givingUp();

    // The end (see above); later wakes start nothing.
    void stop (int timeoutMs);

private:
    friend struct ForkSafety;

    void startIfNeeded();                              // guard held
    void runInline (std::unique_lock<std::mutex>& sl); // guard held; an attempt on the caller's thread
    Outcome runAttempt();
    void run();
    void beforeFork();
    void afterForkInParent();
    void afterForkInChild();

    const juce::String name;
    const std::function<Outcome()> attempt;
    const ForkHooks hooks;

    std::mutex guard;
    std::condition_variable changed; // a wake, an attempt's end, the thread's end
    bool wanted = false;             // woken since the last attempt began
    bool attempting = false;
    bool running = false;            // the thread is in its loop
    bool stopping = false;
    bool ended = false;              // stop has run: nothing starts any more
    std::chrono::steady_clock::time_point stopAt;
    std::optional<std::chrono::steady_clock::time_point> retryAt;
    int gapMs = firstRetryGapMs;
    juce::uint64 attemptsBegun = 0, attemptsEnded = 0;
    std::optional<JoinedThread> thread;

    JUCE_DECLARE_NON_COPYABLE (BackgroundWriter)
};
} // namespace kest
