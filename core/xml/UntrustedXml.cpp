#include "core/xml/UntrustedXml.h"
#include "core/xml/StrictUtf8.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace corvane
{
namespace
{
bool hasAtMostTags (const juce::String& text, int maxTags)
{
    int tags = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p == '<' && ++tags > maxTags)
            return false;
    return true;
}

// The parser loops for ever on a processing instruction followed by text inside an
// element; only the declaration in front of everything is allowed.
bool hasNoInnerProcessingInstruction (const juce::String& text)
{
    const int first = text.indexOf ("<?");
    if (first < 0)
        return true;
    if (text.substring (0, first).trim().isNotEmpty())
        return false;

    const int end = text.indexOf (first + 2, "?>");
    return end >= 0 && text.indexOf (end + 2, "<?") < 0;
}

// Every "&" must start one of the five predefined entities or a complete reference to
// a Unicode character. The parser re-reads an unknown entity's name as markup, steps
// over the end of the text after an unfinished "&#x" and turns references beyond
// Unicode into bytes that are not UTF-8.
bool hasOnlyKnownReferences (const juce::String& text)
{
    const auto s = text.toStdString();
    for (auto at = s.find ('&'); at != std::string::npos; at = s.find ('&', at + 1))
    {
        const auto rest = std::string_view (s).substr (at + 1);
        bool named = false;
        for (const char* name : { "amp;", "lt;", "gt;", "quot;", "apos;" })
            named = named || rest.substr (0, std::strlen (name)) == name;
        if (named)
            continue;

        if (rest.empty() || rest[0] != '#')
            return false;

        size_t i = 1;
        const bool hex = i < rest.size() && (rest[i] == 'x' || rest[i] == 'X');
        if (hex)
            ++i;

        const auto digitsStart = i;
        uint32_t code = 0;
        for (; i < rest.size() && i - digitsStart < 10; ++i)
        {
            const int digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) rest[i])
                                  : (rest[i] >= '0' && rest[i] <= '9' ? rest[i] - '0' : -1);
            if (digit < 0)
                break;
            code = code * (hex ? 16u : 10u) + (uint32_t) digit;
        }

        if (i == digitsStart || i >= rest.size() || rest[i] != ';' || code == 0 || code > 0x10ffff
            || (code >= 0xd800 && code <= 0xdfff))
            return false;
    }
    return true;
}

// At most maxAttributes per element and no name twice: the parser keeps both copies of a
// repeated attribute, and readers that take the first and writers that keep the last
// would disagree about what the document says. A value tree reads "base64:x" as x.
bool attributesWithin (const juce::XmlElement& element, int maxAttributes)
{
    const int count = element.getNumAttributes();
    if (count > maxAttributes)
        return false;

    std::vector<juce::String> names;
    names.reserve ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        const auto name = element.getAttributeName (i);
        names.push_back (name.startsWith ("base64:") ? name.substring (7) : name);
    }
    std::sort (names.begin(), names.end());
    if (std::adjacent_find (names.begin(), names.end()) != names.end())
        return false;

    for (auto* child : element.getChildIterator())
        if (! attributesWithin (*child, maxAttributes))
            return false;

    return true;
}
// The framework's own conversion turns every 16-bit unit into a character of its own,
// so a surrogate pair would become two encoded surrogates. Pairs are joined here; a
// lone surrogate makes the text unreadable. An odd last byte is ignored.
std::optional<juce::String> utf16Text (const juce::uint8* bytes, int size)
{
    const bool bigEndian = juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes);
    const auto unitAt = [&] (int i) -> uint32_t
    {
        const auto* p = bytes + 2 + 2 * i;
        return bigEndian ? (uint32_t) ((p[0] << 8) | p[1]) : (uint32_t) ((p[1] << 8) | p[0]);
    };

    const int units = size / 2 - 1;
    std::vector<juce::juce_wchar> chars;
    chars.reserve ((size_t) units + 1);

    for (int i = 0; i < units; ++i)
    {
        uint32_t c = unitAt (i);
        if (c == 0)
            break;

        if (c >= 0xdc00 && c <= 0xdfff)
            return {};
        if (c >= 0xd800 && c <= 0xdbff)
        {
            const uint32_t low = i + 1 < units ? unitAt (i + 1) : 0;
            if (low < 0xdc00 || low > 0xdfff)
                return {};
            c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
            ++i;
        }
        chars.push_back ((juce::juce_wchar) c);
    }

    chars.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (chars.data()));
}

// Every whole document ends with a '>' (of its root's end, or a comment or
// instruction after it). The parser takes a text cut off inside the root's first
// tag as a complete element holding the attributes read so far.
bool endsAsADocument (const juce::String& text)
{
    return text.trimEnd().endsWithChar ('>');
}
} // namespace

std::optional<juce::String> untrustedText (const void* data, int size)
{
    const auto* bytes = static_cast<const char*> (data);
    if (bytes == nullptr || size <= 0)
        return juce::String();

    const auto* u8 = reinterpret_cast<const juce::uint8*> (bytes);
    if (size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (u8) || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (u8)))
        return utf16Text (u8, size);

    auto length = (size_t) (std::find (bytes, bytes + size, '\0') - bytes);

    // A byte-order mark is no part of the text. (The framework's reader skips it
    // too, but reads one byte past the data when nothing follows it.)
    if (length >= 3 && std::memcmp (bytes, "\xef\xbb\xbf", 3) == 0)
    {
        bytes += 3;
        length -= 3;
    }

    if (! isStrictUtf8 (bytes, length))
        return {};
    return juce::String::fromUTF8 (bytes, (int) length);
}

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text, const XmlLimits& limits)
{
    if (! endsAsADocument (text) || text.containsIgnoreCase ("<!DOCTYPE") || ! hasAtMostTags (text, limits.maxTags)
        || ! hasNoInnerProcessingInstruction (text) || ! hasOnlyKnownReferences (text))
        return {};

    juce::XmlDocument document (text);
    auto root = document.getDocumentElement();
    if (root == nullptr || ! attributesWithin (*root, limits.maxAttributes))
        return {};

    return root;
}
} // namespace corvane
