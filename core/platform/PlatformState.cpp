#include "core/platform/Platform.h"

#include "core/VamorProcessor.h"
#include "core/platform/StateBlock.h"
#include "core/presets/FactoryPresets.h"
#include "core/xml/NumberText.h"

#include <cmath>

namespace corvane
{
namespace
{
const juce::Identifier paramType ("PARAM");
const juce::Identifier midiType ("MIDI");
const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");
const juce::Identifier stateVersionProperty ("stateVersion");
const juce::Identifier presetNameProperty ("presetName");
const juce::Identifier presetBankProperty ("presetBank");
const juce::Identifier uiSizeProperty ("uiSize");

constexpr float tolerance = 1.0e-6f;

// Number text from the host is read by the framework's number readers; keep it in the
// form they read without overflowing.
void boundNumberText (juce::ValueTree& tree, const juce::Identifier& property)
{
    const auto& v = tree.getProperty (property);
    if (! v.isString())
        return;

    const auto text = v.toString();
    const auto bounded = withBoundedExponent (text);
    if (bounded != text)
        tree.setProperty (property, bounded, nullptr);
}

// The same for the controller numbers of the MIDI bindings, which are read as integers.
void boundControllerNumbers (juce::ValueTree midi)
{
    static const juce::Identifier ccProperty ("cc");
    for (auto child : midi)
        if (child.getProperty (ccProperty).isString())
            child.setProperty (ccProperty, boundedIntValue (child.getProperty (ccProperty).toString()), nullptr);
}

template <typename Fn>
void forEachRangedParameter (juce::AudioProcessor& processor, Fn&& fn)
{
    for (auto* parameter : processor.getParameters())
        if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            fn (*p);
}

float normalisedOf (juce::RangedAudioParameter& p, float plain)
{
    const auto& range = p.getNormalisableRange();
    return range.convertTo0to1 (range.snapToLegalValue (plain));
}

// The first child carrying the parameter's ID keeps it, with a finite value inside the
// range; later ones go, so the parameter tree (which takes the last) and we agree. An
// entry without a usable value goes too: the parameter then keeps its current value.
void cleanParameterEntries (juce::ValueTree& tree, juce::RangedAudioParameter& p)
{
    const auto& range = p.getNormalisableRange();
    bool kept = false;

    for (int i = 0; i < tree.getNumChildren();)
    {
        auto child = tree.getChild (i);
        if (child.getProperty (idProperty).toString() != p.paramID)
        {
            ++i;
            continue;
        }

        boundNumberText (child, valueProperty);
        const auto v = (float) static_cast<double> (child.getProperty (valueProperty));
        if (kept || ! child.hasProperty (valueProperty) || ! std::isfinite (v))
        {
            tree.removeChild (i, nullptr);
            continue;
        }

        kept = true;
        if (v < range.start)
            child.setProperty (valueProperty, (double) range.start, nullptr);
        else if (v > range.end)
            child.setProperty (valueProperty, (double) range.end, nullptr);
        ++i;
    }
}

// The parameter tree resets a parameter without an entry to its default; an entry
// holding the current value keeps it.
void addMissingEntries (juce::ValueTree& tree, juce::RangedAudioParameter& p)
{
    if (tree.getChildWithProperty (idProperty, p.paramID).isValid())
        return;

    juce::ValueTree child (paramType);
    child.setProperty (idProperty, p.paramID, nullptr);
    child.setProperty (valueProperty, (double) p.convertFrom0to1 (p.getValue()), nullptr);
    tree.appendChild (child, nullptr);
}
} // namespace

void Platform::saveState (juce::MemoryBlock& destination)
{
    juce::ValueTree restored;
    Identity current;
    {
        const juce::ScopedLock sl (lock);
        restored = restoredState;
        current = identity;
    }

    juce::ValueTree tree (stateType);
    tree.setProperty (stateVersionProperty, 1, nullptr);
    tree.setProperty (presetNameProperty, current.presetName, nullptr);
    tree.setProperty (presetBankProperty, presetBankText (current.bank), nullptr);
    if (const float scale = storedUiScale.load(); scale > 0.0f)
        tree.setProperty (uiSizeProperty, (double) scale, nullptr);

    juce::StringArray ids;
    forEachRangedParameter (processor, [&] (juce::RangedAudioParameter& p)
    {
        ids.add (p.paramID);
        const float n = p.getValue();
        const auto old = restored.isValid() ? restored.getChildWithProperty (idProperty, p.paramID).getProperty (valueProperty)
                                            : juce::var();

        juce::ValueTree child (paramType);
        child.setProperty (idProperty, p.paramID, nullptr);
        // A value read from the host goes back exactly as it came while it still
        // describes the parameter.
        if (! old.isVoid() && std::abs (normalisedOf (p, (float) static_cast<double> (old)) - n) <= tolerance)
            child.setProperty (valueProperty, old, nullptr);
        else
            child.setProperty (valueProperty, (double) p.convertFrom0to1 (n), nullptr);
        tree.appendChild (child, nullptr);
    });

    if (restored.isValid())
        for (const auto& child : restored)
            if (child.hasType (paramType) && ! ids.contains (child.getProperty (idProperty).toString()))
                tree.appendChild (child.createCopy(), nullptr);

    tree.appendChild (learnMap.saveToState(), nullptr);

    if (const auto xml = tree.createXml())
        writeStateBlock (*xml, destination);
}

void Platform::restoreState (const void* data, int size)
{
    cancelPendingUpdate();
    pendingProgram.store (-1);

    const auto xml = readStateBlock (data, size);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType.toString()))
        return;

    const auto read = juce::ValueTree::fromXml (*xml);
    if (! read.isValid())
        return;

    // Any letter case of the tag is accepted; the tree keeps the parameter tree's own type.
    juce::ValueTree tree (stateType);
    tree.copyPropertiesAndChildrenFrom (read, nullptr);

    boundNumberText (tree, uiSizeProperty);
    boundControllerNumbers (tree.getChildWithName (midiType));

    const auto name = tree.getProperty (presetNameProperty, "Init").toString();
    const auto bank = presetBankFromText (tree.getProperty (presetBankProperty).toString());

    if (const auto scale = static_cast<double> (tree.getProperty (uiSizeProperty, 0.0)); scale > 0.0)
        setUiScale ((float) juce::jlimit (0.75, 2.0, scale));

    learnMap.restoreFromState (tree.getChildWithName (midiType));

    tree.removeChild (tree.getChildWithName (midiType), nullptr);
    for (const auto& property : { stateVersionProperty, presetNameProperty, presetBankProperty, uiSizeProperty })
        tree.removeProperty (property, nullptr);

    forEachRangedParameter (processor, [&] (juce::RangedAudioParameter& p) { cleanParameterEntries (tree, p); });

    // The parameter tree takes `tree` itself and writes into it; this copy is never changed.
    const auto cleaned = tree.createCopy();
    {
        const juce::ScopedLock sl (lock);
        queue.clear();
        slots[0] = {};
        slots[1] = {};
        restoredState = cleaned;
    }

    forEachRangedParameter (processor, [&] (juce::RangedAudioParameter& p) { addMissingEntries (tree, p); });
    parameters.replaceState (tree);

    forEachRangedParameter (processor, [&] (juce::RangedAudioParameter& p)
    {
        const auto child = cleaned.getChildWithProperty (idProperty, p.paramID);
        if (! child.hasProperty (valueProperty))
            return;

        const float u = normalisedOf (p, (float) static_cast<double> (child.getProperty (valueProperty)));
        if (std::abs (u - p.getValue()) > tolerance)
            p.setValueNotifyingHost (u);
    });

    {
        const juce::ScopedLock sl (lock);
        identity = { name, bank, 0 };
    }
    hostProgram.store (bank == PresetBank::factory ? juce::jmax (0, factoryPresetIndex (name)) : 0);
    changeBroadcaster.sendChangeMessage();

    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm != nullptr && mm->isThisTheMessageThread())
    {
        parameters.copyState();
        undoManager.clearUndoHistory();
        closePendingSwitch();
    }

    updateHostProgramDisplay();
}
} // namespace corvane
