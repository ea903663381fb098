/*
 * Walks one character pointer through the address in a fixed order (scheme, host, optional port,
 * then the rest) and rejects it at the first character out of place. The second overload puts the
 * update information's download field through the same test.
 */
#include "kit/files/DownloadLink.h"

namespace kest
{
namespace
{
constexpr int maxLinkLength = 2048;
constexpr int maxPortDigits = 5;

bool isAsciiLetterOrDigit (juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isHostCharacter (juce::juce_wchar c)
{
    return isAsciiLetterOrDigit (c) || c == '.' || c == '-';
}

bool isUrlCharacter (juce::juce_wchar c)
{
    return isAsciiLetterOrDigit (c) || juce::String ("-._~/?#&=+:@,;!").containsChar (c);
}
} // namespace

bool isDownloadLink (const juce::String& address)
{
    const juce::String scheme ("https://");
    if (address.length() > maxLinkLength || ! address.startsWithIgnoreCase (scheme))
        return false;

    // Starts just past the scheme, whose letter case startsWithIgnoreCase has already let through.
    auto p = address.getCharPointer() + scheme.length();

    int hostLength = 0;
    for (; isHostCharacter (*p); ++p)
        ++hostLength;
    if (hostLength == 0)
        return false;

    if (*p == ':')
    {
        ++p;
        int digits = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
            ++digits;
        if (digits == 0 || digits > maxPortDigits)
            return false;
    }

    // Whatever follows the host must be a path, query or fragment, or nothing.
    if (! p.isEmpty() && *p != '/' && *p != '?' && *p != '#')
        return false;

    while (! p.isEmpty())
    {
        const auto c = p.getAndAdvance();
        if (c == '%')
        {
            // Both characters after each % must be hex digits, so "%zz" fails and so does "%4" at
            // the very end.
            for (int i = 0; i < 2; ++i, ++p)
                if (juce::CharacterFunctions::getHexDigitValue (*p) < 0) // also the end of the text
                    return false;
        }
        else if (! isUrlCharacter (c))
        {
            return false;
        }
    }
    return true;
}

bool isDownloadLink (const online::UpdateInfo& info)
{
    return isDownloadLink (info.download);
}
} // namespace kest
