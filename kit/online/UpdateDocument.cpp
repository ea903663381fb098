#include "kit/online/UpdateDocument.h"
#include "kit/online/Log.h"
#include "kit/online/Product.h"

#include <limits>

namespace kest::online
{
namespace
{
// The framework's number reader keeps integer digits in a 64-bit and exponent
// digits in a 32-bit accumulator without overflow checks.
constexpr int maxIntegerDigits = 18;
constexpr int maxExponentDigits = 5;

bool isExponentSign (juce::juce_wchar previous)
{
    return previous == 'e' || previous == 'E';
}

// Walks the text the way the framework's JSON reader tokenises it (strings in
// double or single quotes, backslash escapes) and checks what that reader does
// not: nesting depth and number lengths. Text the reader would refuse anyway may
// pass or fail here; text it would accept passes only if it is safe to read.
bool safeToParse (const juce::String& text)
{
    int depth = 0;
    int digitRun = 0;
    int digitLimit = maxIntegerDigits;
    juce::juce_wchar previous = 0, beforePrevious = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c == '"' || c == '\'')
        {
            for (;;)
            {
                auto s = p.getAndAdvance();
                if (s == 0)
                    return true; // unterminated: the reader refuses it
                if (s == c)
                    break;
                if (s == '\\' && p.getAndAdvance() == 0)
                    return true;
            }
            digitRun = 0;
        }
        else if (c == '{' || c == '[')
        {
            if (++depth > maxDocumentDepth)
                return false;
        }
        else if (c == '}' || c == ']')
        {
            if (--depth < 0)
                return true; // unbalanced: the reader stops here
        }
        else if (c == '-' && ! isExponentSign (previous))
        {
            // The framework's reader takes whatever follows a minus (after spaces)
            // as the number's first digit, even the text's end, and reads on.
            auto next = p;
            while (juce::CharacterFunctions::isWhitespace (*next))
                ++next;
            if (! juce::CharacterFunctions::isDigit (*next))
                return false;
            digitRun = 0;
        }
        else if (c >= '0' && c <= '9')
        {
            if (digitRun == 0)
            {
                const bool exponent = isExponentSign (previous)
                    || ((previous == '+' || previous == '-') && isExponentSign (beforePrevious));
                digitLimit = exponent ? maxExponentDigits : (previous == '.' ? std::numeric_limits<int>::max() : maxIntegerDigits);
            }
            if (++digitRun > digitLimit)
                return false;
        }
        else
        {
            digitRun = 0;
        }

        beforePrevious = previous;
        previous = c;
    }
    return true;
}

// Signed is not the same as fit to show: one line, at most maxLength characters.
juce::String shownText (const juce::var& value, int maxLength)
{
    const auto text = singleLine (value.toString());
    if (text.length() <= maxLength)
        return text;
    return text.substring (0, maxLength - 1).trimEnd() + juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
}

bool hexToBytes (const juce::String& hex, int size, juce::MemoryBlock& out)
{
    const auto digits = hex.length();
    if (digits == 0 || digits > size * 2 || ! hex.containsOnly ("0123456789abcdefABCDEF"))
        return false;

    // Left-padded with zeros to the key's size, as a number's leading zeros may be left out.
    out.setSize ((size_t) size, true);
    auto* bytes = static_cast<juce::uint8*> (out.getData());
    for (int i = 0; i < digits; ++i)
    {
        const auto value = juce::CharacterFunctions::getHexDigitValue (hex[digits - 1 - i]);
        bytes[size - 1 - i / 2] |= (juce::uint8) ((i % 2 == 0) ? value : value << 4);
    }
    return true;
}
} // namespace

juce::var parseDocumentText (const juce::String& text)
{
    if (text.getNumBytesAsUTF8() > (size_t) maxDocumentBytes || ! safeToParse (text))
        return {};

    // A var holding an array also counts as an object: only a DynamicObject will do.
    juce::var result;
    if (juce::JSON::parse (text, result).failed() || result.getDynamicObject() == nullptr)
        return {};
    return result;
}

juce::var parseSignedDocument (const juce::String& text, const PublicKey& key)
{
    auto document = parseDocumentText (text);
    return verifySignature (document, key) ? document : juce::var();
}

bool verifySignature (const juce::var& document, const PublicKey& key)
{
    if (document.getDynamicObject() == nullptr || ! key.isValid())
        return false;

    juce::MemoryBlock signature;
    if (! hexToBytes (document["sig"].toString(), key.sizeInBytes(), signature))
        return false;

    const auto text = unsignedText (document).toStdString();
    return key.verify (text.data(), text.size(), signature);
}

juce::String unsignedText (const juce::var& document)
{
    auto* source = document.getDynamicObject();
    if (source == nullptr)
        return {};

    auto copy = juce::DynamicObject::Ptr (new juce::DynamicObject());
    for (const auto& property : source->getProperties())
        if (property.name.toString() != "sig")
            copy->setProperty (property.name, property.value);

    return juce::JSON::toString (juce::var (copy.get()), true, 15);
}

bool namesThisProduct (const juce::var& document)
{
    return document.getDynamicObject() != nullptr && document["product"].toString() == productName;
}

UpdateInfo readUpdateInfo (const juce::var& document)
{
    UpdateInfo info;
    if (document.getDynamicObject() == nullptr)
        return info;

    info.latest = singleLine (document["latest"].toString());
    info.released = shownText (document["released"], maxReleasedLength);
    info.critical = (bool) document["critical"];
    info.download = document["download"]["linux"].toString();

    if (const auto* notes = document["notes"].getArray())
        for (int i = 0; i < juce::jmin (notes->size(), maxNotes); ++i)
            info.notes.add (shownText (notes->getReference (i), maxNoteLength));
    return info;
}
} // namespace kest::online
