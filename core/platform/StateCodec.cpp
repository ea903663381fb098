#include "core/platform/StateCodec.h"

#include "core/xml/NumberText.h"
#include "core/xml/UntrustedXml.h"

#include <cmath>

namespace corvane
{
namespace
{
constexpr uint32_t magic = 0x21324356; // "VC2!"
constexpr int headerSize = 8;

// A state is a few kilobytes; anything near this is not ours.
constexpr uint32_t maxXmlBytes = 1u << 20;

// A state holds about twenty parameters and at most one controller per parameter;
// these leave room for later versions and stay far from the parser's limits.
constexpr XmlLimits stateLimits { 512, 256 };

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
// The XML text's length from a block's header, or 0 when the header is not ours.
uint32_t statedLength (const void* data, size_t size)
{
    if (data == nullptr || size <= (size_t) headerSize)
        return 0;

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != magic)
        return 0;

    const uint32_t length = juce::ByteOrder::littleEndianInt (bytes + 4);
    return length <= maxXmlBytes ? length : 0;
}
} // namespace

StateCodec::StateCodec (juce::AudioProcessor& p, juce::AudioProcessorValueTreeState& tree, PresetSession& s,
                        MidiLearnMap& map, std::atomic<float>& scale, HostDisplay& display)
    : processor (p), parameters (tree), session (s), learnMap (map), uiScale (scale), hostDisplay (display), stateType (rootTag)
{
}

void StateCodec::writeBlock (const juce::XmlElement& xml, juce::MemoryBlock& destination)
{
    juce::AudioProcessor::copyXmlToBinary (xml, destination);
}

std::unique_ptr<juce::XmlElement> StateCodec::readBlock (const void* data, int size)
{
    if (size < 0)
        return {};

    const uint32_t length = statedLength (data, (size_t) size);
    if (length == 0)
        return {};

    const auto text = untrustedText (static_cast<const char*> (data) + headerSize, juce::jmin (size - headerSize, (int) length));
    if (! text.has_value())
        return {};
    return parseUntrustedXml (*text, stateLimits);
}

bool StateCodec::isCompleteBlock (const void* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return false;

    const uint32_t length = statedLength (data, size);
    if (length == 0 || (size_t) length > size - headerSize)
        return false;

    const auto xml = readBlock (data, (int) size);
    return xml != nullptr && xml->getTagName().equalsIgnoreCase (rootTag);
}

void StateCodec::saveState (juce::MemoryBlock& destination)
{
    juce::ValueTree restored;
    {
        const juce::ScopedLock sl (restoredLock);
        restored = restoredState;
    }
    const auto current = session.currentIdentity();

    juce::ValueTree tree (stateType);
    tree.setProperty (stateVersionProperty, 1, nullptr);
    tree.setProperty (presetNameProperty, current.presetName, nullptr);
    tree.setProperty (presetBankProperty, presetBankText (current.bank), nullptr);
    if (const float scale = uiScale.load(); scale > 0.0f)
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
        writeBlock (*xml, destination);
}

void StateCodec::restoreState (const void* data, int size)
{
    session.cancelPendingProgram();

    const auto xml = readBlock (data, size);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (rootTag))
        return;

    const auto read = juce::ValueTree::fromXml (*xml);
    if (! read.isValid())
        return;

    // Any letter case of the tag is accepted; the tree keeps the parameter tree's own type.
    juce::ValueTree tree (stateType);
    tree.copyPropertiesAndChildrenFrom (read, nullptr);

    boundNumberText (tree, uiSizeProperty);
    boundControllerNumbers (tree.getChildWithName (midiType));

    const PresetSession::Identity restored { tree.getProperty (presetNameProperty, "Init").toString(),
                                             presetBankFromText (tree.getProperty (presetBankProperty).toString()), 0 };

    if (const auto scale = static_cast<double> (tree.getProperty (uiSizeProperty, 0.0)); scale > 0.0)
        uiScale.store ((float) juce::jlimit (0.75, 2.0, scale));

    learnMap.restoreFromState (tree.getChildWithName (midiType));

    tree.removeChild (tree.getChildWithName (midiType), nullptr);
    for (const auto& property : { stateVersionProperty, presetNameProperty, presetBankProperty, uiSizeProperty })
        tree.removeProperty (property, nullptr);

    forEachRangedParameter (processor, [&] (juce::RangedAudioParameter& p) { cleanParameterEntries (tree, p); });

    // The parameter tree takes `tree` itself and writes into it; this copy is never changed.
    const auto cleaned = tree.createCopy();
    forEachRangedParameter (processor, [&] (juce::RangedAudioParameter& p) { addMissingEntries (tree, p); });

    session.restore (restored, [&]
    {
        {
            const juce::ScopedLock sl (restoredLock);
            restoredState = cleaned;
        }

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
    });

    // A VST3 host also learns it from the controller's state call that follows, on its own thread.
    hostDisplay.update (juce::AudioProcessor::ChangeDetails().withProgramChanged (true));
}
} // namespace corvane
