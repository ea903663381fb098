/*
 * Tests the preset file writer and reader in `PresetFile`: the exact bytes written, number texts,
 * which value names are dropped, round trips, and the many kinds of text the reader refuses. The
 * fixture gives each test a fresh folder. `write` stores text as UTF-8 with "\n" line endings,
 * `readText` reads it back through `readPresetFile`, and `writtenText` writes a record with
 * `writePresetFile` and returns the file's text. Free tests cover `readFileAt` on Linux and
 * `parsePresetTags`.
 */
#include "core/presets/PresetFile.h"
#include "core/presets/UserPresetPath.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>

using namespace corvane;

namespace
{
// `folderHolder` only supplies a unique path; `SetUp` turns it into a directory and `TearDown`
// removes it with all its contents.
class PresetFileTest : public ::testing::Test
{
protected:
    juce::TemporaryFile folderHolder;
    juce::File dir;

    void SetUp() override
    {
        dir = folderHolder.getFile();
        ASSERT_TRUE (dir.createDirectory().wasOk());
    }

    void TearDown() override { dir.deleteRecursively(); }

    juce::File write (const juce::String& fileName, const juce::String& text)
    {
        auto f = dir.getChildFile (fileName);
        EXPECT_TRUE (f.replaceWithText (text, false, false, "\n"));
        return f;
    }

    std::optional<PresetRecord> readText (const juce::String& text)
    {
        // Every text is read from the same file name, which is why the reader table expects the
        // name "T" when no `presetName` is given.
        return readPresetFile (write ("T.vamor", text));
    }

    juce::String writtenText (const PresetRecord& record)
    {
        auto f = dir.getChildFile ("W.vamor");
        EXPECT_TRUE (writePresetFile (f, record));
        return f.loadFileAsString();
    }
};

// `NamedValueSet` keeps insertion order, and the byte-exact test expects the attributes in exactly
// this order. release is stored as the double nearest `0.3f`, to show how a float-derived value is
// written.
juce::NamedValueSet defaultSnapshot()
{
    juce::NamedValueSet v;
    const std::pair<const char*, double> values[] = {
        { "mode", 0 }, { "amount", 1.5 }, { "release", (double) 0.3f }, { "mix", 50 }, { "output", -4 },
        { "attack", 0 }, { "hfdet", 0 }, { "autogain", 1 }, { "extsc", 0 }, { "schpf", 0 }, { "link", 0 },
        { "stmode", 0 }, { "range", 3 }, { "smart", 1 }, { "colour", 1 }
    };
    for (const auto& [id, value] : values)
        v.set (id, value);
    return v;
}

PresetRecord snapshotRecord (const juce::String& name, const juce::String& category,
                             const juce::StringArray& tags, const char* utf8Description)
{
    // The fields are filled in order: name, then metadata (category, tags, description), then the
    // values.
    return { name, { category, tags, juce::String::fromUTF8 (utf8Description) }, defaultSnapshot() };
}
} // namespace

TEST_F (PresetFileTest, WriterOutputIsByteExact)
{
    // The name and description carry leading and trailing spaces, and the category is blank. The
    // expected text shows the name and description trimmed, and the blank category written as
    // "User".
    const auto record = snapshotRecord ("  Kick & \"Snare\" <1>  ", "   ", { "drums", "bus" }, " Line one\nzwei \xc3\xa9 ");

    // Lines end in CRLF, and attributes wrap with a 13-space indent. Value attributes come first
    // in insertion order, then the four `preset` metadata attributes. Markup characters become
    // entities, and a newline and non-ASCII characters become numeric references.
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "\r\n"
        "<VAMORPRESET mode=\"0.0\" amount=\"1.5\" release=\"0.300000011920929\" mix=\"50.0\"\r\n"
        "             output=\"-4.0\" attack=\"0.0\" hfdet=\"0.0\" autogain=\"1.0\" extsc=\"0.0\"\r\n"
        "             schpf=\"0.0\" link=\"0.0\" stmode=\"0.0\" range=\"3.0\" smart=\"1.0\" colour=\"1.0\"\r\n"
        "             presetName=\"Kick &amp; &quot;Snare&quot; &lt;1&gt;\" presetCategory=\"User\"\r\n"
        "             presetTags=\"drums, bus\" presetDescription=\"Line one&#10;zwei &#233;\"/>\r\n";

    auto f = dir.getChildFile ("Exact.vamor");
    ASSERT_TRUE (writePresetFile (f, record));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (f.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString().toStdString(), expected);
    // Only `Exact.vamor` remains, so any temporary file used while writing is gone afterwards.
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "no temporary file left behind";
}

TEST_F (PresetFileTest, NumberTexts)
{
    // Whole numbers keep a ".0". Float-derived values print enough digits to read back exactly,
    // and very small or large values use an exponent with a mantissa such as "1.0" or "2.5".
    const struct
    {
        double value;
        const char* text;
    } cases[] = {
        { 0.0, "0.0" }, { 3.0, "3.0" }, { -4.0, "-4.0" }, { 1.5, "1.5" },
        { (double) 0.3f, "0.300000011920929" }, { 0.000001, "1.0e-6" },
        { (double) 0.08f, "0.07999999821186066" }, { 2500000.0, "2.5e6" }, { -15.0, "-15.0" },
    };

    for (const auto& c : cases)
    {
        PresetRecord record;
        record.values.set ("amount", c.value);
        const auto text = writtenText (record);
        // The leading space keeps the match from landing inside a longer attribute name.
        EXPECT_TRUE (text.contains (juce::String (" amount=\"") + c.text + "\"")) << c.text << " in " << text;
    }
}

// The session names and a value named `presetName` are left out, as is a NaN value. An unknown
// name is kept and comes first, before the metadata.
TEST_F (PresetFileTest, SessionAndReservedNamesAreNotWrittenAsValues)
{
    PresetRecord record;
    record.name = "N";
    record.values.set ("bypass", 1.0);
    record.values.set ("delta", 1.0);
    record.values.set ("sclisten", 1.0);
    record.values.set ("presetName", 5.0);
    record.values.set ("future", 2.0);
    record.values.set ("amount", std::numeric_limits<double>::quiet_NaN());

    const auto text = writtenText (record);
    EXPECT_FALSE (text.contains ("bypass"));
    EXPECT_FALSE (text.contains ("delta"));
    EXPECT_FALSE (text.contains ("sclisten"));
    EXPECT_FALSE (text.contains ("amount"));
    EXPECT_TRUE (text.contains ("<VAMORPRESET future=\"2.0\" presetName=\"N\""));
}

TEST_F (PresetFileTest, RoundTrip)
{
    auto record = snapshotRecord ("Grit & <Glue>", "Bass", { "low", "warm tone" }, "Two\nlines, \"quoted\", \xe2\x82\xac");
    record.values.set ("future", 0.000001);

    auto f = dir.getChildFile ("Grit.vamor");
    ASSERT_TRUE (writePresetFile (f, record));
    const auto read = readPresetFile (f);
    ASSERT_TRUE (read.has_value());

    EXPECT_EQ (read->name, record.name);
    EXPECT_EQ (read->meta.category, "Bass");
    EXPECT_EQ (read->meta.tags, record.meta.tags);
    EXPECT_EQ (read->meta.description, record.meta.description);
    ASSERT_EQ (read->values.size(), record.values.size());
    for (int i = 0; i < record.values.size(); ++i)
    {
        EXPECT_EQ (read->values.getName (i), record.values.getName (i));
        // The values must come back in the same order and within 1e-15 of what was written.
        EXPECT_NEAR ((double) read->values.getValueAt (i), (double) record.values.getValueAt (i), 1.0e-15);
    }

    // Writing what was read gives the same bytes.
    const auto first = f.loadFileAsString();
    // Rewriting what was read must give the same bytes, so nothing is lost or reordered by a read.
    ASSERT_TRUE (writePresetFile (f, *read));
    EXPECT_EQ (f.loadFileAsString(), first);
}

// The root name matches in any case. A value that is empty, not a number, or not finite (or
// overflows) is dropped while the rest still reads, and spaces around a number are accepted. A
// blank category reads as "User", and a name keeps its spaces while the category is trimmed. A
// wrong root, a broken element, plain text or an empty file gives no record.
TEST_F (PresetFileTest, ReaderToleranceTable)
{
    const struct
    {
        const char* text;
        bool reads;
        const char* name;
        const char* category;
        int numValues;
        double amount; // checked when numValues > 0
    } cases[] = {
        { "<vamorpreset presetName=\"a\" amount=\"2\"/>", true, "a", "User", 1, 2.0 },
        { "<VAMORPRESET presetName=\"a\" amount=\"abc\"/>", true, "a", "User", 0, 0 },
        { "<VAMORPRESET presetName=\"a\" amount=\"\"/>", true, "a", "User", 0, 0 },
        { "<VAMORPRESET presetName=\"a\" amount=\"1e1\"/>", true, "a", "User", 1, 10.0 },
        { "<VAMORPRESET presetName=\"a\" amount=\" 2.5 \"/>", true, "a", "User", 1, 2.5 },
        { "<VAMORPRESET presetName=\"a\" amount=\"e-\"/>", true, "a", "User", 0, 0 },
        { "<VAMORPRESET presetName=\"a\" amount=\"1e999\"/>", true, "a", "User", 0, 0 },
        { "<VAMORPRESET presetName=\"a\" amount=\"-1e400\"/>", true, "a", "User", 0, 0 },
        { "<VAMORPRESET presetName=\"a\" amount=\"nan\"/>", true, "a", "User", 0, 0 },
        { "<VAMORPRESET presetName=\"a\" amount=\"inf\"/>", true, "a", "User", 0, 0 },
        { "<VAMORPRESET amount=\"3\"/>", true, "T", "User", 1, 3.0 },
        { "<VAMORPRESET presetName=\"\" presetCategory=\"  \"/>", true, "", "User", 0, 0 },
        { "<VAMORPRESET presetName=\" spaced \" presetCategory=\" Drums \"/>", true, " spaced ", "Drums", 0, 0 },
        { "<OTHERPRESET presetName=\"a\"/>", false, "", "", 0, 0 },
        { "<VAMORPRESET presetName=\"a\"><PARAM></VAMORPRESET>", false, "", "", 0, 0 },
        { "plain text", false, "", "", 0, 0 },
        { "", false, "", "", 0, 0 },
    };

    for (const auto& c : cases)
    {
        const auto r = readText (c.text);
        ASSERT_EQ (r.has_value(), c.reads) << c.text;
        if (! r)
            continue;
        EXPECT_EQ (r->name, c.name) << c.text;
        EXPECT_EQ (r->meta.category, c.category) << c.text;
        ASSERT_EQ (r->values.size(), c.numValues) << c.text;
        if (c.numValues > 0)
        {
            EXPECT_EQ ((double) r->values["amount"], c.amount) << c.text;
        }
    }

    // A missing file, a default `File` and a folder all read as no record.
    EXPECT_FALSE (readPresetFile (dir.getChildFile ("missing.vamor")));
    EXPECT_FALSE (readPresetFile (juce::File()));
    auto folder = dir.getChildFile ("Folder.vamor");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    EXPECT_FALSE (readPresetFile (folder));
}

// Any document type declaration is refused, whether it declares entities, names an outside file or
// nests expansions. The content of `secret.txt` therefore never reaches a preset.
TEST_F (PresetFileTest, DocumentTypesAreRefusedSoNothingElseIsRead)
{
    write ("secret.txt", "LEAKED");

    const char* documents[] = {
        "<?xml version=\"1.0\"?>\n<!DOCTYPE VAMORPRESET [<!ENTITY x SYSTEM \"secret.txt\">]>\n"
        "<VAMORPRESET presetName=\"&x;\" amount=\"2\"/>",
        "<!DOCTYPE VAMORPRESET SYSTEM \"secret.txt\"><VAMORPRESET presetName=\"a\"/>",
        "<!doctype VAMORPRESET [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><VAMORPRESET presetName=\"&b;\"/>",
    };

    for (const auto* text : documents)
        EXPECT_FALSE (readText (text).has_value()) << text;
}

TEST_F (PresetFileTest, OversizedFilesAreRefused)
{
    const juce::String head = "<VAMORPRESET presetName=\"big\" presetDescription=\"";
    const juce::String tail = "\"/>";
    // The padding makes the whole text exactly `total` characters long. The text is ASCII, so that
    // is also its byte count.
    const auto padding = [&] (juce::int64 total) { return juce::String::repeatedString ("x", (int) (total - head.length() - tail.length())); };

    EXPECT_TRUE (readText (head + padding (maxPresetFileBytes) + tail).has_value());
    EXPECT_FALSE (readText (head + padding (maxPresetFileBytes + 1) + tail).has_value());
}

#if JUCE_LINUX
// A file longer than the size it showed when opened (one that grows meanwhile; the
// kernel's own files all show 0) is still read whole, and still refused past the limit.
TEST (ReadFileAt, AFileLongerThanItsStatedSizeIsReadWholeUpToTheLimit)
{
    const std::string path = "/proc/self/environ";
    std::ifstream in (path, std::ios::binary);
    const std::string whole ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    ASSERT_GT (whole.size(), 1u);

    // The limit is inclusive: a limit equal to the file's length reads it whole, and one byte less
    // refuses it.
    EXPECT_EQ (readFileAt (path, (size_t) maxPresetFileBytes), whole);
    EXPECT_EQ (readFileAt (path, whole.size()), whole);
    EXPECT_FALSE (readFileAt (path, whole.size() - 1).has_value());
}
#endif

// None of these is created or repaired: a default `File`, missing parent folders, the folder
// itself, or a path below a regular file all fail, and the blocking file keeps its content.
TEST_F (PresetFileTest, WritingToAnUnusablePlaceFails)
{
    PresetRecord record;
    EXPECT_FALSE (writePresetFile (juce::File(), record));
    EXPECT_FALSE (writePresetFile (dir.getChildFile ("no/such/folder/x.vamor"), record));
    EXPECT_FALSE (writePresetFile (dir, record));

    // A regular file where the folder should be.
    auto blocker = write ("blocker", "x");
    EXPECT_FALSE (writePresetFile (blocker.getChildFile ("x.vamor"), record));
    EXPECT_EQ (blocker.loadFileAsString(), "x");
}

// Tags split at commas and semicolons and lose leading "#" characters. They are lower-cased, and
// empty or repeated tags are dropped, keeping the first occurrence's order. Quotes get no special
// treatment.
TEST (PresetTags, ParsedLowerCasedWithoutRepeats)
{
    EXPECT_EQ (parsePresetTags ("Drums; #Bus, drums ,, ##LOUD"), juce::StringArray ({ "drums", "bus", "loud" }));
    EXPECT_EQ (parsePresetTags (""), juce::StringArray());
    EXPECT_EQ (parsePresetTags ("# , ;"), juce::StringArray());
    EXPECT_EQ (parsePresetTags ("\"a,b\", c"), juce::StringArray ({ "\"a,b\"", "c" }));
}

// The limit lies between 1000 and 1100 attributes: 1000 value attributes still read in full.
TEST_F (PresetFileTest, DocumentsWithThousandsOfAttributesAreRefused)
{
    juce::String text ("<VAMORPRESET presetName=\"many\"");
    for (int i = 0; i < 1100; ++i)
        text << " a" << i << "=\"1\"";
    EXPECT_FALSE (readText (text + "/>").has_value());

    juce::String fewer ("<VAMORPRESET presetName=\"fewer\"");
    for (int i = 0; i < 1000; ++i)
        fewer << " a" << i << "=\"1\"";
    const auto r = readText (fewer + "/>");
    ASSERT_TRUE (r.has_value());
    EXPECT_EQ (r->values.size(), 1000);
}

TEST_F (PresetFileTest, DeeplyNestedDocumentsDoNotCrashTheReader)
{
    // Each level adds seven characters, so an eighth of the byte limit keeps the text under the
    // size limit. The refusal then comes from the nesting alone.
    const int depth = (int) (maxPresetFileBytes / 8);
    const auto text = "<VAMORPRESET presetName=\"deep\">" + juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth) + "</VAMORPRESET>";
    ASSERT_LE (text.length(), maxPresetFileBytes);
    EXPECT_FALSE (readText (text).has_value());

    // A comment and a few foreign children are still fine.
    const auto r = readText ("<?xml version=\"1.0\"?>\n<!-- hand edited -->\n"
                             "<VAMORPRESET amount=\"2\"><NOTE><B/></NOTE><NOTE/></VAMORPRESET>");
    ASSERT_TRUE (r.has_value());
    EXPECT_EQ ((double) r->values["amount"], 2.0);
}

// A full disk or an interrupted copy leaves a file cut short: the framework's
// parser would read it as a preset with fewer values.
TEST_F (PresetFileTest, AFileCutShortIsRefused)
{
    // Every proper prefix of a complete document must be refused, while trailing whitespace after
    // it is accepted.
    const juce::String whole (R"(<VAMORPRESET presetName="Kick" category="Drums" amount="2" mix="50"/>)");
    ASSERT_TRUE (readText (whole).has_value());
    ASSERT_TRUE (readText (whole + "\n \n").has_value());

    for (int length = 1; length < whole.length(); ++length)
        EXPECT_FALSE (readText (whole.substring (0, length)).has_value()) << whole.substring (0, length);
}

// The framework's parser would never return from these.
TEST_F (PresetFileTest, ProcessingInstructionsAfterTheDeclarationAreRefused)
{
    // A processing instruction inside the element is refused, even one that looks like a
    // declaration. A declaration after leading whitespace at the start is still accepted.
    EXPECT_FALSE (readText (R"(<VAMORPRESET amount="2"><?x?>text</VAMORPRESET>)").has_value());
    EXPECT_FALSE (readText (R"(<VAMORPRESET amount="2"><?xml version="1.0"?> </VAMORPRESET>)").has_value());
    EXPECT_TRUE (readText ("\n <?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VAMORPRESET amount=\"2\"/>").has_value());
}

TEST_F (PresetFileTest, AnAttributeGivenTwiceIsRefused)
{
    EXPECT_FALSE (readText (R"(<VAMORPRESET presetName="a" amount="2" amount="9"/>)").has_value());
    EXPECT_TRUE (readText (R"(<VAMORPRESET presetName="a" amount="2" mix="9"/>)").has_value());
}

TEST_F (PresetFileTest, TextThatIsNotStrictUtf8IsRefusedAndUtf16IsRead)
{
    // Writes the bytes exactly as given, with no text conversion, and reads them back.
    const auto raw = [&] (const char* name, const void* data, size_t size)
    {
        auto file = dir.getChildFile (name);
        file.replaceWithData (data, size);
        return readPresetFile (file);
    };

    const char truncatedSequence[] = "<VAMORPRESET presetName=\"a\" amount=\"2\"/>\xf0\xff";
    EXPECT_FALSE (raw ("end.vamor", truncatedSequence, sizeof (truncatedSequence) - 1).has_value());
    const char badContinuation[] = "<VAMORPRESET presetName=\"\xc3\x28\"/>";
    EXPECT_FALSE (raw ("inside.vamor", badContinuation, sizeof (badContinuation) - 1).has_value());
    const char overlong[] = "<VAMORPRESET presetName=\"a\xc0\xad" "b\" amount=\"2\"/>";
    EXPECT_FALSE (raw ("overlong.vamor", overlong, sizeof (overlong) - 1).has_value());
    const char surrogate[] = "<VAMORPRESET presetName=\"a\xed\xa0\x80\" amount=\"2\"/>";
    EXPECT_FALSE (raw ("surrogate.vamor", surrogate, sizeof (surrogate) - 1).has_value());

    // The bytes FF FE followed by little-endian 16-bit units, as `writeShort` writes them, form
    // UTF-16LE text, which the reader accepts.
    juce::MemoryOutputStream utf16;
    utf16.writeByte ((char) 0xff);
    utf16.writeByte ((char) 0xfe);
    for (auto c : juce::String ("<VAMORPRESET presetName=\"wide\" amount=\"4\"/>"))
        utf16.writeShort ((short) c);
    const auto wide = raw ("wide.vamor", utf16.getData(), utf16.getDataSize());
    ASSERT_TRUE (wide.has_value());
    EXPECT_EQ (wide->name, "wide");
}
