/*
 * Counts heap allocations and mutex locks made by a thread while a Watch is alive. Watch sets a
 * thread_local flag. The replaced malloc, calloc, realloc and pthread_mutex_lock add to
 * process-wide counters only while that flag is set, then forward to glibc's entry points or to
 * the next pthread_mutex_lock found with dlsym.
 */
#include "AudioThreadProbe.h"

#include <atomic>

namespace probe
{
namespace
{
thread_local bool watching = false;
std::atomic<int> allocationCount { 0 };
std::atomic<int> lockCount { 0 };
} // namespace

Watch::Watch() { watching = true; }
Watch::~Watch() { watching = false; }
int allocations() { return allocationCount.load(); }
int locks() { return lockCount.load(); }
} // namespace probe

#if VAMOR_PROBE_AVAILABLE
 #include <cstddef>
 #include <dlfcn.h>
 #include <pthread.h>

// glibc's allocator entry points: the counting wrappers forward to them, so
// memory from either side is freed by the same free().
extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);

namespace
{
using LockFn = int (*) (pthread_mutex_t*);
LockFn realLock = reinterpret_cast<LockFn> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));

void countAllocation()
{
    if (probe::watching)
        probe::allocationCount.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

extern "C" void* malloc (size_t n)
{
    countAllocation();
    return __libc_malloc (n);
}

extern "C" void* calloc (size_t count, size_t n)
{
    countAllocation();
    return __libc_calloc (count, n);
}

extern "C" void* realloc (void* p, size_t n)
{
    countAllocation();
    return __libc_realloc (p, n);
}

extern "C" int pthread_mutex_lock (pthread_mutex_t* m)
{
    if (probe::watching)
        probe::lockCount.fetch_add (1, std::memory_order_relaxed);
    // realLock can still be null when a lock is taken before its initializer has run, so it is
    // resolved again here.
    if (realLock == nullptr)
        realLock = reinterpret_cast<LockFn> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    return realLock (m);
}
#endif
