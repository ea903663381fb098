#pragma once

#include "core/ParameterIds.h"

#include <cstdint>

// CLAP parameter ids: the 32-bit FNV-1a hash of the parameter's string ID with
// the top bit cleared. They depend only on the string IDs, so they stay the same
// when parameters are added or reordered, and saved automation keeps its target.
namespace vamor::clap
{
constexpr uint32_t parameterIdFor (const char* id) noexcept
{
    uint32_t h = 2166136261u;
    for (; *id != 0; ++id)
        h = (h ^ (uint8_t) *id) * 16777619u;
    return h & 0x7fffffffu;
}

constexpr uint32_t parameterIdAt (int index) noexcept { return parameterIdFor (corvane::ids::all[index]); }

// The parameter index for a CLAP id, or -1.
constexpr int parameterIndexFor (uint32_t clapId) noexcept
{
    for (int i = 0; i < corvane::ids::numParameters; ++i)
        if (parameterIdAt (i) == clapId)
            return i;
    return -1;
}

constexpr bool parameterIdsAreUnique() noexcept
{
    for (int i = 0; i < corvane::ids::numParameters; ++i)
        for (int j = i + 1; j < corvane::ids::numParameters; ++j)
            if (parameterIdAt (i) == parameterIdAt (j))
                return false;
    return true;
}

static_assert (parameterIdsAreUnique(), "two parameter IDs hash to the same CLAP id");
} // namespace vamor::clap
