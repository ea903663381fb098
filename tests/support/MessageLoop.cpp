#include "tests/support/MessageLoop.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace vamor::test
{
namespace
{
// Checks `condition`, then does one `step`, until it holds or the deadline passes.
// At least one step is taken: a thread descheduled for the whole deadline before
// its first step would otherwise give up without handling anything.
bool until (int deadlineMs, const std::function<bool()>& condition, void (*step)())
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + deadlineMs;
    if (condition())
        return true;
    for (;;)
    {
        step();
        if (condition())
            return true;
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return false;
    }
}
} // namespace

bool pumpMessages (int deadlineMs, const std::function<bool()>& condition)
{
    // One millisecond at a time: the loop dispatches what is queued and sleeps
    // a millisecond only when nothing is.
    return until (deadlineMs, condition, [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (1); });
}

bool dispatchPendingMessages (int deadlineMs)
{
    // The queue delivers in order, so the marker comes after everything before it.
    auto delivered = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([delivered] { delivered->store (true); });
    return pumpMessages (deadlineMs, [&] { return delivered->load(); });
}

bool waitUntil (int deadlineMs, const std::function<bool()>& condition)
{
    return until (deadlineMs, condition, [] { juce::Thread::sleep (1); });
}
} // namespace vamor::test
