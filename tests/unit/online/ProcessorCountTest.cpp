#include "OnlineTestSupport.h"
#include "core/VamorProcessor.h"
#include "kit/online/Jobs.h"
#include "tests/support/JuceTestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>

// A processor whose constructor throws after it was counted among the live
// instances must be uncounted again, or the last real instance never stops the
// online jobs. The constructor is made to fail at each allocation it makes
// while it is counted: this program's operator new fails on request. An
// allocation inside a framework function that promises not to throw ends the
// process instead, so each failure runs in a process of its own.
namespace
{
// On this thread only: the allocations so far, and the one to fail (0: none).
// One failure per request, so that unwinding can allocate again.
thread_local long allocations = 0;
thread_local long failAt = 0;
// The count of live instances before a construction, and the first allocation
// made while it was higher.
thread_local int baseline = 0;
thread_local long firstCounted = 0;

void* allocate (std::size_t size)
{
    ++allocations;
    if (firstCounted == 0 && kest::online::liveInstances.load (std::memory_order_relaxed) > baseline)
        firstCounted = allocations;

    if (failAt != 0 && allocations == failAt)
    {
        failAt = 0;
        throw std::bad_alloc();
    }

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace
{
constexpr const char* stepVariable = "VAMOR_FAILING_ALLOCATION";

// Builds and destroys a processor, failing its n-th allocation (0: none).
// Returns whether it was built; allocationsMade and firstCounted describe it.
bool construct (long n, long& allocationsMade)
{
    baseline = kest::online::liveInstances.load();
    allocations = 0;
    firstCounted = 0;
    failAt = n;
    bool built = false;
    try
    {
        auto processor = std::make_unique<VamorProcessor>();
        failAt = 0;
        allocationsMade = allocations;
        built = true;
    }
    catch (const std::bad_alloc&)
    {
    }
    failAt = 0;
    return built;
}

struct Step
{
    bool ran = false; // false: the process ended early (a failure where none may be)
    int window = 0;   // allocations made while counted
    bool built = false;
    int leaked = 0;
};

// Runs the step test below in a new process of this program.
Step runStep (int index)
{
    setenv (stepVariable, juce::String (index).toRawUTF8(), 1);
    juce::ChildProcess child;
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    const bool started = child.start ({ self, "--gtest_filter=ProcessorCount.OneFailingAllocation" });
    unsetenv (stepVariable);

    Step step;
    if (! started)
        return step;
    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (60000);
    const auto line = output.fromFirstOccurrenceOf ("STEP ", false, false).upToFirstOccurrenceOf ("\n", false, false);
    if (line.isEmpty())
        return step;
    juce::StringArray values;
    values.addTokens (line, " ", "");
    step.ran = values.size() == 3;
    step.window = values[0].getIntValue();
    step.built = values[1].getIntValue() != 0;
    step.leaked = values[2].getIntValue();
    return step;
}
} // namespace

TEST (ProcessorCount, AConstructorThatThrowsLeavesTheCountAsItWas)
{
    if (std::getenv (stepVariable) != nullptr)
        GTEST_SKIP() << "inside a step";

    int failed = 0;
    auto first = runStep (0);
    ASSERT_GT (first.window, 0) << "the count is raised while the processor is built";
    for (int i = 0; i < first.window; ++i)
    {
        const auto step = i == 0 ? first : runStep (i);
        if (! step.ran)
            continue; // a framework call that promises not to throw: the process ends either way
        EXPECT_FALSE (step.built) << "allocation " << i << " of " << first.window;
        EXPECT_EQ (step.leaked, 0) << "the count stayed raised after a failure at allocation " << i << " of " << first.window;
        ++failed;
    }
    EXPECT_GT (failed, 0) << "no failure while counted could be tried";
}

// One step of the test above, in its own process: fails the processor's i-th
// allocation made while it is counted, then prints the window, whether it was
// built anyway and how far the count stayed raised.
TEST (ProcessorCount, OneFailingAllocation)
{
    const auto* index = std::getenv (stepVariable);
    if (index == nullptr)
        GTEST_SKIP() << "a step of AConstructorThatThrowsLeavesTheCountAsItWas, run by it";

    // Another instance stays alive, and the process-wide objects a first
    // instance makes are made before the counted construction.
    VamorProcessor alive;
    const int before = kest::online::liveInstances.load();
    long total = 0;
    ASSERT_TRUE (construct (0, total));
    const auto start = firstCounted;
    ASSERT_GT (start, 0);

    long ignored = 0;
    const bool built = construct (start + std::atol (index), ignored);
    std::printf ("STEP %ld %d %d\n", total - start + 1, built ? 1 : 0, kest::online::liveInstances.load() - before);
    std::fflush (stdout);
}
