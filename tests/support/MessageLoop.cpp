#include "tests/support/MessageLoop.h"

#include <juce_events/juce_events.h>

namespace vamor::test
{
bool pumpMessages (int deadlineMs, const std::function<bool()>& condition)
{
    auto* messageManager = juce::MessageManager::getInstance();
    const auto end = juce::Time::getMillisecondCounterHiRes() + deadlineMs;
    for (;;)
    {
        if (condition())
            return true;
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return false;
        // One millisecond at a time: the loop dispatches what is queued and
        // sleeps a millisecond only when nothing is.
        messageManager->runDispatchLoopUntil (1);
    }
}
} // namespace vamor::test
