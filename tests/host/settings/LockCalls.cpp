/*
 * Replaces fcntl to count the open-file-description lock calls made on one chosen thread. Every
 * call is passed on to the real fcntl.
 */
#include "tests/host/settings/LockCalls.h"

#include <atomic>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>

namespace
{
std::atomic<pthread_t> watched { 0 };
std::atomic<int> calls { 0 };
} // namespace

extern "C" int fcntl (int fd, int command, ...)
{
    using Control = int (*) (int, int, ...);
    static const auto next = reinterpret_cast<Control> (::dlsym (RTLD_NEXT, "fcntl"));

    // Every command's argument is one word: an int or a pointer.
    va_list arguments;
    va_start (arguments, command);
    auto* argument = va_arg (arguments, void*);
    va_end (arguments);

    // A watched value of zero means no thread has been chosen yet.
    if ((command == F_OFD_SETLK || command == F_OFD_SETLKW) && watched.load() != 0 && ::pthread_equal (::pthread_self(), watched.load()))
        ++calls;
    return next (fd, command, argument);
}

namespace vamor::test
{
void countLockCallsOnThisThread()
{
    // Zeroed before the thread is set, so counting starts from zero.
    calls = 0;
    watched = ::pthread_self();
}

int lockCallsCounted()
{
    return calls.load();
}
} // namespace vamor::test
