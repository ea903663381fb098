#pragma once

#include "core/dsp/SwitchFader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <deque>
#include <functional>

namespace corvane
{
// Runs the Platform's actions in order, click-free. An action with a fade waits,
// while audio runs, until the switch fader has muted the output; it then runs on the
// message thread and the fader opens again after a hold. Without running audio an
// action runs at once. The timer also gives the Platform its regular tick.
class ActionQueue : private juce::Timer
{
public:
    // `tick` runs on every timer tick before a waiting switch is looked at.
    ActionQueue (juce::AudioProcessor& processor, std::function<void()> tick);
    ~ActionQueue() override;

    // No tick after this; the Platform stops it before its parts go.
    void stop() { stopTimer(); }

    // Runs the action now, or queues it behind a fade or behind queued actions.
    void schedule (std::function<void()> action, bool fade);
    // Runs every queued action now and completes a pending switch.
    void runQueued();
    // A state restore: waiting actions are dropped unrun. Any thread.
    void dropQueued();
    // Marks a pending switch applied and returns the timer to its idle rate.
    void closePendingSwitch();
    bool isSwitchPending() const noexcept { return fadePending; }

    // Any thread: a block arrived recently, in real time, and not bypassed.
    bool isAudioRunning() const;
    // How long a faded change waits for silence before it runs anyway.
    static double switchTimeoutMs (double blockMs) noexcept;

    // Audio thread, at the start of processBlock / processBlockBypassed.
    void onAudioBlock (int numSamples, bool bypassed) noexcept;
    // Audio thread, on the main output after the block was processed.
    void applyFade (juce::AudioBuffer<float>& buffer, int extraHoldSamples, double holdMs) noexcept;

    SwitchFader& fader() noexcept { return switchFader; }

    // One tick of the timer (the tick hook, then a waiting switch).
    void timerCallback() override;

private:
    juce::AudioProcessor& processor;
    const std::function<void()> tick;
    SwitchFader switchFader;

    // Guards the queue only; never held while an action runs.
    juce::CriticalSection queueLock;
    std::deque<std::function<void()>> queue;

    // Message thread.
    bool fadePending = false;
    int32_t requestNumber = 0;
    double fadeStartMs = 0.0;

    // Written by the audio thread, read by the message thread for timing only.
    std::atomic<double> lastBlockMs { -1.0e12 };
    std::atomic<double> blockMs { 0.0 };
    std::atomic<bool> lastBlockBypassed { false };
    // Audio thread only: the block in hand was processed as bypassed.
    bool faderBypassed = false;

    JUCE_DECLARE_NON_COPYABLE (ActionQueue)
};
} // namespace corvane
