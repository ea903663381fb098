#pragma once

#include "core/dsp/SwitchFader.h"
#include "core/platform/MidiLearnMap.h"
#include "core/platform/PresetBank.h"
#include "core/presets/PresetRecord.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <deque>
#include <functional>
#include <optional>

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
// Presets, A/B slots and undo: PlatformPresets.cpp; saving presets:
// PlatformPresetSaving.cpp; the plug-in state: PlatformState.cpp.
class Platform : public juce::AudioProcessorListener,
                 public juce::Timer,
                 public juce::AsyncUpdater
{
public:
    // The current preset as the user sees it.
    struct Identity
    {
        juce::String presetName { "Init" };
        PresetBank bank = PresetBank::factory;
        int32_t activeSlot = 0; // 0 = A, 1 = B

        bool operator== (const Identity& o) const
        {
            return presetName == o.presetName && bank == o.bank && activeSlot == o.activeSlot;
        }
        bool operator!= (const Identity& o) const { return ! operator== (o); }
    };

    // What a load applies: parameter ID to plain value.
    struct Target
    {
        juce::NamedValueSet values;
        juce::String name;
        PresetBank bank = PresetBank::factory;
    };

    // One A/B slot; its values leave out the session parameters.
    struct Slot
    {
        bool valid = false;
        juce::NamedValueSet values;
        juce::String presetName;
        PresetBank bank = PresetBank::factory;
    };

    // The identity change inside a preset or A/B undo step.
    class IdentityAction : public juce::UndoableAction
    {
    public:
        IdentityAction (Platform& platform, Identity before, Identity after);
        bool perform() override;
        bool undo() override;
        int getSizeInUnits() override { return 1; }

    private:
        Platform& platform;
        const Identity before, after;
    };

    Platform (VamorProcessor& processor, juce::AudioProcessorValueTreeState& parameters,
              juce::UndoManager& undoManager);
    ~Platform() override;

    // Loading. Each change of values is one undo step, faded while audio runs
    // when at least one value changes.
    bool loadFactoryPreset (int index, bool remember);
    bool loadFactoryPresetByName (const juce::String& name);
    bool loadInitPreset();
    bool loadPresetFile (const juce::File& file);
    bool loadUserPreset (const juce::String& name);
    void step (int delta);
    std::optional<Target> browseOrder (int delta);
    void applyPreset (const Target& target);
    void applyTarget (const juce::NamedValueSet& values, const Identity& newIdentity, const juce::String& stepName);

    // A/B slots.
    void selectSlot (int index);
    void copySlotToOther();
    Slot captureSlot();
    int activeSlot() const;
    juce::String copyDirectionText() const;

    // Undo and redo; preset and A/B steps are faded.
    void undo();
    void redo();
    bool canUndo() const { return undoManager.canUndo(); }
    bool canRedo() const { return undoManager.canRedo(); }
    static bool isPresetTransaction (const juce::String& name);

    // Identity.
    void setCurrent (const Identity& identity);
    Identity currentIdentity() const;
    juce::String currentName() const;
    PresetBank currentBank() const;

    // Saving and managing user presets; none changes a value or is an undo step.
    PresetRecord makePresetRecord();
    int saveUserPreset (const juce::String& name, const PresetMeta& meta, bool overwrite);
    int saveCurrentPreset();
    bool savePresetFileAs (const juce::File& file);
    bool updateUserPresetMeta (const juce::String& name, const PresetMeta& meta);
    bool renameUserPreset (const juce::String& oldName, const juce::String& newName);
    bool deleteUserPreset (const juce::String& name);

    // The plug-in state; any thread.
    void saveState (juce::MemoryBlock& destination);
    void restoreState (const void* data, int size);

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

    // Host programs: "Init" and the factory presets; a program change may come from any thread.
    int numPrograms() const;
    juce::String programName (int index) const;
    int currentProgram() const noexcept { return hostProgram.load(); }
    void setProgram (int index);

    void timerCallback() override;
    void handleAsyncUpdate() override;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override;

    // Tells listeners (the editor) that the identity, the preset set or the restored state changed.
    juce::ChangeBroadcaster& changes() noexcept { return changeBroadcaster; }
    MidiLearnMap& midiLearn() noexcept { return learnMap; }
    const MidiLearnMap& midiLearn() const noexcept { return learnMap; }
    SwitchFader& fader() noexcept { return switchFader; }
    // The stored editor scale: 0 (unset) or 0.75 .. 2. Any thread.
    float uiScale() const noexcept { return storedUiScale.load(); }

private:
    juce::ChangeBroadcaster changeBroadcaster;

    // Marks a pending switch applied and returns the timer to its idle rate.
    void closePendingSwitch();
    void takePendingProgram();
    void load (const Target& target);
    void runUndoOrRedo (bool isUndo);
    void updateHostProgramDisplay();

    VamorProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;
    juce::UndoManager& undoManager;
    const juce::Identifier stateType;

    MidiLearnMap learnMap;
    SwitchFader switchFader;

    // Guards the identity, the slots, the restored state and the queue; never held
    // while an action runs or a file is read or written.
    juce::CriticalSection lock;
    Identity identity;
    Slot slots[2];
    juce::ValueTree restoredState;
    std::deque<std::function<void()>> queue;

    std::atomic<int32_t> hostProgram { 0 };
    std::atomic<int32_t> pendingProgram { -1 };

    std::atomic<float> storedUiScale { 0.0f };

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
