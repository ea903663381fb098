/*
 * Turns preset requests from the user and the host into scheduled actions on the action queue,
 * each applied later as one named undo step. Loads, steps, A/B switches and undo or redo all hand
 * a lambda to `actions.schedule`, and the fade flag is decided when the action is scheduled.
 * `applyTarget` does the recording: it wraps an `IdentityAction` and the parameter changes in one
 * transaction under `historyLock`. The identity and both slots are guarded by `identityLock`,
 * which is only ever taken after `historyLock`. Program changes from the host can arrive on any
 * thread; they pass through the atomic `pendingProgram` and are applied on the message thread.
 */
#include "core/platform/PresetSession.h"

#include "core/ApproximatelyEqual.h"
#include "core/presets/PresetStore.h"
#include "core/presets/UserPresetCache.h"

namespace corvane
{
namespace
{
// Once the current transaction holds this many actions, `cutLongUndoStep` starts a new one, so a
// long controller sweep becomes several bounded steps.
constexpr int maxActionsPerUndoStep = 256;

// Any slot other than 0 reads as "B"; the letter only names the undo step.
const char* slotLetter (int slot) { return slot == 0 ? "A" : "B"; }

// A factory preset's place in the host's program list; 0 for anything else.
int hostProgramOf (const PresetSession::Identity& identity)
{
    // An index below 0, such as a name not in the factory list, is raised to 0, so the host then
    // shows program 0.
    return identity.bank == PresetBank::factory ? juce::jmax (0, factoryPresetIndex (identity.presetName)) : 0;
}

// With no message manager at all this is false, so the copyState and history work that needs the
// message thread is skipped.
bool onMessageThread() noexcept
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}

PresetSession::Target factoryTarget (const FactoryPreset& entry)
{
    return { factoryValuesToSnapshot (entry), entry.name, PresetBank::factory };
}
} // namespace

PresetSession::IdentityAction::IdentityAction (PresetSession& s, Identity identityBefore, Identity identityAfter)
    : session (s), before (std::move (identityBefore)), after (std::move (identityAfter))
{
}

// Both directions go through `setCurrent`, so an undo or redo of a preset step also refreshes
// listeners and the host's program.
bool PresetSession::IdentityAction::perform()
{
    session.setCurrent (after);
    return true;
}

bool PresetSession::IdentityAction::undo()
{
    session.setCurrent (before);
    return true;
}

// The session registers as a processor listener so that it receives gesture begin and end
// callbacks for `gestureCount`.
PresetSession::PresetSession (juce::AudioProcessor& p, juce::AudioProcessorValueTreeState& tree, juce::UndoManager& um,
                              ActionQueue& queue, juce::ChangeBroadcaster& changeBroadcaster, HostDisplay& display)
    : processor (p), parameters (tree), undoManager (um), actions (queue), changes (changeBroadcaster), hostDisplay (display)
{
    processor.addListener (this);
    const juce::ScopedLock sl (historyLock);
    undoManager.clearUndoHistory();
}

// The async update is cancelled first, so a program change that is still waiting cannot run
// `handleAsyncUpdate` on a half-destroyed session.
PresetSession::~PresetSession()
{
    cancelPendingUpdate();
    processor.removeListener (this);
    const juce::ScopedLock sl (historyLock);
    undoManager.clearUndoHistory();
}

// The fade is judged now, against the values as they are at scheduling time. The lambda holds its
// own copy of `target`, and `applyingHostProgram` stays set only while this apply runs, so
// `setCurrent` does not echo a program the host itself chose.
void PresetSession::load (const Target& target, bool askedByHost)
{
    // A load that changes no value needs no fade.
    const bool fade = countChangedParameters (parameters, target.values) > 0;
    actions.schedule ([this, target, askedByHost]
    {
        const juce::ScopedValueSetter<bool> scope (applyingHostProgram, askedByHost);
        applyPreset (target);
    }, fade);
}

bool PresetSession::loadFactoryPreset (int index, bool remember)
{
    return loadFactoryPreset (index, remember, false);
}

bool PresetSession::loadFactoryPreset (int index, bool remember, bool askedByHost)
{
    const auto& list = orderedFactoryPresets();
    if (index < 0 || index >= (int) list.size())
        return false;

    const auto& entry = list[(size_t) index];
    load (factoryTarget (entry), askedByHost);

    // Index 0 is never added to the recent list, even when `remember` is set.
    if (remember && index > 0)
        rememberRecentPreset (false, entry.name);
    return true;
}

bool PresetSession::loadFactoryPresetByName (const juce::String& name)
{
    return loadFactoryPreset (factoryPresetIndex (name), true);
}

bool PresetSession::loadInitPreset()
{
    return loadFactoryPreset (0, false);
}

bool PresetSession::loadPresetFile (const juce::File& file)
{
    // A default-constructed File is refused before any read is attempted; `isUserPresetFile`
    // decides between the user bank and the file bank.
    return file != juce::File() && loadPreset (userPresetPathOf (file), isUserPresetFile (file));
}

bool PresetSession::loadUserPreset (const juce::String& name)
{
    return name.isNotEmpty() && loadUserPreset (findUserPreset (name));
}

bool PresetSession::loadUserPreset (const UserPresetPath& file)
{
    return ! file.isEmpty() && loadPreset (file, true);
}

bool PresetSession::loadPreset (const UserPresetPath& file, bool isUser)
{
    const auto record = readPresetFile (file);
    if (! record.has_value())
        return false;

    // A user preset takes its file's name. Another file takes the name stored in its record, and
    // falls back to the file name when that is empty; for example, a record named "" in Pad.vamor
    // loads as "Pad".
    const auto name = isUser || record->name.isEmpty() ? file.name : record->name;
    load ({ record->values, name, isUser ? PresetBank::user : PresetBank::file, isUser ? file.path : std::string() });

    if (isUser)
        rememberRecentPreset (true, name);
    return true;
}

UserPresetPath PresetSession::currentUserFile (const Identity& current) const
{
    if (current.bank != PresetBank::user)
        return {};
    if (! current.file.empty())
        return { current.file, current.presetName };
    return findUserPreset (current.presetName);
}

void PresetSession::step (int delta)
{
    actions.schedule ([this, delta]
    {
        const auto target = browseOrder (delta);
        if (! target.has_value())
            return;

        applyPreset (*target);

        const bool isUser = target->bank == PresetBank::user;
        // Stepping onto factory "Init" leaves the recent list alone, while every user preset
        // reached is added.
        if (isUser || target->name != "Init")
            rememberRecentPreset (isUser, target->name);
    }, true);
}

std::optional<PresetSession::Target> PresetSession::browseOrder (int delta)
{
    const auto hidden = readHiddenPresets();
    const bool showHidden = getShowHiddenPresets();

    // User presets come from the kept records: a step reads no file that has not
    // changed, and examines only the files it lands on.
    std::vector<const FactoryPreset*> factory;
    for (const auto& preset : orderedFactoryPresets())
        if (showHidden || ! hidden.contains (preset.name))
            factory.push_back (&preset);
    auto& cache = UserPresetCache::shared();
    const auto files = cache.files();

    const int factoryCount = (int) factory.size();
    const int n = factoryCount + (int) files->size();
    if (n == 0 || delta == 0)
        return {};

    // The entry the current preset stands for: a user preset by its file when
    // known, else by name; a factory or file preset by name.
    const auto current = currentIdentity();
    // The loops have no break, so the last match wins. A hidden factory preset that is current is
    // absent from `factory`, which leaves cur at -1.
    int cur = -1;
    if (current.bank != PresetBank::user)
    {
        for (int i = 0; i < factoryCount; ++i)
            if (factory[(size_t) i]->name == current.presetName)
                cur = i;
    }
    else
    {
        for (int i = 0; i < (int) files->size(); ++i)
        {
            const auto& file = (*files)[(size_t) i];
            if (standsFor (current.bank, current.presetName, current.file, file))
                cur = factoryCount + i;
        }
    }
    // With no current entry, the first step forward lands on index 0 and the first step back on
    // n-1. For example, with n=5 and delta=1, cur=-1 gives (5+0%5)%5=0; with delta=-1, cur=0 gives
    // (5+(-1)%5)%5=4.
    if (cur < 0)
        cur = delta > 0 ? -1 : 0;

    // What cannot be read is stepped over, so it never blocks the presets beyond it.
    const int direction = delta > 0 ? 1 : -1;
    // C++ `%` keeps the sign of the dividend, so n is added before the final `%`. For example,
    // n=5, cur=1, delta=-3 gives (-2)%5=-2, then (5-2)%5=3.
    int i = (n + (delta + cur) % n) % n;
    // At most n entries are tried, moving one place at a time in the step's direction. A factory
    // entry always succeeds, so an empty result needs every entry tried to be an unreadable user
    // file.
    for (int tried = 0; tried < n; ++tried, i = (n + (i + direction) % n) % n)
    {
        if (i < factoryCount)
            return factoryTarget (*factory[(size_t) i]);

        const auto& file = (*files)[(size_t) (i - factoryCount)];
        if (const auto record = cache.recordOf (file))
            return Target { record->values, file.name, PresetBank::user, file.path };
    }
    return {};
}

void PresetSession::applyPreset (const Target& target)
{
    // The active slot is carried over from the current identity, and the file path is kept only
    // for the user bank.
    auto next = currentIdentity();
    next.presetName = target.name;
    next.bank = target.bank;
    next.file = target.bank == PresetBank::user ? target.file : std::string();
    applyTarget (target.values, next, "Preset: " + target.name);
}

void PresetSession::applyTarget (const juce::NamedValueSet& values, const Identity& newIdentity, const juce::String& stepName)
{
    // A restore on a host thread waits until the whole step is recorded.
    const juce::ScopedLock sl (historyLock);

    // This first call closes whatever the user changed before, so those changes are not merged
    // into the preset step. The call is re-entrant under `historyLock`, which is a recursive
    // CriticalSection.
    beginUndoStep();
    undoManager.beginNewTransaction (stepName);

    const auto before = currentIdentity();
    // The identity action is recorded only when the identity actually differs; a reload of the
    // same preset adds just the value changes.
    if (before != newIdentity)
        undoManager.perform (new IdentityAction (*this, before, newIdentity));

    applySnapshot (parameters, values);

    // Records the new values in this step and closes it.
    beginUndoStep();
}

PresetSession::Slot PresetSession::captureSlot()
{
    Identity current;
    {
        const juce::ScopedLock sl (identityLock);
        current = identity;
    }
    // This is called from `selectSlot` and `copySlotToOther` while `identityLock` is already held;
    // the lock's recursion makes that possible.
    return { true, snapshotParameters (parameters), current.presetName, current.bank, current.file };
}

void PresetSession::selectSlot (int index)
{
    // Any index is clamped: for example, 5 selects B and -1 selects A.
    const int b = juce::jlimit (0, 1, index);
    bool fade = false;
    {
        const juce::ScopedLock sl (identityLock);
        // This is only a hint for the fade; the lambda checks the slots again under the lock when
        // it runs.
        fade = slots[b].valid && b != identity.activeSlot;
    }

    actions.schedule ([this, b]
    {
        Slot target;
        {
            const juce::ScopedLock sl (identityLock);
            const int a = identity.activeSlot;
            if (a == b)
                return;

            slots[a] = captureSlot();
            // Switching to a slot that was never filled copies the active slot into it. The switch
            // then changes no values, and only `activeSlot` in the identity moves.
            if (! slots[b].valid)
                slots[b] = slots[a];
            target = slots[b];
        }

        applyTarget (target.values, { target.presetName, target.bank, b, target.file }, juce::String ("A/B: ") + slotLetter (b));
    }, fade);
}

void PresetSession::copySlotToOther()
{
    actions.schedule ([this]
    {
        // The copy records no undo step and uses no fade.
        const juce::ScopedLock sl (identityLock);
        const int a = identity.activeSlot;
        slots[a] = captureSlot();
        slots[1 - a] = slots[a];
    }, false);
}

int PresetSession::activeSlot() const
{
    const juce::ScopedLock sl (identityLock);
    return identity.activeSlot;
}

juce::String PresetSession::copyDirectionText() const
{
    return activeSlot() == 0 ? juce::String (juce::CharPointer_UTF8 ("A \xe2\x86\x92 B"))
                             : juce::String (juce::CharPointer_UTF8 ("B \xe2\x86\x92 A"));
}

bool PresetSession::isPresetTransaction (const juce::String& name)
{
    // Matches the names that `applyPreset` and `selectSlot` give their steps; `runUndoOrRedo`
    // fades only for these.
    return name.startsWith ("Preset: ") || name.startsWith ("A/B: ");
}

void PresetSession::beginUndoStep()
{
    // Off the message thread nothing is flushed or cut, and the step stays open.
    if (! onMessageThread())
        return;

    // Flushes the parameters' pending values into the tree, so the step now
    // ending records them.
    const juce::ScopedLock sl (historyLock);
    parameters.copyState();
    undoManager.beginNewTransaction();
}

void PresetSession::undo() { runUndoOrRedo (true); }
void PresetSession::redo() { runUndoOrRedo (false); }

void PresetSession::runUndoOrRedo (bool isUndo)
{
    // A knob change not yet flushed becomes its own step first.
    beginUndoStep();

    juce::String name;
    {
        const juce::ScopedLock sl (historyLock);
        // The description is read now to pick the fade; the undo itself runs later, when the queue
        // reaches it.
        name = isUndo ? undoManager.getUndoDescription() : undoManager.getRedoDescription();
    }

    actions.schedule ([this, isUndo]
    {
        const juce::ScopedLock sl (historyLock);
        // After a successful undo or redo the tree is brought in line with the parameters' live
        // values.
        if (isUndo ? undoManager.undo() : undoManager.redo())
            syncStateTree();
    }, isPresetTransaction (name));
}

bool PresetSession::canUndo() const
{
    const juce::ScopedLock sl (historyLock);
    return undoManager.canUndo();
}

bool PresetSession::canRedo() const
{
    const juce::ScopedLock sl (historyLock);
    return undoManager.canRedo();
}

void PresetSession::cutLongUndoStep()
{
    // A step is never cut in the middle of an open gesture or during a pending switch.
    if (gestureCount.load() != 0 || actions.isSwitchPending())
        return;

    const juce::ScopedLock sl (historyLock);
    if (undoManager.getNumActionsInCurrentTransaction() >= maxActionsPerUndoStep)
        undoManager.beginNewTransaction();
}

// Gestures come from the plug-in's controls, MIDI learn and hosts, on any thread, with
// the parameter's listener lock held: they only count. The controls cut undo steps
// themselves, with beginUndoStep around their gestures.
void PresetSession::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int)
{
    ++gestureCount;
}

void PresetSession::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int)
{
    auto count = gestureCount.load();
    // On failure `compare_exchange_weak` reloads `count`, so the loop retries with the fresh
    // value. An end that arrives with the count at 0 changes nothing, which keeps the count from
    // ever going below 0.
    while (count > 0 && ! gestureCount.compare_exchange_weak (count, count - 1))
    {
    }
}

void PresetSession::syncStateTree()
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
        // The stored value is the snapped plain value. Parameters without an entry in the tree are
        // skipped, and an approximately equal value is not rewritten.
        const float plain = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, ranged->getValue())));
        if (! approximatelyEqual ((float) child.getProperty (valueProperty), plain))
            child.setProperty (valueProperty, (double) plain, nullptr);
    }
}

void PresetSession::setCurrent (const Identity& newIdentity)
{
    {
        const juce::ScopedLock sl (identityLock);
        identity = newIdentity;
    }

    const int program = hostProgramOf (newIdentity);
    // `exchange` returns the previous program, so the host is told only when the program number
    // actually changed.
    const int old = hostProgram.exchange (program);
    changes.sendChangeMessage();

    // A program the host chose is no news to it. Told anyway, the VST3 wrapper can
    // report it back as an edit of the program parameter before it has noted the
    // host's own change, and the host may later send that old value again, on top
    // of a newer program change.
    if (program != old && ! applyingHostProgram)
        updateHostProgramDisplay();
}

void PresetSession::cancelPendingProgram()
{
    cancelPendingUpdate();
    pendingProgram.store (-1);
}

void PresetSession::restore (const Identity& restored, const std::function<void()>& apply)
{
    const juce::ScopedLock sl (historyLock);

    // Queued actions are dropped before `apply`, so no earlier load lands on top of the restored
    // state.
    actions.dropQueued();
    {
        const juce::ScopedLock il (identityLock);
        slots[0] = {};
        slots[1] = {};
    }

    apply();

    {
        const juce::ScopedLock il (identityLock);
        identity = restored;
    }
    hostProgram.store (hostProgramOf (restored));
    changes.sendChangeMessage();

    // A host thread leaves it at the clear inside the parameter tree's replaceState:
    // elsewhere the tree's own timer may be using the undo manager under the tree's lock.
    if (onMessageThread())
    {
        parameters.copyState();
        undoManager.clearUndoHistory();
        actions.closePendingSwitch();
    }
}

void PresetSession::updateHostProgramDisplay()
{
    hostDisplay.update (juce::AudioProcessor::ChangeDetails().withProgramChanged (true));
}

PresetSession::Identity PresetSession::currentIdentity() const
{
    const juce::ScopedLock sl (identityLock);
    return identity;
}

juce::String PresetSession::currentName() const
{
    return currentIdentity().presetName;
}

PresetBank PresetSession::currentBank() const
{
    return currentIdentity().bank;
}

int PresetSession::numPrograms() const
{
    return (int) orderedFactoryPresets().size();
}

juce::String PresetSession::programName (int index) const
{
    const auto& list = orderedFactoryPresets();
    if (index < 0 || index >= (int) list.size())
        return {};

    const auto& entry = list[(size_t) index];
    // Program 0 shows its bare name, and every other program is shown as "category - name".
    return index == 0 ? entry.name : entry.category + " - " + entry.name;
}

void PresetSession::setProgram (int index)
{
    if (index < 0 || index >= numPrograms())
        return;

    // A newer request overwrites an older one that has not been taken yet, so only the latest
    // index gets applied.
    pendingProgram.store (index);

    if (onMessageThread())
        takePendingProgram();
    else
        triggerAsyncUpdate();
}

void PresetSession::handleAsyncUpdate()
{
    takePendingProgram();
}

void PresetSession::takePendingProgram()
{
    // `exchange(-1)` takes each request at most once. A request for the program already current
    // loads nothing, and it counts as asked by the host.
    const int program = pendingProgram.exchange (-1);
    if (program >= 0 && program != hostProgram.load())
        loadFactoryPreset (program, false, true);
}
} // namespace corvane
