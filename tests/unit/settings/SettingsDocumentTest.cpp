/*
 * Tests the settings document reader and writer against `juce::PropertiesFile`, the framework's
 * own writer and reader of the same XML form. A value set is written by the framework and read by
 * `readDocument`, and `writeDocument` output is read by the framework, in both directions, with
 * equal values required. Byte-for-byte equality is required only for ASCII values, since the two
 * writers spell other characters differently. The last tests probe the bounds: documents over the
 * size, entry, list-length or reference limits are refused, malformed ones are damaged, and the
 * writer never produces a document the reader would refuse.
 */
#include "core/settings/SettingsDocument.h"
#include "core/settings/SharedSettings.h"
#include "tests/support/ChineseNames.h"

#include <gtest/gtest.h>

using kest::settings::Document;

namespace
{
// Each call returns the same path in the home folder, so tests that use it write over one
// another's file in turn.
juce::File scratchFile()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("settings-document");
    folder.createDirectory();
    return folder.getChildFile ("settings.xml");
}

// Values as the framework's properties file writes and reads them.
juce::StringPairArray frameworkRoundTrip (const juce::StringPairArray& values, juce::MemoryBlock& bytes)
{
    // Deleting first means the framework starts from no stored values rather than merging with an
    // earlier test's file.
    const auto file = scratchFile();
    file.deleteFile();
    {
        // The inner scope ends the writer's life, which saves the file before its bytes are loaded
        // and read back.
        juce::PropertiesFile written (file, kest::settings::options());
        for (int i = 0; i < values.size(); ++i)
            written.setValue (values.getAllKeys()[i], values.getAllValues()[i]);
    }
    file.loadFileAsData (bytes);
    juce::PropertiesFile read (file, kest::settings::options());
    return read.getAllProperties();
}

// withinAscii: only characters that both writers spell alike.
juce::StringPairArray sampleValues (bool withinAscii = false)
{
    // Passing false makes keys case-sensitive, so "tooltips" and "Tooltips" below are two separate
    // entries.
    juce::StringPairArray v (false);
    v.set ("favourites", "F:Room Nuke\nU:Kick & \"Snare\" <2>"
                             + (withinAscii ? juce::String() : juce::String::fromUTF8 ("\nU:\xd0\x9f\xd1\x80\xd0\xb5\xd1\x81\xd0\xb5\xd1\x82")));
    v.set ("tooltips", "0");
    v.set ("Tooltips", "1");
    v.set ("updateUrl", "http://127.0.0.1:9/updates/vamor.json");
    v.set ("empty", "");
    // Leading, trailing and inner whitespace, an empty value, quotes, ampersands and angle
    // brackets all test escaping and preservation.
    v.set ("lead", "  spaces and\ttabs  ");
    return v;
}

// Each entry is "U:" plus the index padded with 'x' to `nameLength`, so `listOf (4000, 22)` gives
// 24-character entries; indices with more digits than `nameLength` come out longer.
juce::String listOf (int entries, int nameLength)
{
    juce::StringArray lines;
    for (int i = 0; i < entries; ++i)
        lines.add ("U:" + juce::String (i).paddedLeft ('x', nameLength));
    return lines.joinIntoString ("\n");
}

// Lets the framework's element writer do the escaping, so each case is a well-formed document with
// one value.
std::string documentWith (const juce::String& name, const juce::String& value)
{
    juce::XmlElement doc ("PROPERTIES");
    auto* e = doc.createNewChildElement ("VALUE");
    e->setAttribute ("name", name);
    e->setAttribute ("val", value);
    return doc.toString().toStdString();
}

Document read (const std::string& bytes)
{
    return kest::settings::readDocument (bytes.data(), bytes.size());
}
} // namespace

TEST (SettingsDocument, ReadsWhatTheFrameworkWritesAndTheFrameworkReadsWhatItWrites)
{
    auto values = sampleValues();
    values.set ("layout", "<LAYOUT width=\"3\"><ROW/></LAYOUT>"); // the framework stores this as an element

    juce::MemoryBlock frameworkBytes;
    const auto frameworkRead = frameworkRoundTrip (values, frameworkBytes);
    // Without the element form in the bytes, the test would not cover the reader's handling of a
    // stored XML value.
    ASSERT_TRUE (frameworkBytes.toString().contains ("<LAYOUT")) << "the element form is part of the case";

    const auto ours = kest::settings::readDocument (frameworkBytes.getData(), frameworkBytes.getSize());
    ASSERT_EQ (ours.kind, Document::Kind::read) << ours.problem;
    EXPECT_EQ (ours.values, frameworkRead);

    // The second half goes the other way: our writer's output must give the framework the same
    // values it read from its own file.
    const auto written = kest::settings::writeDocument (ours.values);
    ASSERT_TRUE (written.has_value());
    const auto file = scratchFile();
    ASSERT_TRUE (file.replaceWithData (written->getData(), written->getSize()));
    juce::PropertiesFile back (file, kest::settings::options());
    EXPECT_EQ (back.getAllProperties(), frameworkRead);
}

TEST (SettingsDocument, WritesTheBytesTheFrameworkWrites)
{
    juce::MemoryBlock frameworkBytes;
    frameworkRoundTrip (sampleValues (true), frameworkBytes);

    const auto written = kest::settings::writeDocument (sampleValues (true));
    ASSERT_TRUE (written.has_value());
    // Compared as strings, this requires identical bytes, which holds only because `sampleValues
    // (true)` leaves out non-ASCII text.
    EXPECT_EQ (written->toString(), frameworkBytes.toString());
}

// The framework's writer spells each character outside ASCII as a reference, and the
// reader's bound counts references: with names in Chinese or Japanese a few hundred
// favourites were too many to write. Such characters go in as their UTF-8 bytes, and
// read back as they were, here and in the framework's reader (earlier versions).
TEST (SettingsDocument, CharactersOutsideAsciiGoInAsTheyAreAndReadBackEverywhere)
{
    const juce::String texts[] = {
        juce::String::fromUTF8 ("\xd0\x9f\xd1\x80\xd0\xb5\xd1\x81\xd0\xb5\xd1\x82"),             // Cyrillic
        juce::String::fromUTF8 ("\xe3\x83\x99\xe3\x83\xbc\xe3\x82\xb9 \xe6\xb8\xa9"),           // Japanese
        juce::String::fromUTF8 ("\xf0\x9f\x8e\xb8 Lead"),                                     // outside the first plane
        juce::String::fromUTF8 ("Cafe\xcc\x81 & \"Bar\" <1>"),                                  // a combining mark, markup
        juce::String::charToString (0x9f) + juce::String::charToString (0xfffd) + "\t",      // a C1 control, U+FFFD, a tab
    };

    for (const auto& text : texts)
    {
        juce::StringPairArray values (false);
        values.set ("favourites", "U:" + text + "\nF:Room Nuke");
        // The text is used as a key too, so non-ASCII characters are tested in attribute names as
        // well as values.
        values.set (text, "1");

        const auto written = kest::settings::writeDocument (values);
        ASSERT_TRUE (written.has_value()) << text;
        const auto bytes = juce::String::fromUTF8 (static_cast<const char*> (written->getData()), (int) written->getSize());
        // Walks the text by code point; each one at 0x80 or above must appear as itself and never
        // as a decimal character reference.
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            if (const auto c = p.getAndAdvance(); c >= 0x80)
            {
                EXPECT_TRUE (bytes.contains (juce::String::charToString (c)) && ! bytes.contains ("&#" + juce::String ((int) c)))
                    << "U+" << juce::String::toHexString ((int) c) << " as itself";
            }
        }

        const auto ours = kest::settings::readDocument (written->getData(), written->getSize());
        EXPECT_EQ (ours.kind, Document::Kind::read) << ours.problem;
        EXPECT_EQ (ours.values, values) << text;

        const auto file = scratchFile();
        ASSERT_TRUE (file.replaceWithData (written->getData(), written->getSize()));
        juce::PropertiesFile framework (file, kest::settings::options());
        EXPECT_EQ (framework.getAllProperties(), values) << text;
    }
}

TEST (SettingsDocument, TwoThousandFavouritesOfFortyChineseCharactersFitAndReadBack)
{
    juce::StringPairArray values (false);
    values.set ("favourites", vamor::test::chineseFavourites (2000, 40));

    const auto written = kest::settings::writeDocument (values);
    ASSERT_TRUE (written.has_value());
    const auto back = kest::settings::readDocument (written->getData(), written->getSize());
    EXPECT_EQ (back.kind, Document::Kind::read) << back.problem;
    EXPECT_EQ (back.values, values);
}

TEST (SettingsDocument, AFileIsRefusedPastItsBoundsAndDamagedWhenItIsNoSettingsFile)
{
    std::string manyEntries = "<PROPERTIES>";
    // The loop runs from 0 to `maxEntries` inclusive, one element past the limit.
    for (int i = 0; i <= kest::settings::maxEntries; ++i)
        manyEntries += "<VALUE name=\"k" + std::to_string (i) + "\" val=\"1\"/>";
    manyEntries += "</PROPERTIES>";

    const struct
    {
        const char* name;
        std::string bytes;
        Document::Kind kind;
        const char* problem;
    } cases[] = {
        { "200,000 favourites (over 2 MB)", documentWith ("favourites", listOf (200000, 4)), Document::Kind::refused, "larger than 1 MiB" },
        { "100,000 short favourites (800 kB)", documentWith ("favourites", juce::String::repeatedString ("U:a\n", 100000)), Document::Kind::refused,
          "too many character references for its size" },
        { "a list of 5,000 entries", documentWith ("favourites", listOf (5000, 4)), Document::Kind::refused,
          "a list of more than 4096 entries" },
        { "1,025 entries", manyEntries, Document::Kind::refused, "more than 1024 entries" },
        { "4,000 favourites of 24 characters", documentWith ("favourites", listOf (4000, 22)), Document::Kind::read, "" },
        { "cut off", "<PROPERTIES><VALUE name=\"tooltips\" val=\"0\"", Document::Kind::damaged, "not a settings document" },
        { "another document", "<OTHER><VALUE name=\"tooltips\" val=\"0\"/></OTHER>", Document::Kind::damaged, "not a settings document" },
        { "not UTF-8", "<PROPERTIES><VALUE name=\"a\" val=\"\xc0\xaf\"/></PROPERTIES>", Document::Kind::damaged, "not UTF-8 text" },
        { "empty", "", Document::Kind::damaged, "not a settings document" },
    };

    for (const auto& c : cases)
    {
        const auto d = read (c.bytes);
        EXPECT_EQ (d.kind, c.kind) << c.name << ": " << d.problem;
        EXPECT_EQ (d.problem, c.problem) << c.name;
        if (c.kind != Document::Kind::read)
        {
            // A refused or damaged document carries no values at all, not a partial read.
            EXPECT_EQ (d.values.size(), 0) << c.name;
        }
    }
}

TEST (SettingsDocument, NothingIsWrittenThatCouldNotBeReadBack)
{
    juce::StringPairArray v (false);
    // Writing refuses the same 5,000-entry list the reader refuses, returning no bytes at all.
    v.set ("favourites", listOf (5000, 4));
    EXPECT_FALSE (kest::settings::writeDocument (v).has_value());

    // 4096 entries is exactly at the list limit, so it is written and reads back equal.
    v.set ("favourites", listOf (4096, 4));
    const auto written = kest::settings::writeDocument (v);
    ASSERT_TRUE (written.has_value());
    EXPECT_EQ (kest::settings::readDocument (written->getData(), written->getSize()).values, v);
}
