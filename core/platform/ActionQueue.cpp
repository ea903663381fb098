/*
 * Runs state-changing actions in order and, while audio runs, only once the switch fader has
 * acknowledged a switch request. schedule either runs an action at once or appends it to a locked
 * deque. timerCallback drains the deque once the fader catches up, audio stops or the timeout
 * passes. onAudioBlock supplies the block timing that isAudioRunning reads.
 */
#include "core/platform/ActionQueue.h"

namespace corvane
{
namespace
{
constexpr int idleIntervalMs = 33;
constexpr int waitingIntervalMs = 2;

double nowMs() noexcept { return juce::Time::getMillisecondCounterHiRes(); }
} // namespace

ActionQueue::ActionQueue (juce::AudioProcessor& p, std::function<void()> tickHook)
    : processor (p), tick (std::move (tickHook))
{
    startTimer (idleIntervalMs);
}

ActionQueue::~ActionQueue()
{
    // The timer stops first, so no callback can drain the queue while it is dropped.
    stopTimer();
    dropQueued();
}

void ActionQueue::schedule (std::function<void()> action, bool fade)
{
    bool appended = false;
    {
        const juce::ScopedLock sl (queueLock);
        // Once anything waits, every later action queues too, faded or not, so the order holds.
        if (! queue.empty() || (fade && isAudioRunning()))
        {
            queue.push_back (std::move (action));
            appended = true;
        }
    }

    if (! appended)
    {
        if (action)
            action();
        return;
    }

    // A switch already requested covers this action; it runs with the rest when the queue drains.
    if (fadePending)
        return;

    if (isAudioRunning())
    {
        requestNumber = switchFader.requestSwitch();
        fadePending = true;
        fadeStartMs = nowMs();
        startTimer (waitingIntervalMs);
        return;
    }

    // Queued but with audio idle, so there is nothing to fade and the queue drains now.
    runQueued();
}

void ActionQueue::runQueued()
{
    // The lock is held per item only, so an action may schedule more, and this loop drains those
    // too.
    for (;;)
    {
        std::function<void()> action;
        {
            const juce::ScopedLock sl (queueLock);
            if (queue.empty())
                break;
            action = std::move (queue.front());
            queue.pop_front();
        }

        if (action)
            action();
    }

    closePendingSwitch();
}

void ActionQueue::dropQueued()
{
    // Destroyed outside the lock: an action's captures are not ours to run.
    std::deque<std::function<void()>> dropped;
    {
        const juce::ScopedLock sl (queueLock);
        dropped.swap (queue);
    }
}

void ActionQueue::closePendingSwitch()
{
    if (! fadePending)
        return;

    // The fader now holds silence and then fades in.
    switchFader.markApplied (requestNumber);
    fadePending = false;
    startTimer (idleIntervalMs);
}

double ActionQueue::switchTimeoutMs (double blockMs) noexcept
{
    // For example, a 10 ms block gives max(35, 200) = 200 ms, and a 100 ms block gives 305 ms.
    return juce::jmax (3.0 * blockMs + 5.0, 200.0);
}

bool ActionQueue::isAudioRunning() const
{
    if (processor.isNonRealtime() || lastBlockBypassed.load())
        return false;
    if (auto* bypass = processor.getBypassParameter(); bypass != nullptr && bypass->getValue() >= 0.5f)
        return false;
    // For example, 512 samples at 48 kHz (about 10.7 ms) gives max(42.7, 100) = a 100 ms window.
    return nowMs() - lastBlockMs.load() < juce::jmax (4.0 * blockMs.load(), 100.0);
}

void ActionQueue::timerCallback()
{
    if (tick)
        tick();

    if (! fadePending)
        return;

    // Unsigned subtraction and then a signed cast keep this right when the counters wrap; a
    // negative result means the request is not yet acknowledged.
    const auto behind = (int32_t) ((uint32_t) switchFader.acknowledged() - (uint32_t) requestNumber);
    if (behind < 0 && isAudioRunning() && nowMs() - fadeStartMs <= switchTimeoutMs (blockMs.load()))
        return;

    runQueued();
}

void ActionQueue::onAudioBlock (int numSamples, bool bypassed) noexcept
{
    faderBypassed = bypassed;
    lastBlockBypassed.store (bypassed);

    const double rate = processor.getSampleRate();
    blockMs.store (rate > 0.0 ? numSamples * 1000.0 / rate : 0.0);
    lastBlockMs.store (nowMs());

    if (bypassed)
        switchFader.jumpForBypassedBlock();
    else
        switchFader.takeBlockCopies();
}

void ActionQueue::applyFade (juce::AudioBuffer<float>& buffer, int extraHoldSamples, double holdMs) noexcept
{
    if (faderBypassed)
        return;

    const int n = juce::jmin (buffer.getNumChannels(), processor.getMainBusNumOutputChannels());
    if (n < 1)
        return;

    buffer.setNotClear();
    switchFader.process (buffer.getArrayOfWritePointers(), n, buffer.getNumSamples(), processor.getSampleRate(),
                         extraHoldSamples, holdMs);
}
} // namespace corvane
