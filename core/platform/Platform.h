#pragma once

#include "core/platform/ActionQueue.h"
#include "core/platform/HostDisplay.h"
#include "core/platform/MidiLearnMap.h"
#include "core/platform/PresetSession.h"
#include "core/platform/StateCodec.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <optional>

namespace corvane
{
// Every change of the plug-in's state passes through here: the one object the
// processor, the editor and the hosts' calls reach. It is built from three parts with
// one job each:
// - ActionQueue: runs changes in order and click-free (schedule, fades, the timer);
// - PresetSession: the preset identity, loading, A/B slots, undo, host programs, saving;
// - StateCodec: the host's state block (saveState, restoreState and its form);
// and it holds the MIDI learn map, the switch fader (in the queue) and the editor scale.
//
// Undo steps: the plug-in's own controls call beginUndoStep() before beginChangeGesture()
// and again after endChangeGesture(), so one gesture (its first and last values) is one
// step; MIDI-driven changes join the current step. Gestures themselves only count.
//
// Threads: everything runs on the message thread unless said otherwise. Never call into
// the Platform from inside a parameter or gesture listener callback: the framework
// holds the parameter's listener lock there, and the Platform's locks come first.
class Platform
{
public:
    using Identity = PresetSession::Identity;
    using Target = PresetSession::Target;
    using Slot = PresetSession::Slot;
    using IdentityAction = PresetSession::IdentityAction;

    Platform (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& parameters,
              juce::UndoManager& undoManager);
    ~Platform();

    // Loading. Each change of values is one undo step, faded while audio runs
    // when at least one value changes.
    bool loadFactoryPreset (int index, bool remember) { return session.loadFactoryPreset (index, remember); }
    bool loadFactoryPresetByName (const juce::String& name) { return session.loadFactoryPresetByName (name); }
    bool loadInitPreset() { return session.loadInitPreset(); }
    bool loadPresetFile (const juce::File& file) { return session.loadPresetFile (file); }
    bool loadUserPreset (const juce::String& name) { return session.loadUserPreset (name); }
    bool loadUserPreset (const UserPresetPath& file) { return session.loadUserPreset (file); }
    void step (int delta) { session.step (delta); }
    std::optional<Target> browseOrder (int delta) { return session.browseOrder (delta); }
    void applyPreset (const Target& target) { session.applyPreset (target); }
    void applyTarget (const juce::NamedValueSet& values, const Identity& newIdentity, const juce::String& stepName)
    {
        session.applyTarget (values, newIdentity, stepName);
    }

    // A/B slots.
    void selectSlot (int index) { session.selectSlot (index); }
    void copySlotToOther() { session.copySlotToOther(); }
    Slot captureSlot() { return session.captureSlot(); }
    int activeSlot() const { return session.activeSlot(); }
    juce::String copyDirectionText() const { return session.copyDirectionText(); }

    // Undo and redo; preset and A/B steps are faded.
    void undo() { session.undo(); }
    void redo() { session.redo(); }
    bool canUndo() const { return session.canUndo(); }
    bool canRedo() const { return session.canRedo(); }
    static bool isPresetTransaction (const juce::String& name) { return PresetSession::isPresetTransaction (name); }

    // Closes the current undo step. The plug-in's controls call it around each gesture
    // (see above). Message thread; elsewhere it does nothing.
    void beginUndoStep() { session.beginUndoStep(); }
    int getGestureCount() const noexcept { return session.getGestureCount(); }
    // Writes the parameters' current values into the parameter tree.
    void syncStateTree() { session.syncStateTree(); }

    // Identity.
    void setCurrent (const Identity& identity) { session.setCurrent (identity); }
    Identity currentIdentity() const { return session.currentIdentity(); }
    juce::String currentName() const { return session.currentName(); }
    PresetBank currentBank() const { return session.currentBank(); }

    // Saving and managing user presets; none changes a value or is an undo step.
    PresetRecord makePresetRecord() { return session.makePresetRecord(); }
    int saveUserPreset (const juce::String& name, const PresetMeta& meta, bool overwrite)
    {
        return session.saveUserPreset (name, meta, overwrite);
    }
    int saveUserPreset (const juce::String& name, const PresetMeta& meta, const UserPresetPath& replacing, UserPresetPath& existing)
    {
        return session.saveUserPreset (name, meta, replacing, existing);
    }
    int saveCurrentPreset() { return session.saveCurrentPreset(); }
    bool savePresetFileAs (const juce::File& file) { return session.savePresetFileAs (file); }
    bool updateUserPresetMeta (const juce::String& name, const PresetMeta& meta)
    {
        return session.updateUserPresetMeta (name, meta);
    }
    bool updateUserPresetMeta (const UserPresetPath& file, const PresetMeta& meta)
    {
        return session.updateUserPresetMeta (file, meta);
    }
    bool renameUserPreset (const juce::String& oldName, const juce::String& newName)
    {
        return session.renameUserPreset (oldName, newName);
    }
    bool renameUserPreset (const UserPresetPath& file, const juce::String& newName)
    {
        return session.renameUserPreset (file, newName);
    }
    // A preset the trash cannot take stays (trashRefused) until deleted again with DeleteMode::forGood.
    DeleteResult deleteUserPreset (const juce::String& name, DeleteMode mode = DeleteMode::toTrash)
    {
        return session.deleteUserPreset (name, mode);
    }
    DeleteResult deleteUserPreset (const UserPresetPath& file, DeleteMode mode = DeleteMode::toTrash)
    {
        return session.deleteUserPreset (file, mode);
    }

    // The plug-in state; any thread.
    void saveState (juce::MemoryBlock& destination) { codec.saveState (destination); }
    void restoreState (const void* data, int size) { codec.restoreState (data, size); }

    // Runs the action now, or queues it behind a fade or behind queued actions.
    void schedule (std::function<void()> action, bool fade) { actions.schedule (std::move (action), fade); }
    // Runs every queued action now and completes a pending switch.
    void runQueued() { actions.runQueued(); }
    bool isSwitchPending() const noexcept { return actions.isSwitchPending(); }
    // Any thread: a block arrived recently, in real time, and not bypassed.
    bool isAudioRunning() const { return actions.isAudioRunning(); }
    static double switchTimeoutMs (double blockMs) noexcept { return ActionQueue::switchTimeoutMs (blockMs); }

    // Audio thread, at the start of processBlock / processBlockBypassed.
    void onAudioBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed) noexcept;
    // Audio thread, on the main output after the block was processed.
    void applyFade (juce::AudioBuffer<float>& buffer, int extraHoldSamples, double holdMs) noexcept
    {
        actions.applyFade (buffer, extraHoldSamples, holdMs);
    }

    // One tick of the Platform's timer (MIDI-driven changes, the undo step size,
    // a waiting switch); the timer calls it every 33 ms, or 2 ms while a switch waits.
    void timerCallback() { actions.timerCallback(); }

    // Stores the editor scale: 0 (unset) or 0.75 .. 2.
    void setUiScale (float scale);
    // The stored editor scale: 0 (unset) or 0.75 .. 2. Any thread.
    float uiScale() const noexcept { return storedUiScale.load(); }

    // Host programs: "Init" and the factory presets; a program change may come from any thread.
    int numPrograms() const { return session.numPrograms(); }
    juce::String programName (int index) const { return session.programName (index); }
    int currentProgram() const noexcept { return session.currentProgram(); }
    void setProgram (int index) { session.setProgram (index); }

    // Tells listeners (the editor) that the identity, the preset set or the restored state changed.
    juce::ChangeBroadcaster& changes() noexcept { return changeBroadcaster; }
    MidiLearnMap& midiLearn() noexcept { return learnMap; }
    const MidiLearnMap& midiLearn() const noexcept { return learnMap; }
    SwitchFader& fader() noexcept { return actions.fader(); }
    // How the processor and the Platform tell the host about program and latency changes.
    HostDisplay& hostDisplay() noexcept { return display; }

private:
    void tick();

    juce::ChangeBroadcaster changeBroadcaster;
    MidiLearnMap learnMap;
    std::atomic<float> storedUiScale { 0.0f };
    HostDisplay display;

    ActionQueue actions;
    PresetSession session;
    StateCodec codec;

    JUCE_DECLARE_NON_COPYABLE (Platform)
};
} // namespace corvane
