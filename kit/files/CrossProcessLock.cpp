#include "kit/files/CrossProcessLock.h"
#include "kit/files/FileErrorWords.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <cstring>
 #include <fcntl.h>
 #include <mutex>
 #include <pthread.h>
 #include <unistd.h>
#endif

namespace kest
{
namespace
{
constexpr const char* busyReason = "another program kept the file locked";
} // namespace

#if JUCE_WINDOWS
CrossProcessLock::CrossProcessLock (const juce::File& lockFile)
    : processLock (std::make_unique<juce::InterProcessLock> (
          "kest-" + juce::String::toHexString (lockFile.getFullPathName().toLowerCase().hashCode64())))
{
}

CrossProcessLock::CrossProcessLock (const juce::File& lockFile, int timeoutMs) : CrossProcessLock (lockFile)
{
    waitFor (timeoutMs);
}

CrossProcessLock::~CrossProcessLock()
{
    if (locked)
        processLock->exit();
}

bool CrossProcessLock::waitFor (int timeoutMs)
{
    if (! locked)
        locked = processLock->enter (timeoutMs);
    busy = ! locked;
    reason = busy ? busyReason : "";
    return locked;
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

// Polled rather than blocking, so a holder that hangs costs a time-out, not the
// caller's thread. The pause grows from a tenth of a millisecond to 50 ms: a
// waiter behind a hung holder wakes 20 times a second, not hundreds.
constexpr int firstPauseMicroseconds = 100;
constexpr int longestPauseMicroseconds = 50000;

enum class Attempt
{
    taken,
    busy,
    refused
};

Attempt setLock (int fd, off_t byte, short type)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = byte;
    range.l_len = 1;
    for (;;)
    {
        if (::fcntl (fd, F_OFD_SETLK, &range) == 0)
            return Attempt::taken;
        if (errno == EINTR)
            continue;
        // Only these say that another holder has the byte.
        return errno == EAGAIN || errno == EACCES ? Attempt::busy : Attempt::refused;
    }
}

// The lock files open in this process. A child forked without running another
// program inherits every open file, and with it the lock held on that open file,
// for as long as the child lives; so the child closes its copies at once. The
// opening and closing go under the fork's own guard: a copy is never inherited
// without the child knowing of it. Made at compile time and never destroyed, so
// that a lock may be taken at any static's end (the settings' last write).
constexpr size_t maxOpenLockFiles = 64;
std::mutex openGuard;
std::array<int, maxOpenLockFiles> openLockFiles {};
size_t numOpenLockFiles = 0;
std::once_flag forkHandlersRegistered;

void closeAllInForkedChild()
{
    for (size_t i = 0; i < numOpenLockFiles; ++i)
        ::close (openLockFiles[i]);
    numOpenLockFiles = 0;
    openGuard.unlock();
}

// errno tells why when this gives -1.
int openLockFile (const juce::File& file)
{
    // Unregistered with this code when a module that holds it is unloaded.
    std::call_once (forkHandlersRegistered,
                    [] { ::pthread_atfork ([] { openGuard.lock(); }, [] { openGuard.unlock(); }, &closeAllInForkedChild); });

    const std::lock_guard<std::mutex> guard (openGuard);
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // Past the bound (never, with one lock file a module) a child may keep a lock.
    if (fd >= 0 && numOpenLockFiles < maxOpenLockFiles)
        openLockFiles[numOpenLockFiles++] = fd;
    return fd;
}

void closeLockFile (int fd)
{
    const std::lock_guard<std::mutex> guard (openGuard);
    const auto end = openLockFiles.begin() + (std::ptrdiff_t) numOpenLockFiles;
    if (const auto at = std::find (openLockFiles.begin(), end, fd); at != end)
    {
        *at = openLockFiles[numOpenLockFiles - 1];
        --numOpenLockFiles;
    }
    ::close (fd);
}
} // namespace

CrossProcessLock::CrossProcessLock (const juce::File& lockFile)
{
    fd = openLockFile (lockFile);
    if (fd < 0)
    {
        failed = true;
        reason = fileErrorWords (errno);
    }
}

CrossProcessLock::CrossProcessLock (const juce::File& lockFile, int timeoutMs) : CrossProcessLock (lockFile)
{
    waitFor (timeoutMs);
}

CrossProcessLock::~CrossProcessLock()
{
    if (fd < 0)
        return;

    // Let go before closing: a child forked in between then inherits no lock.
    if (locked)
        setLock (fd, theLock, F_UNLCK);
    if (headOfQueue)
        setLock (fd, queueHead, F_UNLCK);
    closeLockFile (fd);
}

bool CrossProcessLock::waitFor (int timeoutMs)
{
    if (locked || failed)
        return locked;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    for (;;)
    {
        const auto attempt = setLock (fd, headOfQueue ? theLock : queueHead, F_WRLCK);
        if (attempt == Attempt::taken && ! headOfQueue)
        {
            headOfQueue = true;
            continue;
        }

        if (attempt == Attempt::taken)
        {
            locked = true;
            busy = false;
            reason.clear();
            headOfQueue = setLock (fd, queueHead, F_UNLCK) != Attempt::taken;
            return true;
        }

        if (attempt == Attempt::refused)
        {
            const int error = errno;
            failed = true;
            busy = false;
            reason = "the file system refused the lock (" + juce::String (std::strerror (error)).toLowerCase() + ")";
            if (headOfQueue)
                headOfQueue = setLock (fd, queueHead, F_UNLCK) != Attempt::taken;
            return false;
        }

        busy = true;
        reason = busyReason;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;

        // Never past the deadline: the caller asks again from there (the store's end may be due).
        std::this_thread::sleep_for (std::min<std::chrono::steady_clock::duration> (std::chrono::microseconds (pauseMicroseconds), deadline - now));
        pauseMicroseconds = std::min (pauseMicroseconds * 2, longestPauseMicroseconds);
    }
}
#endif
} // namespace kest
