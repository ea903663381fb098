#pragma once

#include "core/dsp/SwitchFader.h"
#include "core/platform/MidiLearnMap.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <deque>
#include <functional>

class VamorProcessor;

namespace corvane
{
// Every change of the plug-in's state passes through here. A change that must
// not click is scheduled as an action with a fade: while audio runs it waits
// until the switch fader has muted the output, then runs on the message thread,
// and the fader opens again after a hold. Without running audio it runs at once.
//
// Also groups knob gestures and MIDI-driven changes into undo steps, keeps the
// editor scale and defers host program changes made off the message thread.
class Platform : public juce::AudioProcessorListener,
                 public juce::Timer,
                 public juce::AsyncUpdater
{
public:
    Platform (VamorProcessor& processor, juce::AudioProcessorValueTreeState& parameters,
              juce::UndoManager& undoManager);
    ~Platform() override;

    // Runs the action now, or queues it behind a fade or behind queued actions.
    void schedule (std::function<void()> action, bool fade);
    // Runs every queued action now and completes a pending switch.
    void runQueued();
    bool isSwitchPending() const noexcept { return fadePending; }

    // Any thread: a block arrived recently, in real time, and not bypassed.
    bool isAudioRunning() const;

    // How long a faded change waits for silence before it runs anyway.
    static double switchTimeoutMs (double blockMs) noexcept;

    // Audio thread, at the start of processBlock / processBlockBypassed.
    void onAudioBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed) noexcept;
    // Audio thread, on the main output after the block was processed.
    void applyFade (juce::AudioBuffer<float>& buffer, int extraHoldSamples, double holdMs) noexcept;

    // Closes the current undo step (message thread only; elsewhere nothing).
    void beginUndoStep();
    int getGestureCount() const noexcept { return gestureCount.load(); }

    // Writes the parameters' current values into the parameter tree.
    void syncStateTree();

    // Stores the editor scale: 0 (unset) or 0.75 .. 2.
    void setUiScale (float scale);

    // Host programs: the index of the current preset, and a program change from any thread.
    int currentProgram() const noexcept { return hostProgram.load(); }
    void setProgram (int index);
    bool loadFactoryPreset (int index, bool remember);

    void timerCallback() override;
    void handleAsyncUpdate() override;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override;

    juce::ChangeBroadcaster changes;

private:
    // Marks a pending switch applied and returns the timer to its idle rate.
    void closePendingSwitch();
    void takePendingProgram();

    VamorProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;
    juce::UndoManager& undoManager;
    const juce::Identifier stateType;

public:
    MidiLearnMap midiLearn;
    SwitchFader fader;

private:
    // Guards the queue and the Platform's other shared preset state; never held
    // while an action runs.
    juce::CriticalSection lock;
    std::deque<std::function<void()>> queue;

    std::atomic<int32_t> hostProgram { 0 };
    std::atomic<int32_t> pendingProgram { -1 };

public:
    std::atomic<float> uiScale { 0.0f };

private:
    bool applying = false;
    std::atomic<int32_t> gestureCount { 0 };
    bool fadePending = false;
    int32_t requestNumber = 0;
    double fadeStartMs = 0.0;

    // Written by the audio thread, read by the message thread for timing only.
    std::atomic<double> lastBlockMs { -1.0e12 };
    std::atomic<double> blockMs { 0.0 };
    std::atomic<bool> lastBlockBypassed { false };
    bool faderBypassed = false;

    std::atomic<float>* bypassValue = nullptr;

    JUCE_DECLARE_NON_COPYABLE (Platform)
};
} // namespace corvane
