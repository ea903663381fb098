#include "kit/files/CrossProcessLock.h"

#include <chrono>
#include <thread>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/file.h>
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
    if (! locked)
        reason = busyReason;
}

CrossProcessLock::~CrossProcessLock()
{
    if (locked)
        processLock->exit();
}
#else
CrossProcessLock::CrossProcessLock (const juce::File& lockFile, int timeoutMs)
{
    fd = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
    {
        reason = errno == ENOSPC ? "the disk is full" : "the folder is not writable";
        return;
    }

    // Polled rather than blocking, so a holder that hangs costs a time-out, not the
    // caller's thread. The wait grows from a tenth of a millisecond to two.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    auto pause = std::chrono::microseconds (100);
    for (;;)
    {
        if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
        {
            locked = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        if (std::chrono::steady_clock::now() >= deadline)
            break;

        std::this_thread::sleep_for (pause);
        pause = std::min (pause * 2, std::chrono::microseconds (2000));
    }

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
