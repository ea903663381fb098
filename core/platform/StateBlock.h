#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace corvane
{
// The plug-in state's binary form: "VC2!", the XML text's length (32-bit little
// endian), the XML on one line and a terminating zero.
void writeStateBlock (const juce::XmlElement& xml, juce::MemoryBlock& destination);

// The XML element of a state block, or nothing when the block is too short, has another
// magic, a zero or oversized length, or text that is not acceptable XML. Like the
// framework's reader it parses min(length, bytes after the header) and needs no
// terminator; both reads stay inside the block.
std::unique_ptr<juce::XmlElement> readStateBlock (const void* data, int size);
} // namespace corvane
