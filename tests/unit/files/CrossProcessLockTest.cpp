#include "kit/files/CrossProcessLock.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
const juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("cross-process-lock");
} // namespace

// Two holders in one process stand for the two plug-in modules, each with its own
// copy of the lock code: they must exclude each other as two processes do.
TEST (CrossProcessLock, AnotherHolderInTheSameProcessWaitsForIt)
{
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto lockFile = folder.getChildFile ("settings.xml.lock");
    {
        kest::CrossProcessLock first (lockFile, 1000);
        ASSERT_TRUE (first.isLocked());
        EXPECT_TRUE (first.failureReason().isEmpty());

        kest::CrossProcessLock second (lockFile, 50);
        EXPECT_FALSE (second.isLocked());
        EXPECT_EQ (second.failureReason(), "another program kept the file locked");
    }

    kest::CrossProcessLock third (lockFile, 0);
    EXPECT_TRUE (third.isLocked()) << "free again once the first holder is gone";
    folder.deleteRecursively();
}

TEST (CrossProcessLock, NoFolderNoLock)
{
    kest::CrossProcessLock lock (folder.getChildFile ("missing/settings.xml.lock"), 1000);
    EXPECT_FALSE (lock.isLocked());
    EXPECT_FALSE (lock.failureReason().isEmpty());
}

// A lock made without a wait holds nothing until asked; a waiter that found it
// busy may ask again with the same lock and takes it once it is free.
TEST (CrossProcessLock, AWaiterAsksAgainWithTheSameLockUntilItIsFree)
{
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto lockFile = folder.getChildFile ("settings.xml.lock");
    {
        auto first = std::make_unique<kest::CrossProcessLock> (lockFile);
        EXPECT_FALSE (first->isLocked()) << "made without a wait";
        EXPECT_TRUE (first->failureReason().isEmpty());
        ASSERT_TRUE (first->waitFor (0));

        kest::CrossProcessLock second (lockFile);
        EXPECT_FALSE (second.waitFor (20));
        EXPECT_TRUE (second.wasBusy());
        EXPECT_EQ (second.failureReason(), "another program kept the file locked");

        first.reset();
        EXPECT_TRUE (second.waitFor (vamor::test::conditionDeadlineMs));
        EXPECT_FALSE (second.wasBusy());
        EXPECT_TRUE (second.failureReason().isEmpty());
    }
    folder.deleteRecursively();
}

// One instance changing the settings in a loop takes the lock again a moment after
// it let it go. Another that waits must still get its turn: seen starved past its
// time-out when a loaded disk made every hold long. Counted in the busy holder's
// rounds rather than in time (a busy machine may hold either thread up for long):
// a waiter that comes while the holder has the lock and gets its turn sees that
// hold end and no other begin; one that only polls beside it saw dozens to
// hundreds go by. The settings writer waits in short waits with other work in
// between (so that its end is not held up): it keeps its turn from one to the next.
TEST (CrossProcessLock, AHolderTakingItAgainAtOnceDoesNotStarveOneThatWaits)
{
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto lockFile = folder.getChildFile ("settings.xml.lock");

    const struct
    {
        const char* how;
        std::function<std::unique_ptr<kest::CrossProcessLock>()> wait;
    } waiters[] = {
        { "in one wait", [&] { return std::make_unique<kest::CrossProcessLock> (lockFile, 20000); } },
        { "asking again after a pause each time",
          [&]
          {
              auto lock = std::make_unique<kest::CrossProcessLock> (lockFile);
              for (int i = 0; i < 20000 && ! lock->waitFor (0) && lock->wasBusy(); ++i)
                  std::this_thread::sleep_for (std::chrono::milliseconds (1));
              return lock;
          } },
    };

    for (const auto& w : waiters)
    {
        SCOPED_TRACE (w.how);
        std::atomic<bool> stop { false };
        std::atomic<int> rounds { 0 };
        std::thread busy ([&]
        {
            while (! stop)
            {
                kest::CrossProcessLock held (lockFile, 20000);
                if (held.isLocked())
                {
                    ++rounds;
                    std::this_thread::sleep_for (std::chrono::milliseconds (5));
                }
            }
        });

        if (! vamor::test::waitUntil (vamor::test::conditionDeadlineMs, [&] { return rounds.load() >= 2; }))
        {
            stop = true;
            busy.join();
            FAIL() << "the busy holder never took the lock twice";
        }

        int taken = 0;
        std::vector<int> roundsWaited;
        for (int i = 0; i < 50; ++i)
        {
            // Each waiter comes while the holder has the lock again.
            const auto before = rounds.load();
            if (! vamor::test::waitUntil (vamor::test::conditionDeadlineMs, [&] { return rounds.load() > before; }))
                break;
            const auto waiter = w.wait();
            roundsWaited.push_back (rounds.load() - before - 1);
            taken += waiter->isLocked() ? 1 : 0;
        }

        stop = true;
        busy.join();
        ASSERT_EQ (roundsWaited.size(), 50u) << "the holder stopped taking the lock";
        EXPECT_EQ (taken, 50);
        // The middle waiter, so that one held up before it asked does not count.
        std::sort (roundsWaited.begin(), roundsWaited.end());
        EXPECT_LE (roundsWaited[roundsWaited.size() / 2], 3) << "rounds the holder took while one waited, longest "
                                                               << roundsWaited.back();
    }
    folder.deleteRecursively();
}
