#include "kit/online/Jobs.h"
#include "kit/online/Product.h"

#include <juce_core/juce_core.h>

#include <array>
#include <memory>
#include <mutex>

namespace kest::online
{
std::atomic<int> liveInstances { 0 };

namespace
{
constexpr int shutdownWaitMs = 6000;

class Job : public juce::Thread
{
public:
    explicit Job (std::function<void()> t)
        : juce::Thread (juce::String (productName) + " online"), task (std::move (t))
    {
    }

    // The task may still run when a slot holder goes at module unload; it must
    // end before the task it runs is destroyed.
    ~Job() override { stopThread (shutdownWaitMs); }

    void run() override { task(); }

private:
    std::function<void()> task;
};

struct Slots
{
    std::mutex mutex;
    std::array<std::unique_ptr<Job>, numJobSlots> jobs;
};

// Made on first use, so it goes before anything made earlier that its jobs may use.
Slots& slots()
{
    static Slots s;
    return s;
}

void stopAllLocked (Slots& s)
{
    for (auto& job : s.jobs)
        job.reset(); // a job stops its thread as it goes
}
} // namespace

bool startJob (int slot, std::function<void()> task)
{
    if (! juce::isPositiveAndBelow (slot, numJobSlots))
        return false;

    auto& s = slots();
    const std::lock_guard<std::mutex> lock (s.mutex);
    auto& job = s.jobs[(size_t) slot];

    if (job != nullptr && job->isThreadRunning())
        return false;

    job = std::make_unique<Job> (std::move (task)); // the ended job goes here
    job->startThread();
    return true;
}

void stopAllJobs()
{
    auto& s = slots();
    const std::lock_guard<std::mutex> lock (s.mutex);
    stopAllLocked (s);
}

void stopSharedWorkers()
{
    if (liveInstances.fetch_sub (1) == 1)
        stopAllJobs();
}

bool isJobRunning (int slot)
{
    if (! juce::isPositiveAndBelow (slot, numJobSlots))
        return false;

    auto& s = slots();
    const std::lock_guard<std::mutex> lock (s.mutex);
    const auto& job = s.jobs[(size_t) slot];
    return job != nullptr && job->isThreadRunning();
}
} // namespace kest::online
