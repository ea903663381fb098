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
// once can't keep it from another that waits.
//
// Not re-entrant: a thread that holds one and makes another for the same file waits
// for itself until the time-out. The lock goes when the holder ends, or its process.
class CrossProcessLock
{
public:
    // Waits at most timeoutMs for the lock; the file (not its folder) is created.
    CrossProcessLock (const juce::File& lockFile, int timeoutMs);
    ~CrossProcessLock();

    bool isLocked() const noexcept { return locked; }

    // Why the lock was not taken, in words for the user; empty when it was.
    const juce::String& failureReason() const noexcept { return reason; }

    // Whether the lock was not taken because another holder kept it (not because the
    // lock file could not be opened): asking again may succeed.
    bool wasBusy() const noexcept { return busy; }

private:
    bool locked = false, busy = false;
    juce::String reason;
   #if JUCE_WINDOWS
    std::unique_ptr<juce::InterProcessLock> processLock;
   #else
    int fd = -1;
   #endif

    JUCE_DECLARE_NON_COPYABLE (CrossProcessLock)
};
} // namespace kest
