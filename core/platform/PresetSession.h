#pragma once

#include "core/platform/ActionQueue.h"
#include "core/platform/HostDisplay.h"
#include "core/platform/PresetBank.h"
#include "core/presets/PresetRecord.h"
#include "core/presets/PresetStore.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <optional>

namespace corvane
{
// What the user and the host see as presets: the current preset's identity, loading,
// stepping, the A/B slots, undo and redo, the host's program list and saving. Every
// change of values is one named undo step, handed to the action queue with a fade.
//
// Locks, always in this order and always before any of the framework's (the parameter
// tree's, a parameter's listener lock): `historyLock`, then `identityLock`. The history
// lock serialises every use of the undo manager, also the clear inside a state restore
// on a host thread; it is held while an undo, redo or preset apply runs, because those
// set parameters (the framework's locks) and record them. Nothing here takes it from
// inside a framework callback, and nobody may: a parameter or gesture listener that
// calls back into the session could wait for it while holding a listener lock.
class PresetSession : private juce::AudioProcessorListener,
                      private juce::AsyncUpdater
{
public:
    // The current preset as the user sees it.
    struct Identity
    {
        juce::String presetName { "Init" };
        PresetBank bank = PresetBank::factory;
        int32_t activeSlot = 0; // 0 = A, 1 = B
        // A user preset's file (its path's bytes) when known; empty: found by name.
        // Two files may show one name ("Kick.vamor" and "Kick.VAMOR"): saving goes
        // to the one that was loaded.
        std::string file {};

        bool operator== (const Identity& o) const
        {
            return presetName == o.presetName && bank == o.bank && activeSlot == o.activeSlot && file == o.file;
        }
        bool operator!= (const Identity& o) const { return ! operator== (o); }
    };

    // What a load applies: parameter ID to plain value.
    struct Target
    {
        juce::NamedValueSet values;
        juce::String name;
        PresetBank bank = PresetBank::factory;
        std::string file {}; // a user preset's file
    };

    // One A/B slot; its values leave out the session parameters.
    struct Slot
    {
        bool valid = false;
        juce::NamedValueSet values;
        juce::String presetName;
        PresetBank bank = PresetBank::factory;
        std::string file {}; // a user preset's file
    };

    // The identity change inside a preset or A/B undo step.
    class IdentityAction : public juce::UndoableAction
    {
    public:
        IdentityAction (PresetSession& session, Identity before, Identity after);
        bool perform() override;
        bool undo() override;
        int getSizeInUnits() override { return 1; }

    private:
        PresetSession& session;
        const Identity before, after;
    };

    PresetSession (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& parameters,
                   juce::UndoManager& undoManager, ActionQueue& actions, juce::ChangeBroadcaster& changes,
                   HostDisplay& hostDisplay);
    ~PresetSession() override;

    // Loading.
    bool loadFactoryPreset (int index, bool remember);
    bool loadFactoryPresetByName (const juce::String& name);
    bool loadInitPreset();
    bool loadPresetFile (const juce::File& file);
    bool loadUserPreset (const juce::String& name);
    bool loadUserPreset (const UserPresetPath& file);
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

    // Undo. beginUndoStep closes the current step: the plug-in's own controls call it
    // before beginChangeGesture and after endChangeGesture, so one gesture is one step.
    void beginUndoStep();
    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;
    static bool isPresetTransaction (const juce::String& name);
    int getGestureCount() const noexcept { return gestureCount.load(); }
    // Timer tick: cuts a long run of controller-driven changes into bounded steps.
    void cutLongUndoStep();
    // Writes the parameters' current values into the parameter tree.
    void syncStateTree();

    // Identity.
    void setCurrent (const Identity& identity);
    Identity currentIdentity() const;
    juce::String currentName() const;
    PresetBank currentBank() const;

    // Saving and managing user presets; none changes a value or is an undo step.
    PresetRecord makePresetRecord();
    int saveUserPreset (const juce::String& name, const PresetMeta& meta, bool overwrite);
    // The same, replacing only the file `replacing` (empty: none). With the code for an
    // existing preset, `existing` is the file the save would replace: the question
    // names it, and the save the answer makes passes it back.
    int saveUserPreset (const juce::String& name, const PresetMeta& meta, const UserPresetPath& replacing, UserPresetPath& existing);
    int saveCurrentPreset();
    bool savePresetFileAs (const juce::File& file);
    bool updateUserPresetMeta (const juce::String& name, const PresetMeta& meta);
    bool updateUserPresetMeta (const UserPresetPath& file, const PresetMeta& meta);
    bool renameUserPreset (const juce::String& oldName, const juce::String& newName);
    bool renameUserPreset (const UserPresetPath& file, const juce::String& newName);
    DeleteResult deleteUserPreset (const juce::String& name, DeleteMode mode = DeleteMode::toTrash);
    DeleteResult deleteUserPreset (const UserPresetPath& file, DeleteMode mode = DeleteMode::toTrash);

    // Host programs: "Init" and the factory presets; a program change may come from any thread.
    int numPrograms() const;
    juce::String programName (int index) const;
    int currentProgram() const noexcept { return hostProgram.load(); }
    void setProgram (int index);

    // For the state codec, any thread. A restore first cancels a waiting program change;
    // then, under the history lock, `apply` replaces the parameter state (which clears the
    // history), waiting actions and both slots are dropped and `restored` becomes the
    // identity. On the message thread the history is flushed and cleared once more and a
    // pending switch is closed.
    void cancelPendingProgram();
    void restore (const Identity& restored, const std::function<void()>& apply);

private:
    void handleAsyncUpdate() override;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override;

    // askedByHost: a host program change, which the host need not be told about.
    bool loadFactoryPreset (int index, bool remember, bool askedByHost);
    bool loadPreset (const UserPresetPath& file, bool isUser);
    // The current user preset's file: the one it was loaded from, else the one its name finds.
    UserPresetPath currentUserFile (const Identity& current) const;
    // Whether an identity or a slot names this user preset file: by its file when
    // known, else by name.
    static bool standsFor (PresetBank bank, const juce::String& name, const std::string& file, const UserPresetPath& preset);
    void load (const Target& target, bool askedByHost = false);
    void runUndoOrRedo (bool isUndo);
    void takePendingProgram();
    void updateHostProgramDisplay();

    juce::AudioProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;
    juce::UndoManager& undoManager;
    ActionQueue& actions;
    juce::ChangeBroadcaster& changes;
    HostDisplay& hostDisplay;

    juce::CriticalSection historyLock;

    // Guards the identity and the slots; held only to copy them in or out.
    juce::CriticalSection identityLock;
    Identity identity;
    Slot slots[2];

    std::atomic<int32_t> hostProgram { 0 };
    // Message thread: a preset the host chose as its program is being applied.
    bool applyingHostProgram = false;
    std::atomic<int32_t> pendingProgram { -1 };
    // Open parameter change gestures, never below 0; gestures come from any thread.
    std::atomic<int32_t> gestureCount { 0 };

    JUCE_DECLARE_NON_COPYABLE (PresetSession)
};
} // namespace corvane
