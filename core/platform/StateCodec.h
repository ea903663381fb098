#pragma once

#include "core/platform/MidiLearnMap.h"
#include "core/platform/PresetSession.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace corvane
{
// The plug-in state as the host stores it, and the only place that knows its form.
//
// The block: "VC2!", the XML text's length (32-bit little endian), the XML on one
// line and a terminating zero. The XML's root element is `rootTag` with the preset
// identity and the editor scale as attributes, one "PARAM" element per parameter,
// the "PARAM" elements of a newer version kept from the last restore, and "MIDI".
//
// The codec keeps none of the state itself: the values are the parameters', the
// identity is the preset session's, the bindings the learn map's and the scale the
// Platform's. Save and restore run on any thread.
class StateCodec
{
public:
    // The state's root tag, which is also the parameter tree's type.
    static constexpr const char* rootTag = "VAMOR";

    StateCodec (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& parameters,
                PresetSession& session, MidiLearnMap& learnMap, std::atomic<float>& uiScale, HostDisplay& hostDisplay);

    void saveState (juce::MemoryBlock& destination);
    // Invalid data changes nothing but cancels a waiting host program change.
    void restoreState (const void* data, int size);

    static void writeBlock (const juce::XmlElement& xml, juce::MemoryBlock& destination);

    // The XML element of a block, or nothing when the block is too short, has another
    // magic, a zero or oversized length, or text that is not acceptable XML. Like the
    // framework's reader it parses min(length, bytes after the header) and needs no
    // terminator; both reads stay inside the block.
    static std::unique_ptr<juce::XmlElement> readBlock (const void* data, int size);

    // The strict form, for a host that hands over a whole stream: the stated length
    // fits inside the block and the XML is a state (its root tag is `rootTag`, in any
    // letter case). What passes here is what restoreState applies.
    static bool isCompleteBlock (const void* data, size_t size);

private:
    juce::AudioProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;
    PresetSession& session;
    MidiLearnMap& learnMap;
    std::atomic<float>& uiScale;
    HostDisplay& hostDisplay;
    const juce::Identifier stateType;

    // Guards restoredState: the last restored parameter entries, kept so that host
    // text and a newer version's parameters go back as they came.
    juce::CriticalSection restoredLock;
    juce::ValueTree restoredState;

    JUCE_DECLARE_NON_COPYABLE (StateCodec)
};
} // namespace corvane
