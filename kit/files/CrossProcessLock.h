#pragma once

#include <juce_core/juce_core.h>

namespace kest
{
// Holds an exclusive lock on a lock file while it lives, against every other holder:
// other processes, and the other plug-in module in this process (which has its own
// copy of this code and of every static). Each holder opens the file anew, and the
// lock belongs to that open file (an open-file-description lock), not to the
// process as a classic record lock would: two modules in one process exclude each
// other too. Waiters take their turn: one that lets the lock go and asks again at
// once can't keep it from another that waits, and a waiter keeps its turn from one
// wait to the next for as long as it lives.
//
// Only another holder makes the lock busy. A file system that refuses the lock
// itself (a network home without its lock service, one without such locks) is a
// failure with its own words, never a wait.
//
// A child the host forks (without running another program) does not keep the
// lock: the copies of the lock files it inherits are closed in it.
//
// Not re-entrant: a thread that holds one and makes another for the same file waits
// for itself until the time-out. The lock goes when the holder ends, or its process.
class CrossProcessLock
{
public:
    // Opens the lock file (creating it, not its folder); waits for nothing yet.
    explicit CrossProcessLock (const juce::File& lockFile);

    // Opens it and waits at most timeoutMs for the lock.
    CrossProcessLock (const juce::File& lockFile, int timeoutMs);

    ~CrossProcessLock();

    // Waits at most timeoutMs more for the lock; true once it is held. Asking again
    // after a busy wait goes on from this holder's place in the queue.
    bool waitFor (int timeoutMs);

    bool isLocked() const noexcept { return locked; }

    // Why the lock is not held, in words for the user; empty when it is, or before
    // the first wait.
    const juce::String& failureReason() const noexcept { return reason; }

    // Whether the lock is not held because another holder keeps it: waiting again
    // may succeed. False after a failure, which waiting again does not mend.
    bool wasBusy() const noexcept { return busy; }

private:
    bool locked = false, busy = false, failed = false;
    juce::String reason;
   #if JUCE_WINDOWS
    std::unique_ptr<juce::InterProcessLock> processLock;
   #else
    int fd = -1;
    bool headOfQueue = false;
    int pauseMicroseconds = 100;
   #endif

    JUCE_DECLARE_NON_COPYABLE (CrossProcessLock)
};
} // namespace kest
