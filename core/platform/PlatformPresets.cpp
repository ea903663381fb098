/*
 * Loads presets, browses the preset list, swaps A/B slots and runs undo and redo for the Platform.
 * Each value change goes through schedule, so it runs in order and, when needed, behind a fade.
 * The queued work calls applyTarget, which wraps the identity change and the parameter snapshot in
 * one named undo transaction. Identity is read and written under a lock, and setCurrent passes it
 * on to listeners and to the host's program number. IdentityAction lets undo restore a preset's
 * name, bank and slot along with its values.
 */
#include "core/platform/Platform.h"

#include "core/VamorProcessor.h"
#include "core/presets/PresetStore.h"

namespace corvane
{
namespace
{
// Any slot other than 0 reads as B.
const char* slotLetter (int slot) { return slot == 0 ? "A" : "B"; }

Platform::Target factoryTarget (const FactoryPreset& entry)
{
    return { factoryValuesToSnapshot (entry), entry.name, PresetBank::factory };
}
} // namespace

Platform::IdentityAction::IdentityAction (Platform& p, Identity identityBefore, Identity identityAfter)
    : platform (p), before (std::move (identityBefore)), after (std::move (identityAfter))
{
}

bool Platform::IdentityAction::perform()
{
    // Returning true makes the undo manager keep the action in the transaction.
    platform.setCurrent (after);
    return true;
}

bool Platform::IdentityAction::undo()
{
    platform.setCurrent (before);
    return true;
}

void Platform::load (const Target& target)
{
    // A load that changes no value needs no fade.
    const bool fade = countChangedParameters (parameters, target.values) > 0;
    // The target is captured by value, so it stays valid until the queued action runs.
    schedule ([this, target] { applyPreset (target); }, fade);
}

bool Platform::loadFactoryPreset (int index, bool remember)
{
    const auto& list = orderedFactoryPresets();
    if (index < 0 || index >= (int) list.size())
        return false;

    const auto& entry = list[(size_t) index];
    load (factoryTarget (entry));

    // Index 0, used by loadInitPreset, is never remembered as recent.
    if (remember && index > 0)
        rememberRecentPreset (false, entry.name);
    return true;
}

bool Platform::loadFactoryPresetByName (const juce::String& name)
{
    return loadFactoryPreset (factoryPresetIndex (name), true);
}

bool Platform::loadInitPreset()
{
    return loadFactoryPreset (0, false);
}

bool Platform::loadPresetFile (const juce::File& file)
{
    const auto record = readPresetFile (file);
    if (! record.has_value())
        return false;

    const bool isUser = isUserPresetFile (file);
    // A user file is named by its file name; other files use their stored name unless it is empty.
    const auto name = isUser || record->name.isEmpty() ? file.getFileNameWithoutExtension() : record->name;
    load ({ record->values, name, isUser ? PresetBank::user : PresetBank::file });

    if (isUser)
        rememberRecentPreset (true, name);
    return true;
}

bool Platform::loadUserPreset (const juce::String& name)
{
    return name.isNotEmpty() && loadPresetFile (userPresetFile (name));
}

void Platform::step (int delta)
{
    // The next preset is chosen when the action runs, so steps queued behind a fade each start
    // from the identity the previous step set.
    schedule ([this, delta]
    {
        const auto target = browseOrder (delta);
        if (! target.has_value())
            return;

        applyPreset (*target);

        const bool isUser = target->bank == PresetBank::user;
        // A factory Init is not remembered, but a user preset named Init is.
        if (isUser || target->name != "Init")
            rememberRecentPreset (isUser, target->name);
    }, true);
}

std::optional<Platform::Target> Platform::browseOrder (int delta)
{
    const auto hidden = readHiddenPresets();
    const bool showHidden = getShowHiddenPresets();

    struct Entry
    {
        bool isUser;
        juce::String name;
    };
    std::vector<Entry> list;
    // Hidden factory presets drop out unless shown; user presets come after all factory ones.
    for (const auto& preset : orderedFactoryPresets())
        if (showHidden || ! hidden.contains (preset.name))
            list.push_back ({ false, preset.name });
    for (const auto& file : listUserPresets())
        list.push_back ({ true, file.getFileNameWithoutExtension() });

    const int n = (int) list.size();
    if (n == 0 || delta == 0)
        return {};

    const auto current = currentIdentity();
    const bool currentIsUser = current.bank == PresetBank::user;
    int cur = -1;
    // The bank check keeps a user and a factory preset of the same name apart; the last match
    // wins.
    for (int i = 0; i < n; ++i)
        if (list[(size_t) i].isUser == currentIsUser && list[(size_t) i].name == current.presetName)
            cur = i;
    // With no match, a forward step lands on entry 0 and a backward step on the last entry.
    if (cur < 0)
        cur = delta > 0 ? -1 : 0;

    // This keeps the index in range for either sign: with n = 5, cur = 1 and delta = -3, the
    // result is (5 + (-2 % 5)) % 5 = 3.
    const auto& entry = list[(size_t) ((n + (delta + cur) % n) % n)];
    if (entry.isUser)
    {
        // An unreadable user file gives no target, so the step does nothing.
        const auto record = readPresetFile (userPresetFile (entry.name));
        if (! record.has_value())
            return {};
        return Target { record->values, entry.name, PresetBank::user };
    }

    const auto index = factoryPresetIndex (entry.name);
    if (index < 0)
        return {};
    return factoryTarget (orderedFactoryPresets()[(size_t) index]);
}

void Platform::applyPreset (const Target& target)
{
    auto next = currentIdentity();
    next.presetName = target.name;
    next.bank = target.bank;
    applyTarget (target.values, next, "Preset: " + target.name);
}

void Platform::applyTarget (const juce::NamedValueSet& values, const Identity& newIdentity, const juce::String& stepName)
{
    // Closing the step first keeps pending knob edits out of this named transaction.
    beginUndoStep();
    undoManager.beginNewTransaction (stepName);
    {
        // Our own gestures below must not cut the step.
        const juce::ScopedValueSetter<bool> applyingScope (applying, true);

        const auto before = currentIdentity();
        // An unchanged identity records no action, so reloading the same preset stores only
        // values.
        if (before != newIdentity)
            undoManager.perform (new IdentityAction (*this, before, newIdentity));

        applySnapshot (parameters, values);
    }
    // Records the new values in this step and closes it.
    beginUndoStep();
}

Platform::Slot Platform::captureSlot()
{
    Identity current;
    {
        const juce::ScopedLock sl (lock);
        current = identity;
    }
    return { true, snapshotParameters (parameters), current.presetName, current.bank };
}

void Platform::selectSlot (int index)
{
    const int b = juce::jlimit (0, 1, index);
    bool fade = false;
    {
        const juce::ScopedLock sl (lock);
        // The fade is decided now: an empty target slot is filled from the live values, so
        // switching to it changes nothing.
        fade = slots[b].valid && b != identity.activeSlot;
    }

    schedule ([this, b]
    {
        Slot target;
        {
            const juce::ScopedLock sl (lock);
            const int a = identity.activeSlot;
            // This is checked again at run time, since an earlier queued selection may already
            // have switched.
            if (a == b)
                return;

            // captureSlot locks again; juce::CriticalSection is re-entrant, so the nesting does
            // not deadlock.
            slots[a] = captureSlot();
            if (! slots[b].valid)
                slots[b] = slots[a];
            target = slots[b];
        }

        // The new identity takes the stored slot's name and bank and marks b active.
        applyTarget (target.values, { target.presetName, target.bank, b }, juce::String ("A/B: ") + slotLetter (b));
    }, fade);
}

void Platform::copySlotToOther()
{
    schedule ([this]
    {
        const juce::ScopedLock sl (lock);
        const int a = identity.activeSlot;
        slots[a] = captureSlot();
        // No parameter changes here, hence no fade.
        slots[1 - a] = slots[a];
    }, false);
}

int Platform::activeSlot() const
{
    const juce::ScopedLock sl (lock);
    return identity.activeSlot;
}

juce::String Platform::copyDirectionText() const
{
    return activeSlot() == 0 ? juce::String (juce::CharPointer_UTF8 ("A \xe2\x86\x92 B"))
                             : juce::String (juce::CharPointer_UTF8 ("B \xe2\x86\x92 A"));
}

bool Platform::isPresetTransaction (const juce::String& name)
{
    // These prefixes match the names that applyPreset and selectSlot give their transactions.
    return name.startsWith ("Preset: ") || name.startsWith ("A/B: ");
}

void Platform::undo() { runUndoOrRedo (true); }
void Platform::redo() { runUndoOrRedo (false); }

void Platform::runUndoOrRedo (bool isUndo)
{
    // A knob change not yet flushed becomes its own step first.
    beginUndoStep();
    // The fade follows the step that is on top now, before any queued action changes it.
    const auto name = isUndo ? undoManager.getUndoDescription() : undoManager.getRedoDescription();

    schedule ([this, isUndo]
    {
        // The tree is synced only when a step actually moved.
        if (isUndo ? undoManager.undo() : undoManager.redo())
            syncStateTree();
    }, isPresetTransaction (name));
}

void Platform::setCurrent (const Identity& newIdentity)
{
    {
        const juce::ScopedLock sl (lock);
        identity = newIdentity;
    }

    // A non-factory preset, or a factory name that is not found, reports program 0.
    const int program = newIdentity.bank == PresetBank::factory
                            ? juce::jmax (0, factoryPresetIndex (newIdentity.presetName))
                            : 0;
    const int old = hostProgram.exchange (program);
    changeBroadcaster.sendChangeMessage();

    // Listeners hear every identity change; the host hears only program changes.
    if (program != old)
        updateHostProgramDisplay();
}

void Platform::updateHostProgramDisplay()
{
    processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withProgramChanged (true));
}

Platform::Identity Platform::currentIdentity() const
{
    const juce::ScopedLock sl (lock);
    return identity;
}

juce::String Platform::currentName() const
{
    return currentIdentity().presetName;
}

PresetBank Platform::currentBank() const
{
    return currentIdentity().bank;
}

int Platform::numPrograms() const
{
    return (int) orderedFactoryPresets().size();
}

juce::String Platform::programName (int index) const
{
    const auto& list = orderedFactoryPresets();
    if (index < 0 || index >= (int) list.size())
        return {};

    const auto& entry = list[(size_t) index];
    // Program 0 shows its bare name, and the others show their category before their name.
    return index == 0 ? entry.name : entry.category + " - " + entry.name;
}
} // namespace corvane
