/*
 * Checks two text-to-number helpers. withBoundedExponent cuts an exponent too long to matter down
 * to 99999, keeping the sign, the mantissa and any text after the exponent. boundedIntValue reads
 * the leading integer of a text and clamps it to the int range instead of letting it wrap.
 */
#include "core/xml/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (NumberText, LongExponentsAreCutWithoutChangingWhatTheTextMeans)
{
    struct Case
    {
        const char* text;
        const char* bounded;
    };
    const Case cases[] = {
        { "1.30000001", "1.30000001" },
        { "1e5", "1e5" },
        { "1e-00000000000000000007", "1e-00000000000000000007" }, // leading zeros add nothing
        { "1e222222222222222.0", "1e99999.0" },
        { "-2.5E-123456789012", "-2.5E-99999" },
        { "abc", "abc" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (corvane::withBoundedExponent (c.text), c.bounded) << c.text;

    // 99999 is still far beyond a double's range, so the cut text reads as infinity, or as zero
    // for a negative exponent, just as the uncut text would.
    EXPECT_TRUE (std::isinf (corvane::withBoundedExponent ("1e222222222222222").getDoubleValue()));
    EXPECT_EQ (corvane::withBoundedExponent ("1e-222222222222222").getDoubleValue(), 0.0);
    EXPECT_EQ (corvane::withBoundedExponent ("1e-00000000000000000007").getDoubleValue(), 1e-7);
}

TEST (NumberText, IntegersSaturateInsteadOfWrapping)
{
    constexpr auto maxInt = std::numeric_limits<int>::max();
    constexpr auto minInt = std::numeric_limits<int>::min();
    struct Case
    {
        const char* text;
        int value;
    };
    // 4294967303 is 2^32 + 7, so a reader that wrapped at 32 bits would give 7 and -4294967303
    // would give -7; here each gives its int limit. "12abc" shows that only the leading digits are
    // read.
    const Case cases[] = {
        { "7", 7 }, { " 119", 119 }, { "-1", -1 }, { "12abc", 12 }, { "abc", 0 }, { "", 0 },
        { "2147483647", maxInt }, { "4294967303", maxInt }, { "99999999999999999999999", maxInt },
        { "-4294967303", minInt },
    };
    for (const auto& c : cases)
        EXPECT_EQ (corvane::boundedIntValue (c.text), c.value) << c.text;
}
