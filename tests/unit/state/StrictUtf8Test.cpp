// Text from outside must be well-formed UTF-8 before anything reads it.

#include "core/xml/StrictUtf8.h"
#include "core/xml/UntrustedXml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST (StrictUtf8, AcceptsWellFormedSequencesOnly)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        bool accepted;
    };
    // Accepted cases sit on the edges of each sequence length and around the surrogate range, and
    // refused cases sit just past those edges, so an off-by-one in any bound flips a case.
    const Case cases[] = {
        { "empty", "", true },
        { "ASCII", "VAMOR <PARAM/>", true },
        { "smallest two-byte form, U+0080", "\xc2\x80", true },
        { "largest two-byte form, U+07FF", "\xdf\xbf", true },
        { "smallest three-byte form, U+0800", "\xe0\xa0\x80", true },
        { "last before the surrogates, U+D7FF", "\xed\x9f\xbf", true },
        { "first after the surrogates, U+E000", "\xee\x80\x80", true },
        { "U+FFFF", "\xef\xbf\xbf", true },
        { "smallest four-byte form, U+10000", "\xf0\x90\x80\x80", true },
        { "largest code point, U+10FFFF", "\xf4\x8f\xbf\xbf", true },
        { "arrow and emoji in text", "A \xe2\x86\x92 B \xf0\x9f\x98\x80", true },

        { "overlong two-byte form of '-', C0 AD", "<P\xc0\xad" "AM/>", false },
        { "overlong two-byte form, C1 BF", "\xc1\xbf", false },
        { "overlong three-byte form, E0 9F BF", "\xe0\x9f\xbf", false },
        { "overlong four-byte form, F0 8F BF BF", "\xf0\x8f\xbf\xbf", false },
        { "overlong zero, C0 80", "\xc0\x80", false },
        { "high surrogate U+D800", "\xed\xa0\x80", false },
        { "low surrogate U+DFFF", "\xed\xbf\xbf", false },
        { "surrogate pair encoded as two sequences", "\xed\xa0\xbd\xed\xb8\x80", false },
        { "above U+10FFFF, F4 90 80 80", "\xf4\x90\x80\x80", false },
        { "lead byte F5", "\xf5\x80\x80\x80", false },
        { "lead byte FF", "\xff", false },
        { "lone continuation byte", "a\x80" "b", false },
        { "bad continuation", "\xc3\x28", false },
        { "third byte not a continuation", "\xe2\x86(", false },
        { "cut off at the end", "abc\xe2\x86", false },
        { "four-byte form cut off at the end", "\xf0\x9f\x98", false },
    };

    for (const auto& c : cases)
    {
        // Each case goes through both the bare check and untrustedText, so the XML reader's entry
        // point refuses exactly what isStrictUtf8 refuses.
        EXPECT_EQ (corvane::isStrictUtf8 (c.bytes.data(), c.bytes.size()), c.accepted) << c.what;
        EXPECT_EQ (corvane::untrustedText (c.bytes.data(), (int) c.bytes.size()).has_value(), c.accepted) << c.what;
    }
}

// The check looks at the given bytes only: a sequence cut off by the size is refused
// even when the bytes after it would complete it.
TEST (StrictUtf8, ReadsNothingBeyondTheGivenSize)
{
    const char arrow[] = "\xe2\x86\x92";
    EXPECT_TRUE (corvane::isStrictUtf8 (arrow, 3));
    // Sizes 2 and 1 cut the three-byte sequence even though the buffer holds the rest of it; size
    // 0 is empty text and so counts as well-formed.
    EXPECT_FALSE (corvane::isStrictUtf8 (arrow, 2));
    EXPECT_FALSE (corvane::isStrictUtf8 (arrow, 1));
    EXPECT_TRUE (corvane::isStrictUtf8 (arrow, 0));
}

TEST (StrictUtf8, Utf16TextWithALoneSurrogateIsRefused)
{
    // Builds UTF-16 text as writeShort lays it out, little-endian, behind a byte order mark, so
    // untrustedText has to recognise UTF-16 and convert it.
    const auto utf16 = [] (std::initializer_list<uint16_t> units)
    {
        juce::MemoryOutputStream out;
        out.writeShort ((short) 0xfeff); // little-endian byte order mark
        for (auto u : units)
            out.writeShort ((short) u);
        return out.getMemoryBlock();
    };

    // 0xd83d followed by 0xde00 is a proper surrogate pair, which must become one four-byte UTF-8
    // sequence between 'a' and 'b'.
    const auto pair = utf16 ({ 'a', 0xd83d, 0xde00, 'b' });
    const auto text = corvane::untrustedText (pair.getData(), (int) pair.getSize());
    ASSERT_TRUE (text.has_value());
    EXPECT_EQ (*text, juce::String (juce::CharPointer_UTF8 ("a\xf0\x9f\x98\x80" "b")));

    // Three refused cases: a high surrogate followed by a non-surrogate, a low surrogate with no
    // high one before it, and a high surrogate at the end.
    for (const auto& lone : { utf16 ({ 'a', 0xd83d, 'b' }), utf16 ({ 'a', 0xde00 }), utf16 ({ 0xdbff }) })
        EXPECT_FALSE (corvane::untrustedText (lone.getData(), (int) lone.getSize()).has_value());
}

TEST (StrictUtf8, AByteOrderMarkIsNoPartOfTheText)
{
    // Exactly sized buffers: the framework's own reader went one byte past a lone mark.
    const auto textOf = [] (std::vector<char> bytes) { return corvane::untrustedText (bytes.data(), (int) bytes.size()); };

    // A mark alone gives an empty string, not an empty optional, so the text is accepted.
    EXPECT_EQ (textOf ({ '\xef', '\xbb', '\xbf' }), juce::String());
    EXPECT_EQ (textOf ({ '\xef', '\xbb', '\xbf', '<', 'a', '/', '>' }), juce::String ("<a/>"));
    EXPECT_FALSE (textOf ({ '\xef', '\xbb', '\xbf', '\xc0', '\xae' }).has_value()) << "the text after the mark is checked";
    EXPECT_FALSE (textOf ({ '\xef', '\xbb' }).has_value()) << "half a mark is no UTF-8";
}
