#include "formats/clap/ClapStateIo.h"

#include "core/platform/StateBlock.h"

namespace vamor::clap
{
bool writeWholeStream (const clap_ostream_t& stream, const void* data, size_t size)
{
    auto* bytes = static_cast<const char*> (data);
    while (size > 0)
    {
        const int64_t written = stream.write (&stream, bytes, (uint64_t) size);
        if (written <= 0 || (uint64_t) written > size)
            return false;
        bytes += written;
        size -= (size_t) written;
    }
    return true;
}

bool readWholeStream (const clap_istream_t& stream, juce::MemoryBlock& destination, size_t maxBytes)
{
    destination.reset();
    char chunk[4096];
    for (;;)
    {
        const int64_t n = stream.read (&stream, chunk, sizeof (chunk));
        if (n == 0)
            return true;
        if (n < 0 || (uint64_t) n > sizeof (chunk) || destination.getSize() + (size_t) n > maxBytes)
            return false;
        destination.append (chunk, (size_t) n);
    }
}

bool isCompleteStateBlock (const void* data, size_t size, const juce::String& rootTag)
{
    constexpr size_t headerSize = 8;
    if (data == nullptr || size <= headerSize || size > (size_t) std::numeric_limits<int>::max())
        return false;

    auto* bytes = static_cast<const uint8_t*> (data);
    if (std::memcmp (bytes, "VC2!", 4) != 0)
        return false;

    const uint32_t length = juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length == 0 || (length & 0x80000000u) != 0 || (size_t) length > size - headerSize)
        return false;

    // The state reader's own guarded parse: the text comes from a host project.
    const auto xml = corvane::readStateBlock (data, (int) size);
    return xml != nullptr && xml->getTagName().equalsIgnoreCase (rootTag);
}
} // namespace vamor::clap
