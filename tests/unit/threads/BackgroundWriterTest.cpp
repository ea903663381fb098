// The background writer alone, with attempts that the test steers: what starts
// an attempt, when one is tried again, when the thread goes, and the end.

#include "kit/online/Log.h"
#include "kit/threads/BackgroundWriter.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ThreadNames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{
using Outcome = kest::BackgroundWriter::Outcome;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

bool waitFor (const std::function<bool()>& condition)
{
    return vamor::test::waitUntil (vamor::test::conditionDeadlineMs, condition);
}

// An attempt waits at one until the test opens it.
struct Gate
{
    std::atomic<bool> open { false };
    void pass() const { waitFor ([this] { return open.load(); }); }
};

// A writer whose attempts are numbered from 1 and timed, each doing what the
// test's step says for its number. The gates open before the writer goes, so a
// test that stops early never leaves an attempt waiting at one.
class BackgroundWriterTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (auto& g : gates)
            g.open = true;
        writer.reset();
    }

    void make (const juce::String& threadName, std::function<Outcome (int number)> stepToRun)
    {
        name = threadName;
        step = std::move (stepToRun);
        writer.emplace (name, [this]
        {
            const int number = ++begun;
            const auto start = Clock::now();
            const auto outcome = step (number);
            {
                const std::lock_guard<std::mutex> g (timesGuard);
                times.push_back ({ start, Clock::now() });
            }
            ++ended;
            return outcome;
        });
    }

    int threads() const { return vamor::test::threadsNamed (name); }

    // From the end of attempt `number` to the start of the next.
    Clock::duration gapAfter (int number)
    {
        const std::lock_guard<std::mutex> g (timesGuard);
        return times[(size_t) number].start - times[(size_t) number - 1].end;
    }

    struct Times
    {
        Clock::time_point start, end;
    };

    Gate gates[2];
    juce::String name;
    std::function<Outcome (int)> step;
    std::atomic<int> begun { 0 }, ended { 0 };
    std::mutex timesGuard;
    std::vector<Times> times;
    std::optional<kest::BackgroundWriter> writer;
};
} // namespace

TEST_F (BackgroundWriterTest, AWakeDuringAnAttemptBringsAnotherOnceItEnds)
{
    make ("bw-again", [this] (int number)
    {
        if (number == 1)
            gates[0].pass();
        return Outcome::done;
    });

    writer->wake();
    ASSERT_TRUE (waitFor ([&] { return begun == 1; }));
    writer->wake(); // a change made while the last one is being written
    gates[0].open = true;

    ASSERT_TRUE (waitFor ([&] { return ended == 2 && threads() == 0; }));
    EXPECT_EQ (begun, 2) << "one attempt for the wake during the first, no more";
}

// A flush asked for while an attempt runs may have come too late for it: only an
// attempt that began after the ask answers it.
TEST_F (BackgroundWriterTest, AWaitEndsOnlyWithAnAttemptBegunAfterIt)
{
    make ("bw-wait", [this] (int number)
    {
        gates[number - 1].pass();
        return Outcome::done;
    });

    writer->wake();
    ASSERT_TRUE (waitFor ([&] { return begun == 1; }));
    std::atomic<int> endedWhenAnswered { -1 };
    std::thread waiter ([&]
    {
        writer->wakeAndWait (vamor::test::conditionDeadlineMs, [] { return false; });
        endedWhenAnswered = ended.load();
    });

    gates[0].open = true;
    const bool second = waitFor ([&] { return begun == 2; });
    gates[1].open = true;
    waiter.join();
    ASSERT_TRUE (second) << "the wait brought no attempt of its own";
    EXPECT_EQ (endedWhenAnswered, 2) << "answered by the attempt that was running when it asked";
}

// Freeing disk space or making the folder writable again is no change of the
// user's: the writer goes back to work by itself, less often the longer it fails.
TEST_F (BackgroundWriterTest, AFailedAttemptIsTriedAgainOnItsOwnWithGrowingGapsUntilOneWorks)
{
    make ("bw-retry", [] (int number) { return number <= 3 ? Outcome::failed : Outcome::done; });

    writer->wake();
    ASSERT_TRUE (waitFor ([&] { return ended == 4; })) << "attempts so far: " << begun;
    ASSERT_TRUE (waitFor ([&] { return threads() == 0; })) << "with nothing left to write the thread ends";
    EXPECT_EQ (begun, 4) << "no attempt after one that worked";

    // Lower bounds only: a busy machine can only make the gaps longer.
    const milliseconds shortest[] = { milliseconds (500), milliseconds (1000), milliseconds (2000) };
    for (int i = 0; i < 3; ++i)
        EXPECT_GE (gapAfter (i + 1), shortest[i]) << "after failure " << i + 1 << ", ms: "
                                                   << std::chrono::duration_cast<milliseconds> (gapAfter (i + 1)).count();
}

// A host may keep the module loaded with no instance for hours: nothing of ours
// stays to wait there.
TEST_F (BackgroundWriterTest, TheThreadEndsWhenIdleAndTheNextWakeStartsAnother)
{
    make ("bw-idle", [this] (int number)
    {
        gates[number - 1].pass();
        return Outcome::done;
    });

    for (int round = 1; round <= 2; ++round)
    {
        SCOPED_TRACE (round);
        writer->wake();
        ASSERT_TRUE (waitFor ([&] { return begun == round && threads() == 1; })) << "a thread of its own writes";
        gates[round - 1].open = true;
        ASSERT_TRUE (waitFor ([&] { return ended == round && threads() == 0; })) << "the thread ends when idle";
    }
}

// The owner's end (the module's unload): what was asked for before it is still
// attempted, an attempt that waits gives up once the deadline has passed, and
// nothing starts afterwards.
TEST_F (BackgroundWriterTest, TheEndAttemptsWhatIsLeftUntilItsDeadlineThenStartsNothing)
{
    make ("bw-stop", [this] (int number)
    {
        if (number == 1)
        {
            gates[0].pass();
            return Outcome::done;
        }
        // As the settings wait for a lock another process keeps.
        waitFor ([this] { return writer->givingUp(); });
        return Outcome::failed;
    });

    writer->wake();
    ASSERT_TRUE (waitFor ([&] { return begun == 1; }));
    writer->wake(); // left to write when the end comes

    constexpr int deadlineMs = 300;
    std::atomic<bool> stopping { false };
    Clock::duration stopTook {};
    std::thread owner ([&]
    {
        stopping = true;
        const auto start = Clock::now();
        writer->stop (deadlineMs);
        stopTook = Clock::now() - start;
    });
    waitFor ([&] { return stopping.load(); });
    gates[0].open = true;
    owner.join();

    EXPECT_EQ (begun, 2) << "what was asked for before the end was attempted";
    EXPECT_TRUE (writer->givingUp());
    EXPECT_GE (stopTook, milliseconds (deadlineMs)) << "the waiting attempt had until the deadline";
    EXPECT_EQ (threads(), 0) << "the end waits for its thread";

    writer->wake();
    writer->stop (0); // would wait for a thread that the wake started
    EXPECT_EQ (begun, 2) << "a wake after the end started an attempt";
}

TEST_F (BackgroundWriterTest, WhatEscapesAnAttemptIsLoggedAndCountsAsAFailure)
{
    const struct
    {
        const char* thrown;
        std::function<void()> fail;
        juce::String logged;
    } cases[] = {
        { "a standard exception", [] { throw std::runtime_error ("the disk went away"); }, "bw-throw: the disk went away" },
        { "anything else", [] { throw 42; }, "bw-throw: an unknown exception" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.thrown);
        begun = 0;
        ended = 0;
        make ("bw-throw", [&c] (int number)
        {
            if (number == 1)
                c.fail();
            return Outcome::done;
        });

        writer->wake();
        ASSERT_TRUE (waitFor ([&] { return ended == 1 && threads() == 0; })) << "tried again on its own, as after a failure";
        EXPECT_EQ (begun, 2);
        EXPECT_TRUE (kest::logFile().loadFileAsString().contains (c.logged)) << kest::logFile().loadFileAsString();
        writer.reset();
    }
}
