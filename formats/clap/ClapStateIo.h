#pragma once

#include "formats/clap/abi/ClapCore.h"

#include <juce_core/juce_core.h>

namespace vamor::clap
{
// Writes all bytes, retrying partial writes; false when the stream fails or stalls.
bool writeWholeStream (const clap_ostream_t& stream, const void* data, size_t size);

// Reads until the end of the stream; false on a read error or beyond maxBytes.
bool readWholeStream (const clap_istream_t& stream, juce::MemoryBlock& destination, size_t maxBytes);
} // namespace vamor::clap
