// A file system that refuses the lock itself (a network home without its lock
// service, one without such locks) is no other program holding it: the user is
// told what happened, and the writer neither spins nor gives up.

#include "kit/files/CrossProcessLock.h"
#include "tests/unit/writerfaults/StoreFixture.h"

#include <cerrno>
#include <vector>

using kest::settings::SettingsStore;
using vamor::test::waitFor;
namespace faults = vamor::test::faults;

namespace
{
using std::chrono::milliseconds;

struct Refusal
{
    int error;
    const char* words;
};

const Refusal refusals[] = {
    { ENOLCK, "the file system refused the lock (no locks available)" },
    { EINVAL, "the file system refused the lock (invalid argument)" },
};

// Lock requests grouped into the attempts they were made in: one attempt's
// requests follow each other at once, the writer's retries come at least half a
// second apart.
std::vector<std::vector<faults::Clock::time_point>> attemptsIn (const std::vector<faults::Clock::time_point>& requests)
{
    std::vector<std::vector<faults::Clock::time_point>> attempts;
    for (const auto t : requests)
    {
        if (attempts.empty() || t - attempts.back().back() >= milliseconds (250))
            attempts.emplace_back();
        attempts.back().push_back (t);
    }
    return attempts;
}

long long msBetween (faults::Clock::time_point from, faults::Clock::time_point to)
{
    return std::chrono::duration_cast<milliseconds> (to - from).count();
}

using LockRefusal = vamor::test::StoreFixture;
} // namespace

TEST_F (LockRefusal, ARefusedLockIsAFailureInItsOwnWordsAtOnce)
{
    ASSERT_TRUE (folder.createDirectory().wasOk());
    for (const auto& r : refusals)
    {
        SCOPED_TRACE (r.words);
        faults::refuseLocks (r.error);
        const auto before = faults::lockRequests();
        kest::CrossProcessLock lock (SettingsStore::lockFileFor (file), 5000);
        faults::refuseLocks (0);

        EXPECT_FALSE (lock.isLocked());
        EXPECT_FALSE (lock.wasBusy()) << "waiting again does not mend it";
        EXPECT_EQ (lock.failureReason(), r.words);
        EXPECT_GE (faults::lockRequests() - before, 1) << "the lock request came to the stand-in";
        EXPECT_LE (faults::lockRequests() - before, 2) << "asked again and again until the time-out";
    }
}

// What the user changed holds in memory; the writer tries again after growing
// gaps, a request or two each time, and the change reaches the disk on its own
// once the lock works again.
TEST_F (LockRefusal, AStoreWhoseLockIsRefusedSaysWhyRetriesWithoutSpinningAndWritesOnceItWorks)
{
    for (const auto& r : refusals)
    {
        SCOPED_TRACE (r.words);
        folder.deleteRecursively();
        SettingsStore store (file);
        set (store, "tooltips", true);
        ASSERT_TRUE (store.flush (vamor::test::conditionDeadlineMs));

        faults::refuseLocks (r.error);
        const auto armedAt = faults::lockRequests();
        set (store, "tooltips", false);
        EXPECT_FALSE (store.flush (vamor::test::conditionDeadlineMs));
        EXPECT_EQ (store.takeSaveFailure(), r.words);
        EXPECT_FALSE (store.getBoolValue ("tooltips", true)) << "the change holds in memory";
        EXPECT_EQ (onDisk ("tooltips"), "1");
        ASSERT_GT (faults::lockRequests(), armedAt) << "the lock request came to the stand-in";

        // The flush's attempt has ended: from here on only the writer's own retries.
        const auto retriesFrom = faults::lockRequests();
        const auto watchedFrom = faults::Clock::now();
        constexpr long spinning = 1000;
        ASSERT_TRUE (waitFor ([&]
        {
            const auto made = faults::lockRequests() - retriesFrom;
            return made > spinning || attemptsIn (faults::lockRequestTimes (retriesFrom, made)).size() >= 3;
        }));
        const auto made = faults::lockRequests() - retriesFrom;
        ASSERT_LE (made, spinning) << "lock requests in " << msBetween (watchedFrom, faults::Clock::now())
                                   << " ms while the lock was refused: the writer spins";
        const auto attempts = attemptsIn (faults::lockRequestTimes (retriesFrom, made));
        const auto lastBefore = faults::lockRequestTimes (retriesFrom - 1, 1);
        ASSERT_GE (attempts.size(), 3u);
        ASSERT_EQ (lastBefore.size(), 1u);

        const milliseconds shortest[] = { milliseconds (500), milliseconds (1000), milliseconds (2000) };
        auto previous = lastBefore[0];
        for (size_t i = 0; i < 3; ++i)
        {
            SCOPED_TRACE ("retry " + std::to_string (i + 1));
            EXPECT_LE (attempts[i].size(), 5u) << "lock requests in one attempt";
            EXPECT_GE (attempts[i].front() - previous, shortest[i]) << msBetween (previous, attempts[i].front()) << " ms";
            previous = attempts[i].back();
        }

        faults::refuseLocks (0);
        const auto lifted = faults::Clock::now();
        ASSERT_TRUE (waitFor ([&] { return onDisk ("tooltips") == "0"; })) << "written on its own once the lock works";
        std::cout << "[ figures  ] " << r.words << ": " << made << " lock requests in 3 retries; written "
                  << msBetween (lifted, faults::Clock::now()) << " ms after the lock worked again" << std::endl;
        EXPECT_TRUE (store.flush (vamor::test::conditionDeadlineMs)) << "nothing left failing";
    }
}
