#pragma once

#include <cstddef>

namespace corvane
{
// True when the bytes are well-formed UTF-8: shortest forms only, no encoded
// surrogates, nothing above U+10FFFF, no sequence cut off at the end. The
// framework's own check accepts overlong forms and surrogates, which it then
// decodes and encodes differently, so such text would not save as it was read.
bool isStrictUtf8 (const char* bytes, size_t size) noexcept;

// The length of the well-formed sequence at the start of the bytes (1 to 4), or 0
// when they start with a byte that begins none (or size is 0).
size_t strictUtf8SequenceLength (const char* bytes, size_t size) noexcept;
} // namespace corvane
