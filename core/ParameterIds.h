/*
 * Holds the host parameters' string IDs as named constants, an array of them in host order, and a
 * test for the three session parameters. The test compares by content with strcmp, so any equal
 * string matches, not only these pointers.
 */
#pragma once

// The plug-in's parameter IDs, in host order (the index is the parameter index).
namespace corvane::ids
{
inline constexpr const char* mode = "mode";
inline constexpr const char* amount = "amount";
inline constexpr const char* release = "release";
inline constexpr const char* mix = "mix";
inline constexpr const char* output = "output";
inline constexpr const char* attack = "attack";
inline constexpr const char* hfdet = "hfdet";
inline constexpr const char* autogain = "autogain";
inline constexpr const char* extsc = "extsc";
inline constexpr const char* schpf = "schpf";
inline constexpr const char* link = "link";
inline constexpr const char* stmode = "stmode";
inline constexpr const char* range = "range";
inline constexpr const char* smart = "smart";
inline constexpr const char* colour = "colour";
inline constexpr const char* bypass = "bypass";
inline constexpr const char* delta = "delta";
inline constexpr const char* sclisten = "sclisten";

// Must equal the number of IDs listed in all: more initializers fail to compile, and fewer would
// leave null entries at the end.
inline constexpr int numParameters = 18;

inline constexpr const char* all[numParameters] = {
    mode, amount, release, mix, output, attack, hfdet, autogain, extsc,
    schpf, link, stmode, range, smart, colour, bypass, delta, sclisten
};

// Session parameters: presets, A/B slots and preset undo steps never touch them.
inline bool isSessionParameter (const char* id) noexcept;
} // namespace corvane::ids

#include <cstring>

// True only for bypass, delta and sclisten, false for every other ID; id must not be null, since
// strcmp reads it.
inline bool corvane::ids::isSessionParameter (const char* id) noexcept
{
    return std::strcmp (id, bypass) == 0 || std::strcmp (id, delta) == 0 || std::strcmp (id, sclisten) == 0;
}
