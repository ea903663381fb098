#include "core/platform/Platform.h"

#include "core/ApproximatelyEqual.h"
#include "core/ParameterIds.h"
#include "core/VamorProcessor.h"

namespace corvane
{
namespace
{
constexpr int idleIntervalMs = 33;
constexpr int waitingIntervalMs = 2;
constexpr int maxActionsPerUndoStep = 256;

double nowMs() noexcept { return juce::Time::getMillisecondCounterHiRes(); }

bool onMessageThread() noexcept
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}
} // namespace

Platform::Platform (VamorProcessor& p, juce::AudioProcessorValueTreeState& tree, juce::UndoManager& um)
    : processor (p),
      parameters (tree),
      undoManager (um),
      stateType (tree.state.getType()),
      learnMap (p)
{
    bypassValue = parameters.getRawParameterValue (ids::bypass);

    processor.addListener (this);
    undoManager.clearUndoHistory();
    startTimer (idleIntervalMs);
}

Platform::~Platform()
{
    stopTimer();
    cancelPendingUpdate();
    processor.removeListener (this);
    undoManager.clearUndoHistory();

    const juce::ScopedLock sl (lock);
    queue.clear();
}

void Platform::schedule (std::function<void()> action, bool fade)
{
    bool appended = false;
    {
        const juce::ScopedLock sl (lock);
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

    runQueued();
}

void Platform::runQueued()
{
    for (;;)
    {
        std::function<void()> action;
        {
            const juce::ScopedLock sl (lock);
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

void Platform::closePendingSwitch()
{
    if (! fadePending)
        return;

    // The fader now holds silence and then fades in.
    switchFader.markApplied (requestNumber);
    fadePending = false;
    startTimer (idleIntervalMs);
}

double Platform::switchTimeoutMs (double blockMs) noexcept
{
    return juce::jmax (3.0 * blockMs + 5.0, 200.0);
}

bool Platform::isAudioRunning() const
{
    if (processor.isNonRealtime() || lastBlockBypassed.load())
        return false;
    if (bypassValue != nullptr && bypassValue->load() >= 0.5f)
        return false;
    return nowMs() - lastBlockMs.load() < juce::jmax (4.0 * blockMs.load(), 100.0);
}

void Platform::timerCallback()
{
    {
        const juce::ScopedValueSetter<bool> applyingScope (applying, true);
        learnMap.applyPendingValues();
    }

    // Long runs of controller-driven changes are cut into steps of bounded size.
    if (gestureCount.load() == 0 && ! fadePending
        && undoManager.getNumActionsInCurrentTransaction() >= maxActionsPerUndoStep)
        undoManager.beginNewTransaction();

    if (! fadePending)
        return;

    const auto behind = (int32_t) ((uint32_t) switchFader.acknowledged() - (uint32_t) requestNumber);
    if (behind < 0 && isAudioRunning() && nowMs() - fadeStartMs <= switchTimeoutMs (blockMs.load()))
        return;

    runQueued();
}

void Platform::onAudioBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed) noexcept
{
    learnMap.captureMidi (midi);

    faderBypassed = bypassed;
    lastBlockBypassed.store (bypassed);

    const double rate = processor.getSampleRate();
    blockMs.store (rate > 0.0 ? buffer.getNumSamples() * 1000.0 / rate : 0.0);
    lastBlockMs.store (nowMs());

    if (bypassed)
        switchFader.jumpForBypassedBlock();
    else
        switchFader.takeBlockCopies();
}

void Platform::applyFade (juce::AudioBuffer<float>& buffer, int extraHoldSamples, double holdMs) noexcept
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

void Platform::beginUndoStep()
{
    if (! onMessageThread())
        return;

    // Flushes the parameters' pending values into the tree, so the step now
    // ending records them.
    parameters.copyState();
    undoManager.beginNewTransaction();
}

void Platform::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int)
{
    ++gestureCount;
    if (! applying)
        beginUndoStep();
}

void Platform::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int)
{
    auto count = gestureCount.load();
    while (count > 0 && ! gestureCount.compare_exchange_weak (count, count - 1))
    {
    }

    if (! applying)
        beginUndoStep();
}

void Platform::syncStateTree()
{
    static const juce::Identifier idProperty ("id");
    static const juce::Identifier valueProperty ("value");

    for (auto* param : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        if (ranged == nullptr)
            continue;

        auto child = parameters.state.getChildWithProperty (idProperty, ranged->paramID);
        if (! child.isValid() || ! child.hasProperty (valueProperty))
            continue;

        const auto& range = ranged->getNormalisableRange();
        const float plain = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, ranged->getValue())));
        if (! approximatelyEqual ((float) child.getProperty (valueProperty), plain))
            child.setProperty (valueProperty, (double) plain, nullptr);
    }
}

void Platform::setUiScale (float scale)
{
    storedUiScale.exchange (scale > 0.0f ? juce::jlimit (0.75f, 2.0f, scale) : 0.0f);
}

void Platform::setProgram (int index)
{
    if (index < 0 || index >= numPrograms())
        return;

    pendingProgram.store (index);

    if (onMessageThread())
        takePendingProgram();
    else
        triggerAsyncUpdate();
}

void Platform::handleAsyncUpdate()
{
    takePendingProgram();
}

void Platform::takePendingProgram()
{
    const int program = pendingProgram.exchange (-1);
    if (program >= 0 && program != hostProgram.load())
        loadFactoryPreset (program, false);
}
} // namespace corvane
