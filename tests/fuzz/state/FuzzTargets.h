#pragma once

#include <cstddef>
#include <cstdint>

// The two fuzz targets; StateTarget.cpp and PresetTarget.cpp make each the
// entry point of its own program.
namespace vamorfuzz
{
void fuzzState (const uint8_t* data, size_t size);
void fuzzPreset (const uint8_t* data, size_t size);
} // namespace vamorfuzz
