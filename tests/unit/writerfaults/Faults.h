#pragma once

#include <chrono>
#include <sys/types.h>
#include <vector>

// The system calls under the settings writer, made to fail on demand as they do
// on some users' machines. This program defines fcntl, mkdir and pthread_create
// itself: our code and the framework are linked into it, so their calls come
// here first, and the C++ library's thread start does too (the program exports
// pthread_create). Each hands the call on to the system's own unless its fault
// is armed.
namespace vamor::test::faults
{
using Clock = std::chrono::steady_clock;

// Lock requests (fcntl's record and open-file-description locks) fail with
// `error` (ENOLCK: a network home without its lock service; EINVAL: a file
// system without such locks); 0 hands them on again.
void refuseLocks (int error);

// Lock requests since the program started, armed or not, from every thread.
long lockRequests();

// The times of lock requests numbered [first, first + count), as far as they
// were kept (the first 65536 of the program's run).
std::vector<Clock::time_point> lockRequestTimes (long first, long count);

// Counts from now on the lock requests made on `thread` (a system thread id).
void watchLockRequestsOn (pid_t thread);
long lockRequestsOnWatched();

// While on, each mkdir first makes the folder itself, as another process that
// got there first, so that the caller's mkdir meets EEXIST; slowMs waits before
// that, as a network home's mkdir takes a while.
void raceFolderMaking (bool on, int slowMs = 0);
long foldersRaced();

// While on, no thread starts: pthread_create answers EAGAIN, as at a process's
// or the system's thread limit.
void refuseThreads (bool on);
long threadsRefused();

// Disarms every fault when it goes, so that a test that stops early leaves
// none armed for the next.
struct DisarmedAtEnd
{
    DisarmedAtEnd() = default;
    ~DisarmedAtEnd();
    DisarmedAtEnd (const DisarmedAtEnd&) = delete;
    DisarmedAtEnd& operator= (const DisarmedAtEnd&) = delete;
};
} // namespace vamor::test::faults
