/*
 * Tests the numbered job slots: each slot runs at most one background task. startJob refuses a
 * busy or out-of-range slot, and an ended task's function stays held until the next start replaces
 * it. liveInstances ties the slots to processor lifetime. Only destroying the last VamorProcessor
 * asks running jobs to exit, joins them and empties the slots, and a processor made afterwards can
 * start jobs again. The last test checks that the settings writer thread ends by itself once its
 * writes are flushed, whether or not a processor is alive.
 */
#include "OnlineTestSupport.h"
#include "core/VamorProcessor.h"
#include "core/settings/SharedSettings.h"
#include "kit/online/Jobs.h"
#include "kit/online/Product.h"
#include "tests/support/JuceTestEnvironment.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ThreadNames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace
{
using namespace kest::online;

bool waitForJobEnd (int slot)
{
    return onlinetest::pumpUntil ([slot] { return ! isJobRunning (slot); });
}

// Runs until asked to exit; tells whether it was asked.
struct ExitWatcher
{
    // started lets the test know the task runs before it destroys processors; sawExit is set only
    // after an exit request was seen.
    std::atomic<bool> started { false }, sawExit { false };

    std::function<void()> task()
    {
        return [this]
        {
            started = true;
            while (! juce::Thread::currentThreadShouldExit())
                juce::Thread::sleep (2);
            sawExit = true;
        };
    }
};

// Threads of this process with the settings writer's name.
int settingsWriterThreads()
{
    // Counts threads by name, so the writer is seen whether or not any processor exists.
    return vamor::test::threadsNamed (juce::String (kest::online::productName) + " settings");
}

class Jobs : public ::testing::Test
{
protected:
    // Stops every job after each test, so a task left waiting cannot hold a slot in the next test.
    void TearDown() override { stopAllJobs(); }
};
} // namespace

TEST_F (Jobs, ABusySlotRefusesANewJobAndNeverRunsIt)
{
    juce::WaitableEvent release;
    std::atomic<int> runs { 0 };

    ASSERT_TRUE (startJob (0, [&] { ++runs; release.wait (20000); }));
    EXPECT_FALSE (startJob (0, [&] { runs += 100; }));
    EXPECT_TRUE (startJob (1, [&] { ++runs; })) << "each slot holds its own job";

    release.signal();
    ASSERT_TRUE (waitForJobEnd (0));
    ASSERT_TRUE (waitForJobEnd (1));
    // Two, not 102: the refused task in the busy slot never ran.
    EXPECT_EQ (runs.load(), 2);
}

TEST_F (Jobs, AFinishedJobIsReplacedByTheNextOne)
{
    // The lambda owns the only other reference to this int, so the weak pointer expiring shows
    // when the slot let go of the task.
    auto firstTask = std::make_shared<int> (1);
    std::weak_ptr<int> first = firstTask;
    ASSERT_TRUE (startJob (0, [held = std::move (firstTask)] {}));
    ASSERT_TRUE (waitForJobEnd (0));
    EXPECT_FALSE (first.expired()) << "an ended job stays in its slot until replaced";

    std::atomic<bool> ran { false };
    ASSERT_TRUE (startJob (0, [&] { ran = true; }));
    EXPECT_TRUE (first.expired()) << "the ended job was deleted when the next one started";
    ASSERT_TRUE (waitForJobEnd (0));
    EXPECT_TRUE (ran);
}

TEST_F (Jobs, NoSlotOutsideTheThree)
{
    EXPECT_FALSE (startJob (-1, [] {}));
    // Valid slots run from 0 to numJobSlots - 1; both neighbours outside that range are refused.
    EXPECT_FALSE (startJob (numJobSlots, [] {}));
}

TEST_F (Jobs, OnlyTheLastProcessorStopsTheJobs)
{
    // Counts relative to the starting value, so any instances that already exist do not matter.
    const int before = liveInstances.load();
    auto first = std::make_unique<VamorProcessor>();
    auto second = std::make_unique<VamorProcessor>();
    EXPECT_EQ (liveInstances.load(), before + 2);

    ExitWatcher watcher;
    ASSERT_TRUE (startJob (0, watcher.task()));
    ASSERT_TRUE (onlinetest::pumpUntil ([&] { return watcher.started.load(); }));

    first.reset();
    EXPECT_TRUE (isJobRunning (0)) << "another processor is alive";
    // While another processor lives, the job is neither stopped nor asked to exit.
    EXPECT_FALSE (watcher.sawExit);

    second.reset();
    EXPECT_EQ (liveInstances.load(), before);
    EXPECT_FALSE (isJobRunning (0));
    EXPECT_TRUE (watcher.sawExit) << "the job was asked to exit and joined";
}

TEST_F (Jobs, TheLastProcessorClearsAJobThatEndedByItselfAndANewProcessorStartsAgain)
{
    std::weak_ptr<int> held;
    {
        VamorProcessor processor;
        auto task = std::make_shared<int> (1);
        held = task;
        ASSERT_TRUE (startJob (0, [t = std::move (task)] {}));
        ASSERT_TRUE (waitForJobEnd (0));
        EXPECT_FALSE (held.expired());
    }
    // The job had ended by itself, yet its function was still held until the last processor went
    // away.
    EXPECT_TRUE (held.expired()) << "the last processor emptied the slot";

    VamorProcessor again;
    ExitWatcher watcher;
    ASSERT_TRUE (startJob (0, watcher.task())) << "a processor made after the last one went can start jobs";
    ASSERT_TRUE (onlinetest::pumpUntil ([&] { return watcher.started.load(); }));
    stopAllJobs();
    EXPECT_TRUE (watcher.sawExit);
}

// The settings are written by a thread of their own, which ends by itself once
// nothing is left to write: a host that keeps the module loaded, with instances or
// without, holds none of it; a later change starts another.
TEST_F (Jobs, TheSettingsWriterEndsByItselfWithNothingToWrite)
{
    const auto onDisk = []
    {
        // Reads the settings file freshly from disk, so only a flushed write shows.
        juce::PropertiesFile disk (kest::settings::folder().getChildFile ("settings.xml"), kest::settings::options());
        return disk.getBoolValue (kest::settings::keys::presetKeepOpen, false);
    };
    {
        VamorProcessor processor;
        kest::settings::write (kest::settings::keys::presetKeepOpen, true);
        ASSERT_TRUE (kest::settings::flush (vamor::test::conditionDeadlineMs));
        EXPECT_TRUE (onDisk());
        EXPECT_TRUE (onlinetest::pumpUntil ([] { return settingsWriterThreads() == 0; })) << "with an instance open";
    }

    kest::settings::remove (kest::settings::keys::presetKeepOpen);
    // flush returning true within the deadline means a writer ran for this change, although the
    // earlier one had ended.
    EXPECT_TRUE (kest::settings::flush (vamor::test::conditionDeadlineMs)) << "a later change starts it again";
    EXPECT_FALSE (onDisk());
    EXPECT_TRUE (onlinetest::pumpUntil ([] { return settingsWriterThreads() == 0; })) << "with no instance";
}
