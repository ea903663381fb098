#include "tests/support/MessageLoop.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace vamor::test
{
namespace
{
// Checks `condition`, then does one `step`, until it holds or the deadline passes.
bool until (int deadlineMs, const std::function<bool()>& condition, void (*step)())
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + deadlineMs;
    for (;;)
    {
        if (condition())
            return true;
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return false;
        step();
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
