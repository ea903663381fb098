#include "tests/unit/writerfaults/Faults.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vamor::test::faults
{
namespace
{
std::atomic<int> lockError { 0 };
std::atomic<long> lockCount { 0 };
std::atomic<pid_t> watchedThread { 0 };
std::atomic<long> watchedCount { 0 };

// Requests numbered 65536 or later are still counted, but their times are not stored.
constexpr long keptTimes = 65536;
std::atomic<std::int64_t> lockTimes[keptTimes] {};

std::atomic<bool> folderRace { false };
std::atomic<int> folderSlowMs { 0 };
std::atomic<long> racedCount { 0 };

std::atomic<bool> threadRefusal { false };
std::atomic<long> refusedCount { 0 };

// The system's own function of that name: the next definition after this program's.
template <typename Function>
Function systems (const char* name)
{
    return reinterpret_cast<Function> (::dlsym (RTLD_NEXT, name));
}

bool isLockRequest (int command)
{
    return command == F_SETLK || command == F_SETLKW || command == F_OFD_SETLK || command == F_OFD_SETLKW;
}

std::int64_t sinceEpoch (Clock::time_point t)
{
    return (std::int64_t) std::chrono::duration_cast<std::chrono::nanoseconds> (t.time_since_epoch()).count();
}
} // namespace

void refuseLocks (int error) { lockError = error; }
long lockRequests() { return lockCount; }

std::vector<Clock::time_point> lockRequestTimes (long first, long count)
{
    std::vector<Clock::time_point> times;
    // Bounded by both the range and the table, so first 65530 with count 10 reads only slots 65530
    // to 65535.
    for (long i = first; i < first + count && i < keptTimes; ++i)
    {
        // 0 until the request numbered i has stored its time.
        if (const auto ns = lockTimes[i].load(); ns != 0)
            times.push_back (Clock::time_point (std::chrono::nanoseconds (ns)));
    }
    return times;
}

void watchLockRequestsOn (pid_t thread)
{
    // The count is zeroed before the thread is set, so no request on the new thread is lost to the
    // reset.
    watchedCount = 0;
    watchedThread = thread;
}

long lockRequestsOnWatched() { return watchedCount; }

void raceFolderMaking (bool on, int slowMs)
{
    folderSlowMs = slowMs;
    folderRace = on;
}

long foldersRaced() { return racedCount; }
void refuseThreads (bool on) { threadRefusal = on; }
long threadsRefused() { return refusedCount; }

DisarmedAtEnd::~DisarmedAtEnd()
{
    refuseLocks (0);
    raceFolderMaking (false);
    refuseThreads (false);
    watchedThread = 0;
}
} // namespace vamor::test::faults

using namespace vamor::test::faults;

// The program builds with hidden symbols: these are visible, so that the dynamic
// symbol table holds them for the shared libraries' calls (the C++ library starts
// its threads through pthread_create).
#define VAMOR_STAND_IN extern "C" __attribute__ ((visibility ("default")))

VAMOR_STAND_IN int fcntl (int fd, int command, ...)
{
    va_list args;
    va_start (args, command);
    void* argument = va_arg (args, void*);
    va_end (args);

    if (isLockRequest (command))
    {
        // The post-increment gives each request its own number, starting at 0, even when threads
        // call at once.
        const long number = lockCount++;
        if (number < keptTimes)
            lockTimes[number] = sinceEpoch (Clock::now());
        if (watchedThread != 0 && ::gettid() == watchedThread)
            ++watchedCount;

        if (const int error = lockError; error != 0)
        {
            errno = error;
            return -1;
        }
    }

    // The static local is looked up once, on the first call, and C++ makes that initialisation
    // thread-safe.
    static const auto system = systems<int (*) (int, int, ...)> ("fcntl");
    return system (fd, command, argument);
}

VAMOR_STAND_IN int mkdir (const char* path, mode_t mode) noexcept
{
    static const auto system = systems<int (*) (const char*, mode_t)> ("mkdir");
    if (folderRace)
    {
        if (const int slow = folderSlowMs; slow > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (slow));
        if (system (path, mode) == 0)
            ++racedCount;
    }
    return system (path, mode);
}

VAMOR_STAND_IN int pthread_create (pthread_t* thread, const pthread_attr_t* attributes, void* (*start) (void*), void* argument) noexcept
{
    if (threadRefusal)
    {
        ++refusedCount;
        // pthread_create reports failure through its return value, not through errno.
        return EAGAIN;
    }

    static const auto system = systems<int (*) (pthread_t*, const pthread_attr_t*, void* (*) (void*), void*)> ("pthread_create");
    return system (thread, attributes, start, argument);
}
