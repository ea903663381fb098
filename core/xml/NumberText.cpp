/*
 * Number text from outside passes through these two before any framework reader sees it.
 * withBoundedExponent only rewrites text, and boundedIntValue reads the integer itself, so neither
 * one depends on the other.
 */
#include "core/xml/NumberText.h"

#include <limits>
#include <string>

namespace corvane
{
juce::String withBoundedExponent (const juce::String& text)
{
    constexpr size_t maxDigits = 5;

    // Digits, signs and "e" are single bytes in UTF-8.
    const auto s = text.toStdString();
    const auto e = s.find_first_of ("eE");
    if (e == std::string::npos)
        return text;

    auto start = e + 1;
    if (start < s.size() && (s[start] == '+' || s[start] == '-'))
        ++start;
    while (start < s.size() && s[start] == '0')
        ++start;

    auto end = start;
    while (end < s.size() && s[end] >= '0' && s[end] <= '9')
        ++end;

    if (end - start <= maxDigits)
        return text;
    // The sign and leading zeros stay in front of the new digits. For example, "1e0000123456" has
    // six counted digits, so it becomes "1e000099999".
    return juce::String::fromUTF8 ((s.substr (0, start) + "99999" + s.substr (end)).c_str());
}

int boundedIntValue (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';
    if (negative)
        ++p;

    juce::int64 v = 0;
    // The loop stops as soon as v passes INT_MAX, so v stays under ten times INT_MAX and fits in
    // 64 bits. "-3000000000" stops early and returns INT_MIN.
    while (p.isDigit() && v <= std::numeric_limits<int>::max())
        v = v * 10 + (p.getAndAdvance() - '0');

    if (v > std::numeric_limits<int>::max())
        return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    return (int) (negative ? -v : v);
}
} // namespace corvane
