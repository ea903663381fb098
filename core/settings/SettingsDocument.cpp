#include "core/settings/SettingsDocument.h"
#include "core/xml/UntrustedXml.h"

#include <array>
#include <cstring>

namespace kest::settings
{
namespace
{
constexpr const char* rootTag = "PROPERTIES";
constexpr const char* valueTag = "VALUE";
constexpr const char* nameAttribute = "name";
constexpr const char* valueAttribute = "val";

constexpr const char* newLine = "\r\n";
constexpr int attributeLineWrap = 60;

// Where the file's text goes: into the file's bytes, or only counted, to tell
// whether a change's values would fit without writing them out.
struct FileBytes
{
    juce::MemoryOutputStream out;

    size_t position() const { return out.getDataSize(); }
    void plain (const char* text, size_t numBytes) { out.write (text, numBytes); } // no '&', no '<'
    void markup (const char* text) { out << text; }
    void reference (int character) { out << "&#" << character << ";"; }
};

struct ByteCount
{
    size_t bytes = 0;
    juce::int64 references = 0;
    int tags = 0;

    size_t position() const { return bytes; }
    void plain (const char*, size_t numBytes) { bytes += numBytes; }

    void markup (const char* text)
    {
        for (; *text != 0; ++text, ++bytes)
        {
            references += *text == '&' ? 1 : 0;
            tags += *text == '<' ? 1 : 0;
        }
    }

    void reference (int character)
    {
        ++references;
        bytes += 3; // "&#" and ";"
        for (; character > 0; character /= 10)
            ++bytes;
    }
};

// The bytes that are spelled otherwise (and the end of the text): markup, control
// characters, and the first byte of an encoded surrogate.
constexpr std::array<bool, 256> specialBytes = []
{
    std::array<bool, 256> t {};
    for (size_t b = 0; b < 0x20; ++b)
        t[b] = true;
    for (const auto b : { '&', '"', '<', '>', '\x7f' })
        t[(size_t) (unsigned char) b] = true;
    t[0xed] = true;
    return t;
}();

bool isSpecial (unsigned char byte)
{
    return specialBytes[byte];
}

// The framework's writer spells every character outside ASCII as a reference, which
// the reader counts against its bound: with names in Chinese or Japanese a few hundred
// favourites reached it. Those characters go in as they are here (the file is UTF-8,
// and every reader of it takes them); only markup and control characters are spelled
// as references, as the framework does, so a list's line breaks survive the reading.
template <typename Sink>
void writeEscaped (Sink& out, const juce::String& text)
{
    const char* p = text.toRawUTF8();
    const char* run = p;
    const auto writeRun = [&] { out.plain (run, (size_t) (p - run)); };

    while (*p != 0)
    {
        // Most bytes are plain: one look in a table each.
        while (! isSpecial ((unsigned char) *p))
            ++p;
        if (*p == 0)
            break;

        const auto byte = (unsigned char) *p;
        const char* named = byte == '&' ? "&amp;" : byte == '"' ? "&quot;" : byte == '<' ? "&lt;" : byte == '>' ? "&gt;" : nullptr;
        if (named != nullptr || byte < 0x20 || byte == 0x7f)
        {
            writeRun();
            if (named != nullptr)
                out.markup (named);
            else
                out.reference ((int) byte);
            run = ++p;
        }
        else if (byte == 0xed && (unsigned char) p[1] >= 0xa0)
        {
            // An encoded surrogate (only text read loosely from elsewhere has one) is
            // no character, and no reader would take it back: the replacement character.
            writeRun();
            out.plain ("\xef\xbf\xbd", 3);
            p += p[2] != 0 ? 3 : 2;
            run = p;
        }
        else
        {
            ++p; // the first byte of another character
        }
    }
    writeRun();
}

template <typename Sink>
void writeAttribute (Sink& out, const char* name, const juce::String& value)
{
    out.plain (name, std::strlen (name));
    out.plain ("=\"", 2);
    writeEscaped (out, value);
    out.plain ("\"", 1);
}

// Laid out as the framework writes a properties file, every value as an attribute
// (the framework stores a value that parses as XML as an element instead, but reads
// both forms back as the same text).
template <typename Sink>
void writeValues (Sink& out, const juce::StringPairArray& values)
{
    const auto line = [&] { out.plain (newLine, 2); };
    out.markup ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    line();
    line();
    out.markup ("<");
    out.plain (rootTag, std::strlen (rootTag));

    bool any = false;
    for (int i = 0; i < values.size(); ++i)
    {
        const auto& name = values.getAllKeys()[i];
        if (name.isEmpty())
            continue;

        if (! any)
            out.plain (">", 1);
        any = true;
        line();
        out.markup ("  <");
        out.plain (valueTag, std::strlen (valueTag));
        out.plain (" ", 1);
        const auto nameStart = out.position();
        writeAttribute (out, nameAttribute, name);
        // As the framework does: a long name puts the value on a line of its own.
        if (out.position() - nameStart + 1 > (size_t) attributeLineWrap)
        {
            line();
            out.plain ("        ", 2 + std::strlen (valueTag) + 1);
        }
        out.plain (" ", 1);
        writeAttribute (out, valueAttribute, values.getAllValues()[i]);
        out.plain ("/>", 2);
    }

    if (any)
    {
        line();
        out.markup ("</");
        out.plain (rootTag, std::strlen (rootTag));
        out.plain (">", 1);
    }
    else
    {
        out.plain ("/>", 2);
    }
    line();
}

// An entry is one tag, or three when its value is stored as an element.
constexpr int maxTags = 4 * maxEntries + 16;

juce::String boundsProblem (size_t numBytes, juce::int64 references, int tags)
{
    if (numBytes > maxFileBytes)
        return "larger than 1 MiB";
    if (references * (juce::int64) numBytes > maxReferencesTimesBytes)
        return "too many character references for its size";
    if (tags > maxTags)
        return "more than " + juce::String (maxEntries) + " entries";
    return {};
}

// Counted on the bytes, before the parser spends its time on them.
juce::String bytesProblem (const char* bytes, size_t numBytes)
{
    if (numBytes > maxFileBytes)
        return boundsProblem (numBytes, 0, 0);

    juce::int64 references = 0;
    int tags = 0;
    for (size_t i = 0; i < numBytes; ++i)
    {
        if (bytes[i] == '&')
            ++references;
        else if (bytes[i] == '<')
            ++tags;
    }
    return boundsProblem (numBytes, references, tags);
}

// Line breaks are ASCII: counted on the bytes, without decoding the text.
int countLines (const juce::String& text)
{
    int lines = 1;
    for (const char* p = text.toRawUTF8(); *p != 0; ++p)
        if (*p == '\n' || (*p == '\r' && p[1] != '\n'))
            ++lines;
    return lines;
}

juce::String valuesProblem (const juce::StringPairArray& values)
{
    if (values.size() > maxEntries)
        return "more than " + juce::String (maxEntries) + " entries";

    for (const auto& value : values.getAllValues())
        if (countLines (value) > maxLinesPerValue)
            return "a list of more than " + juce::String (maxLinesPerValue) + " entries";
    return {};
}

Document notRead (Document::Kind kind, const juce::String& problem)
{
    Document d;
    d.kind = kind;
    d.problem = problem;
    return d;
}
} // namespace

Document readDocument (const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<const char*> (data);
    if (const auto problem = bytesProblem (bytes, numBytes); problem.isNotEmpty())
        return notRead (Document::Kind::refused, problem);

    const auto text = corvane::untrustedText (bytes, (int) numBytes);
    if (! text.has_value())
        return notRead (Document::Kind::damaged, "not UTF-8 text");

    const auto root = corvane::parseUntrustedXml (*text, corvane::XmlLimits { maxTags, 1024 });
    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (rootTag))
        return notRead (Document::Kind::damaged, "not a settings document");

    // As the framework reads it: a value stored as an element is that element's text
    // on one line, a later entry of the same name wins, an unnamed one is skipped.
    Document d;
    for (auto* e : root->getChildIterator())
    {
        if (! e->getTagName().equalsIgnoreCase (valueTag))
            continue;

        const auto name = e->getStringAttribute (nameAttribute);
        if (name.isEmpty())
            continue;

        const auto* element = e->getFirstChildElement();
        d.values.set (name, element != nullptr
                                ? element->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                : e->getStringAttribute (valueAttribute));
    }

    if (const auto problem = valuesProblem (d.values); problem.isNotEmpty())
        return notRead (Document::Kind::refused, problem);
    return d;
}

std::optional<juce::MemoryBlock> writeDocument (const juce::StringPairArray& values)
{
    if (! fitsInFile (values))
        return {};

    FileBytes file;
    writeValues (file, values);
    return file.out.getMemoryBlock();
}

bool fitsInFile (const juce::StringPairArray& values)
{
    if (valuesProblem (values).isNotEmpty())
        return false;

    ByteCount count;
    writeValues (count, values);
    return boundsProblem (count.bytes, count.references, count.tags).isEmpty();
}
} // namespace kest::settings
