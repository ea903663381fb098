/*
 * Compares dotted version strings numerically, part by part, and recognises plain versions made of
 * digits and dots only. compareVersions splits both strings on dots and reads each part with
 * partValue.
 */
#include "kit/online/Versions.h"

#include <limits>

namespace kest::online
{
namespace
{
constexpr int maxPlainVersionLength = 32;

juce::int64 partValue (const juce::String& part)
{
    constexpr juce::int64 high = std::numeric_limits<juce::int32>::max();
    constexpr juce::int64 low = std::numeric_limits<juce::int32>::min();

    // Leading whitespace and one sign are skipped, then digits are read up to the first non-digit,
    // so "7rc1" reads 7 and an empty part reads 0.
    auto p = part.getCharPointer().findEndOfWhitespace();
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = p.getAndAdvance() == '-';

    juce::int64 v = 0;
    while (p.isDigit())
    {
        // Capping at high + 1 keeps the 64-bit accumulator from overflowing on long digit runs,
        // and jlimit then clamps to 32 bits: "99999999999" reads 2147483647.
        v = juce::jmin (v * 10 + (p.getAndAdvance() - '0'), high + 1);
    }
    return juce::jlimit (low, high, negative ? -v : v);
}

juce::StringArray partsOf (const juce::String& version)
{
    juce::StringArray parts;
    parts.addTokens (version.trim(), ".", "");
    return parts;
}
} // namespace

int compareVersions (const juce::String& a, const juce::String& b)
{
    const auto pa = partsOf (a);
    const auto pb = partsOf (b);

    for (int i = 0; i < juce::jmax (pa.size(), pb.size()); ++i)
    {
        // A missing part counts as 0, so "1.2" equals "1.2.0" and "1.10" is newer than "1.9".
        const auto x = i < pa.size() ? partValue (pa[i]) : 0;
        const auto y = i < pb.size() ? partValue (pb[i]) : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool isPlainVersion (const juce::String& version)
{
    return version.isNotEmpty() && version.length() <= maxPlainVersionLength
        && version.containsOnly ("0123456789.");
}
} // namespace kest::online
