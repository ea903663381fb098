#include "core/settings/SettingsDocument.h"
#include "core/xml/UntrustedXml.h"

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

// The framework's writer spells every character outside ASCII as a reference, which
// the reader counts against its bound: with names in Chinese or Japanese a few hundred
// favourites reached it. Those characters go in as they are here (the file is UTF-8,
// and every reader of it takes them); only markup and control characters are spelled
// as references, as the framework does, so a list's line breaks survive the reading.
void writeEscaped (juce::OutputStream& out, const juce::String& text)
{
    const char* p = text.toRawUTF8();
    const char* run = p;
    const auto writeRun = [&] { out.write (run, (size_t) (p - run)); };

    while (*p != 0)
    {
        const auto byte = (unsigned char) *p;
        const char* named = byte == '&' ? "&amp;" : byte == '"' ? "&quot;" : byte == '<' ? "&lt;" : byte == '>' ? "&gt;" : nullptr;
        if (named != nullptr || byte < 0x20 || byte == 0x7f)
        {
            writeRun();
            if (named != nullptr)
                out << named;
            else
                out << "&#" << (int) byte << ";";
            run = ++p;
        }
        else if (byte == 0xed && (unsigned char) p[1] >= 0xa0)
        {
            // An encoded surrogate (only text read loosely from elsewhere has one) is
            // no character, and no reader would take it back: the replacement character.
            writeRun();
            out << "\xef\xbf\xbd";
            p += p[2] != 0 ? 3 : 2;
            run = p;
        }
        else
        {
            ++p;
        }
    }
    writeRun();
}

void writeAttribute (juce::OutputStream& out, const char* name, const juce::String& value)
{
    out << name << "=\"";
    writeEscaped (out, value);
    out << "\"";
}

// An entry is one tag, or three when its value is stored as an element.
constexpr int maxTags = 4 * maxEntries + 16;

// Counted on the bytes, before the parser spends its time on them.
juce::String bytesProblem (const char* bytes, size_t numBytes)
{
    if (numBytes > maxFileBytes)
        return "larger than 1 MiB";

    juce::int64 references = 0;
    int tags = 0;
    for (size_t i = 0; i < numBytes; ++i)
    {
        if (bytes[i] == '&')
            ++references;
        else if (bytes[i] == '<')
            ++tags;
    }

    if (references * (juce::int64) numBytes > maxReferencesTimesBytes)
        return "too many character references for its size";
    if (tags > maxTags)
        return "more than " + juce::String (maxEntries) + " entries";
    return {};
}

int countLines (const juce::String& text)
{
    int lines = 1;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c == '\n' || (c == '\r' && *p != '\n'))
            ++lines;
    }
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
    if (valuesProblem (values).isNotEmpty())
        return {};

    // Laid out as the framework writes a properties file, every value as an attribute
    // (the framework stores a value that parses as XML as an element instead, but
    // reads both forms back as the same text).
    juce::MemoryOutputStream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" << newLine << newLine << "<" << rootTag;
    bool any = false;
    for (int i = 0; i < values.size(); ++i)
    {
        const auto& name = values.getAllKeys()[i];
        if (name.isEmpty())
            continue;

        out << (any ? "" : ">") << newLine << "  <" << valueTag << " ";
        any = true;
        const auto nameStart = out.getPosition();
        writeAttribute (out, nameAttribute, name);
        // As the framework does: a long name puts the value on a line of its own.
        if ((int) (out.getPosition() - nameStart) + 1 > attributeLineWrap)
            out << newLine << juce::String::repeatedString (" ", 2 + (int) std::strlen (valueTag) + 1);
        out << " ";
        writeAttribute (out, valueAttribute, values.getAllValues()[i]);
        out << "/>";
    }
    out << (any ? juce::String (newLine) + "</" + rootTag + ">" : juce::String ("/>")) << newLine;

    if (bytesProblem (static_cast<const char*> (out.getData()), out.getDataSize()).isNotEmpty())
        return {};
    return out.getMemoryBlock();
}

bool fitsInFile (const juce::StringPairArray& values)
{
    return writeDocument (values).has_value();
}
} // namespace kest::settings
