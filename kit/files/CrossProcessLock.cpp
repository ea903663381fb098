#include "kit/files/CrossProcessLock.h"

#include <chrono>
#include <thread>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace kest
{
namespace
{
constexpr const char* busyReason = "another program kept the file locked";
} // namespace

#if JUCE_WINDOWS
CrossProcessLock::CrossProcessLock (const juce::File& lockFile, int timeoutMs)
    : processLock (std::make_unique<juce::InterProcessLock> (
          "kest-" + juce::String::toHexString (lockFile.getFullPathName().toLowerCase().hashCode64())))
{
    locked = processLock->enter (timeoutMs);
    busy = ! locked;
    if (busy)
        reason = busyReason;
}

CrossProcessLock::~CrossProcessLock()
{
    if (locked)
        processLock->exit();
}
#else
namespace
{
// Two one-byte locks in the lock file, each held by an open file description
// (as flock, and unlike a process's record locks, so the other module in this
// process is excluded too). The lock itself is the second byte. A holder that
// lets it go and takes it again a moment later would win every time over one
// that polls for it; so a waiter first takes the first byte, the queue's head,
// and keeps it until it has the lock: the holder coming back then waits its
// turn at the head instead of taking the lock again.
constexpr off_t queueHead = 0;
constexpr off_t theLock = 1;

bool tryLockByte (int fd, off_t byte, short type)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = byte;
    range.l_len = 1;
    return ::fcntl (fd, F_OFD_SETLK, &range) == 0;
}

// Polled rather than blocking, so a holder that hangs costs a time-out, not the
// caller's thread. The wait grows from a tenth of a millisecond to two.
bool waitForByte (int fd, off_t byte, std::chrono::steady_clock::time_point deadline)
{
    auto pause = std::chrono::microseconds (100);
    for (;;)
    {
        if (tryLockByte (fd, byte, F_WRLCK))
            return true;
        if (errno != EAGAIN && errno != EACCES && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;

        std::this_thread::sleep_for (pause);
        pause = std::min (pause * 2, std::chrono::microseconds (2000));
    }
}
} // namespace

CrossProcessLock::CrossProcessLock (const juce::File& lockFile, int timeoutMs)
{
    fd = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
    {
        reason = errno == ENOSPC ? "the disk is full" : "the folder is not writable";
        return;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    if (waitForByte (fd, queueHead, deadline))
    {
        locked = waitForByte (fd, theLock, deadline);
        tryLockByte (fd, queueHead, F_UNLCK);
    }

    if (locked)
        return;

    busy = true;
    reason = busyReason;
    ::close (fd);
    fd = -1;
}

CrossProcessLock::~CrossProcessLock()
{
    // Closing the only descriptor of this open file releases its lock.
    if (fd >= 0)
        ::close (fd);
}
#endif
} // namespace kest
