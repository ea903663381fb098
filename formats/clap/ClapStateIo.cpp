/*
 * Pushes a whole byte range through a CLAP output stream and reads a CLAP input stream to its end
 * into a MemoryBlock. Both loop, because a single call may move fewer bytes than asked.
 */
#include "formats/clap/ClapStateIo.h"

namespace vamor::clap
{
bool writeWholeStream (const clap_ostream_t& stream, const void* data, size_t size)
{
    auto* bytes = static_cast<const char*> (data);
    while (size > 0)
    {
        const int64_t written = stream.write (&stream, bytes, (uint64_t) size);
        // A write of zero counts as a stall and fails, so the loop cannot spin forever. A count
        // above the remainder would underflow size.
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
} // namespace vamor::clap
