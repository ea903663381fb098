#include "core/xml/UntrustedXml.h"

#include <algorithm>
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

// Every "&#" must start a complete reference to a Unicode character. The parser steps
// over the end of the text after an unfinished "&#x" and turns references beyond
// Unicode into bytes that are not UTF-8.
bool hasOnlyValidCharacterReferences (const juce::String& text)
{
    const auto s = text.toStdString();
    for (auto at = s.find ("&#"); at != std::string::npos; at = s.find ("&#", at + 2))
    {
        auto i = at + 2;
        const bool hex = i < s.size() && (s[i] == 'x' || s[i] == 'X');
        if (hex)
            ++i;

        const auto digitsStart = i;
        uint32_t code = 0;
        for (; i < s.size() && i - digitsStart < 10; ++i)
        {
            const int digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) s[i])
                                  : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
            if (digit < 0)
                break;
            code = code * (hex ? 16u : 10u) + (uint32_t) digit;
        }

        if (i == digitsStart || i >= s.size() || s[i] != ';' || code == 0 || code > 0x10ffff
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
} // namespace

std::optional<juce::String> untrustedText (const void* data, int size)
{
    const auto* bytes = static_cast<const char*> (data);
    if (bytes == nullptr || size <= 0)
        return juce::String();

    const auto* u8 = reinterpret_cast<const juce::uint8*> (bytes);
    if (size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (u8) || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (u8)))
        return juce::String::createStringFromData (bytes, size);

    const auto length = (int) (std::find (bytes, bytes + size, '\0') - bytes);
    if (! juce::CharPointer_UTF8::isValidString (bytes, length))
        return {};
    return juce::String::createStringFromData (bytes, length);
}

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text, const XmlLimits& limits)
{
    if (text.containsIgnoreCase ("<!DOCTYPE") || ! hasAtMostTags (text, limits.maxTags)
        || ! hasNoInnerProcessingInstruction (text) || ! hasOnlyValidCharacterReferences (text))
        return {};

    juce::XmlDocument document (text);
    auto root = document.getDocumentElement();
    if (root == nullptr || ! attributesWithin (*root, limits.maxAttributes))
        return {};

    return root;
}
} // namespace corvane
