/*
 * Replaces fsync for the whole program. An armed call waits until the test releases it or the
 * deadline passes, then sleeps the set slowness. It then runs the real fsync found through
 * RTLD_NEXT.
 */
#include "tests/host/settings/HeldSync.h"
#include "tests/support/Deadline.h"

#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <thread>

namespace
{
std::atomic<bool> held { false }, entered { false }, released { false };
std::atomic<int> slowness { 0 };

bool waitUntil (const std::atomic<bool>& flag)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (vamor::test::conditionDeadlineMs);
    while (! flag.load())
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}
} // namespace

extern "C" int fsync (int fd)
{
    using Sync = int (*) (int);
    static const auto next = reinterpret_cast<Sync> (::dlsym (RTLD_NEXT, "fsync"));
    // The exchange disarms the hold, so only one call is held per arming.
    if (held.exchange (false))
    {
        entered = true;
        waitUntil (released);
        std::this_thread::sleep_for (std::chrono::milliseconds (slowness.load()));
    }
    return next (fd);
}

namespace vamor::test
{
void holdNextSync (int slowMs)
{
    // The flags are reset before held is set, so the held call never sees the previous round's
    // release.
    entered = released = false;
    slowness = slowMs;
    held = true;
}

bool waitForHeldSync()
{
    return waitUntil (entered);
}

void releaseSync()
{
    released = true;
}

void forgetHeldSync()
{
    held = false;
    released = true;
}
} // namespace vamor::test
