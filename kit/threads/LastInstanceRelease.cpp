/*
 * Keeps a mutex-guarded, duplicate-free list of release functions for the whole process; running
 * it copies the list under the lock, then calls each release outside the lock.
 */
#include "kit/threads/LastInstanceRelease.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace kest
{
namespace
{
struct Releases
{
    std::mutex mutex;
    std::vector<void (*)()> list;
};

Releases& releases()
{
    static Releases r;
    return r;
}
} // namespace

void releaseWithLastInstance (void (*release)())
{
    auto& r = releases();
    const std::lock_guard<std::mutex> lock (r.mutex);
    if (release != nullptr && std::find (r.list.begin(), r.list.end(), release) == r.list.end())
        r.list.push_back (release);
}

void runLastInstanceReleases()
{
    std::vector<void (*)()> list;
    {
        auto& r = releases();
        const std::lock_guard<std::mutex> lock (r.mutex);
        // The copy lets a release register another one without blocking on this same lock.
        list = r.list;
    }
    for (auto* release : list)
        release();
}
} // namespace kest
