#include "core/platform/StateBlock.h"
#include "core/xml/UntrustedXml.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace corvane
{
namespace
{
constexpr uint32_t magic = 0x21324356; // "VC2!"

// A state is a few kilobytes; anything near this is not ours.
constexpr uint32_t maxXmlBytes = 1u << 20;

// A state holds about twenty parameters and at most one controller per parameter;
// these leave room for later versions and stay far from the parser's limits.
constexpr XmlLimits stateLimits { 512, 256 };
} // namespace

void writeStateBlock (const juce::XmlElement& xml, juce::MemoryBlock& destination)
{
    juce::AudioProcessor::copyXmlToBinary (xml, destination);
}

std::unique_ptr<juce::XmlElement> readStateBlock (const void* data, int size)
{
    if (data == nullptr || size < 9)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != magic)
        return {};

    const uint32_t length = juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length == 0 || length > maxXmlBytes)
        return {};

    const auto text = untrustedText (bytes + 8, juce::jmin (size - 8, (int) length));
    if (! text.has_value())
        return {};
    return parseUntrustedXml (*text, stateLimits);
}
} // namespace corvane
