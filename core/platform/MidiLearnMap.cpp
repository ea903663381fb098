/*
 * Binds controller numbers to parameter indices held in atomic slots, so the audio thread can
 * learn and capture without locks. captureMidi completes an armed learn on the first bindable
 * controller message and stores each bound controller's value with a flag. applyPendingValues
 * consumes those flags on the message thread and sets the parameters inside gestures. State stores
 * bindings by parameter ID, and restoring maps the IDs back to indices in the processor's
 * parameter list.
 */
#include "core/platform/MidiLearnMap.h"

#include "core/ApproximatelyEqual.h"

namespace
{
const juce::Identifier midiTag ("MIDI");
const juce::Identifier ccTag ("CC");
const juce::Identifier ccProperty ("cc");
const juce::Identifier paramProperty ("param");
} // namespace

MidiLearnMap::MidiLearnMap (juce::AudioProcessor& p) : processor (p)
{
    // -1 marks an unbound controller, so every slot starts empty with nothing pending.
    for (int cc = 0; cc < numControllers; ++cc)
    {
        slots[cc].store (-1);
        pendingValues[cc].store (0.0f);
        pendingFlags[cc].store (false);
    }
}

int MidiLearnMap::parameterIndexForId (const juce::String& id) const
{
    const auto& params = processor.getParameters();
    // This is a linear search; parameters without an ID never match, and -1 means not found.
    for (int i = 0; i < params.size(); ++i)
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i]))
            if (withId->paramID == id)
                return i;
    return -1;
}

juce::String MidiLearnMap::parameterIdAt (int index) const
{
    const auto& params = processor.getParameters();
    if (index < 0 || index >= params.size())
        return {};
    if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[index]))
        return withId->paramID;
    return {};
}

void MidiLearnMap::armLearn (const juce::String& id)
{
    const int index = parameterIndexForId (id);
    if (index < 0)
        return;
    // Arming again replaces the earlier target, so only one parameter waits to learn.
    learnTarget.store (index);
    sendChangeMessage();
}

void MidiLearnMap::cancelLearn()
{
    // A broadcast goes out only if something was actually armed.
    if (learnTarget.exchange (-1) >= 0)
        sendChangeMessage();
}

void MidiLearnMap::clearAll()
{
    for (auto& slot : slots)
        slot.store (-1);
    learnTarget.store (-1);
    sendChangeMessage();
}

void MidiLearnMap::forgetParameter (const juce::String& id)
{
    const int index = parameterIndexForId (id);
    if (index < 0)
        return;

    for (auto& slot : slots)
    {
        int32_t expected = index;
        // This clears the slot only if it still holds this index; it stops at the first match,
        // because binding unbinds the parameter first, so it holds one controller.
        if (slot.compare_exchange_strong (expected, -1))
        {
            sendChangeMessage();
            return;
        }
    }
}

int MidiLearnMap::ccForParameter (const juce::String& id) const
{
    const int index = parameterIndexForId (id);
    if (index < 0)
        return -1;
    for (int cc = 0; cc < numControllers; ++cc)
        if (slots[cc].load() == index)
            return cc;
    return -1;
}

std::vector<std::pair<int, juce::String>> MidiLearnMap::mappings() const
{
    std::vector<std::pair<int, juce::String>> result;
    const int numParams = processor.getParameters().size();
    for (int cc = 0; cc < numControllers; ++cc)
    {
        const int index = slots[cc].load();
        // An index past the current parameter list yields no entry.
        if (index >= 0 && index < numParams)
            result.emplace_back (cc, parameterIdAt (index));
    }
    return result;
}

void MidiLearnMap::unbindParameter (int parameterIndex) noexcept
{
    for (auto& slot : slots)
    {
        int32_t expected = parameterIndex;
        slot.compare_exchange_strong (expected, -1);
    }
}

void MidiLearnMap::captureMidi (const juce::MidiBuffer& midi) noexcept
{
    for (const auto event : midi)
    {
        // Only full Control Change messages pass, on any channel, since only the high nibble is
        // checked.
        if (event.numBytes < 3 || (event.data[0] & 0xf0) != 0xb0)
            continue;

        const int cc = event.data[1] & 0x7f;
        if (cc >= firstModeMessage)
            continue;

        if (learnTarget.load() >= 0)
        {
            // The cheap load skips the write when nothing is armed, and the exchange lets one
            // message consume the target.
            const int32_t target = learnTarget.exchange (-1);
            if (target >= 0)
            {
                // A controller bound elsewhere passes to the new parameter.
                unbindParameter (target);
                // This overwrites whatever parameter the controller drove before.
                slots[cc].store (target);
                mappingsChanged.store (true);
            }
        }

        if (slots[cc].load() >= 0)
        {
            // Values 0..127 become 0..1, so 64 gives about 0.504; only the latest value since the
            // last apply survives.
            pendingValues[cc].store ((float) (event.data[2] & 0x7f) / 127.0f);
            pendingFlags[cc].store (true);
        }
    }
}

int MidiLearnMap::applyPendingValues()
{
    const auto& params = processor.getParameters();
    int changed = 0;

    for (int cc = 0; cc < numControllers; ++cc)
    {
        // Clearing the flag before reading the value means a value stored meanwhile raises the
        // flag again for the next call.
        if (! pendingFlags[cc].exchange (false))
            continue;

        const int index = slots[cc].load();
        if (index < 0 || index >= params.size())
            continue;

        auto* param = params[index];
        const float v = pendingValues[cc].load();
        float target = v;

        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
        {
            const auto& range = ranged->getNormalisableRange();
            // The round trip through the real range snaps to a legal value, such as a step, so
            // moves within one step change nothing.
            target = range.convertTo0to1 (range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, v))));
        }

        // An unchanged parameter gets no gesture and is not counted.
        if (corvane::approximatelyEqual (param->getValue(), target))
            continue;

        param->beginChangeGesture();
        param->setValueNotifyingHost (target);
        param->endChangeGesture();
        ++changed;
    }

    // The audio thread never broadcasts; its learned bindings are announced here instead.
    if (mappingsChanged.exchange (false))
        sendChangeMessage();

    return changed;
}

juce::ValueTree MidiLearnMap::saveToState() const
{
    juce::ValueTree tree (midiTag);
    for (const auto& [cc, id] : mappings())
    {
        juce::ValueTree child (ccTag);
        child.setProperty (ccProperty, cc, nullptr);
        child.setProperty (paramProperty, id, nullptr);
        tree.appendChild (child, nullptr);
    }
    return tree;
}

void MidiLearnMap::restoreFromState (const juce::ValueTree& tree)
{
    // Entries with no cc, a mode-message controller or an unknown ID are skipped.
    for (auto& slot : slots)
        slot.store (-1);
    learnTarget.store (-1);

    for (const auto& child : tree)
    {
        const int cc = child.hasProperty (ccProperty) ? (int) child.getProperty (ccProperty) : -1;
        const int index = parameterIndexForId (child.getProperty (paramProperty).toString());
        if (cc < 0 || cc >= firstModeMessage || index < 0)
            continue;

        // A parameter listed twice keeps only its last controller.
        unbindParameter (index);
        slots[cc].store (index);
    }

    sendChangeMessage();
}
