/*
 * Checks the embedded Barlow font resources and the kit's font functions. The faces table holds
 * the resource set's fixed order of resource names and file names. Resources are compared byte for
 * byte with the files in VAMOR_FONT_FOLDER. lineHeightPerEm reads a face's own OpenType tables,
 * and that value lets makeFont's heights be checked. The typeface the kit loads must match what
 * the framework's typeface gives for the same bytes: glyph outlines, widths and rendered pixels.
 */
#include "kit/graphics/Fonts.h"
#include "kit/graphics/FreeTypeFace.h"
#include "resources/FontResources.h"

#include "ResourceBuildPaths.h"
#include "tests/support/ImageCompare.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace
{
// Pairs a face's resource name with the file it was made from.
struct Face
{
    const char* resourceName;
    const char* fileName;
};

// The resource set's fixed order.
const Face faces[] = {
    { "BarlowBold_ttf", "Barlow-Bold.ttf" },
    { "BarlowRegular_ttf", "Barlow-Regular.ttf" },
    { "BarlowSemiBold_ttf", "Barlow-SemiBold.ttf" },
    { "BarlowCondensedBlack_ttf", "BarlowCondensed-Black.ttf" },
    { "BarlowCondensedBold_ttf", "BarlowCondensed-Bold.ttf" },
    { "BarlowCondensedRegular_ttf", "BarlowCondensed-Regular.ttf" },
    { "BarlowCondensedSemiBold_ttf", "BarlowCondensed-SemiBold.ttf" },
};

// Reads two bytes as an unsigned big-endian 16-bit value, as OpenType stores them.
juce::uint16 bigEndian16 (const char* p) { return (juce::uint16) (((juce::uint8) p[0] << 8) | (juce::uint8) p[1]); }

// (ascender - descender) / unitsPerEm from the font file's own tables.
float lineHeightPerEm (const char* data, int size)
{
    // The table count sits at byte 4 of the font header, and 16-byte table records follow from
    // byte 12.
    const auto tables = bigEndian16 (data + 4);
    const char* head = nullptr;
    const char* hhea = nullptr;

    // Stops before any record that would run past size. Returns 0 when the head or hhea table is
    // not found.
    for (int i = 0; i < tables && 12 + 16 * (i + 1) <= size; ++i)
    {
        const auto* record = data + 12 + 16 * i;
        // Each record holds its table's offset from the start of the file at byte 8.
        const auto offset = juce::ByteOrder::bigEndianInt (record + 8);
        if (std::memcmp (record, "head", 4) == 0) head = data + offset;
        if (std::memcmp (record, "hhea", 4) == 0) hhea = data + offset;
    }

    if (head == nullptr || hhea == nullptr)
        return 0.0f;

    // unitsPerEm at byte 18 of head. Ascender and descender at bytes 4 and 6 of hhea, read as
    // signed, so the descender is negative and the difference adds the two.
    const auto unitsPerEm = (float) bigEndian16 (head + 18);
    const auto ascender = (float) (juce::int16) bigEndian16 (hhea + 4);
    const auto descender = (float) (juce::int16) bigEndian16 (hhea + 6);
    return (ascender - descender) / unitsPerEm;
}
} // namespace

TEST (FontResources, ListsTheSevenFilesInTheirFixedOrder)
{
    const auto names = fontResourceNames();
    const auto files = fontResourceFilenames();
    ASSERT_EQ (names.size(), 7);
    ASSERT_EQ (files.size(), 7);

    for (int i = 0; i < 7; ++i)
    {
        EXPECT_STREQ (names[i], faces[i].resourceName);
        EXPECT_STREQ (files[i], faces[i].fileName);
        // The name-to-file lookup must agree with both lists.
        EXPECT_STREQ (getFontResourceFilename (faces[i].resourceName), faces[i].fileName);
    }
}

TEST (FontResources, EmbedsEachFetchedFileByteForByte)
{
    for (const auto& face : faces)
    {
        int size = -1;
        const auto* data = getFontResource (face.resourceName, size);
        ASSERT_NE (data, nullptr) << face.resourceName;

        juce::MemoryBlock onDisk;
        // Fails at once if the source file cannot be read, before comparing sizes.
        ASSERT_TRUE (juce::File (VAMOR_FONT_FOLDER).getChildFile (face.fileName).loadFileAsData (onDisk));
        ASSERT_EQ ((size_t) size, onDisk.getSize()) << face.fileName;
        EXPECT_EQ (std::memcmp (data, onDisk.getData(), onDisk.getSize()), 0) << face.fileName;
    }

    int size = 0;
    const auto* bold = getFontResource ("BarlowCondensedBold_ttf", size);
    ASSERT_GT (size, 4);
    EXPECT_EQ (std::memcmp (bold, "\x00\x01\x00\x00", 4), 0);
}

TEST (FontResources, UnknownNamesGiveNothing)
{
    const char* unknown[] = { "barlowcondensedbold_ttf", "", "BarlowCondensed-Bold.ttf", "BarlowBold_tt", nullptr };

    for (const auto* name : unknown)
    {
        // Preset to a non-zero value, so the test shows that a failed lookup resets size to 0.
        int size = 123;
        EXPECT_EQ (getFontResource (name, size), nullptr) << (name != nullptr ? name : "(null)");
        EXPECT_EQ (size, 0);
    }

    EXPECT_STREQ (getFontResourceFilename ("BarlowRegular_ttf"), "Barlow-Regular.ttf");
    EXPECT_EQ (getFontResourceFilename ("Barlow-Regular.ttf"), nullptr);
    EXPECT_EQ (getFontResourceFilename (""), nullptr);
    EXPECT_EQ (getFontResourceFilename (nullptr), nullptr);
}

TEST (FontResources, GeneratedLookupFindsEachFaceByItsResourceNameOnly)
{
    // The generated lookup picks an entry by a hash of the name: every listed
    // name must reach its own file and no other, and file names reach nothing.
    const auto names = fontResourceNames();
    const auto files = fontResourceFilenames();
    // Collects data pointers, so two names reaching the same face would show up as a duplicate.
    std::set<const char*> seen;

    for (int i = 0; i < names.size(); ++i)
    {
        int size = 0;
        const auto* data = getFontResource (names[i], size);
        ASSERT_NE (data, nullptr) << names[i];
        EXPECT_TRUE (seen.insert (data).second) << names[i] << " reaches another face's data";
        EXPECT_EQ ((juce::int64) size, juce::File (VAMOR_FONT_FOLDER).getChildFile (files[i]).getSize()) << names[i];
        EXPECT_STREQ (getFontResourceFilename (names[i]), files[i]);

        int fileSize = 123;
        // A file name must not match as a resource name, and size is reset to 0 here too.
        EXPECT_EQ (getFontResource (files[i], fileSize), nullptr) << files[i];
        EXPECT_EQ (fileSize, 0);
        EXPECT_EQ (getFontResourceFilename (files[i]), nullptr) << files[i];
    }
}

TEST (EmbeddedTypeface, LoadsByExactFileName)
{
    for (const auto& face : faces)
        EXPECT_NE (kest::loadEmbeddedTypeface (face.fileName), nullptr) << face.fileName;

    // The file name must match exactly, including its case.
    EXPECT_EQ (kest::loadEmbeddedTypeface ("barlow-bold.ttf"), nullptr);
    EXPECT_EQ (kest::FreeTypeFace::fromMemory ("not a font at all", 17), nullptr);
    EXPECT_EQ (kest::FreeTypeFace::fromMemory (nullptr, 100), nullptr);
    EXPECT_EQ (kest::FreeTypeFace::fromFile (juce::File ("/nonexistent/font.ttf"), 0), nullptr);
    // Resource names are not taken as file names.
    EXPECT_EQ (kest::loadEmbeddedTypeface ("BarlowBold_ttf"), nullptr);
    EXPECT_EQ (kest::loadEmbeddedTypeface (""), nullptr);
}

TEST (MakeFont, GivesEachIndexItsFamilyAndStyle)
{
    const std::tuple<int, const char*, const char*, const char*> cases[] = {
        { 0, "Barlow Condensed", "Regular", "BarlowCondensedRegular_ttf" },
        { 1, "Barlow Condensed", "SemiBold", "BarlowCondensedSemiBold_ttf" },
        { 2, "Barlow Condensed", "Bold", "BarlowCondensedBold_ttf" },
        { 3, "Barlow Condensed", "Black", "BarlowCondensedBlack_ttf" },
        { 4, "Barlow", "Regular", "BarlowRegular_ttf" },
        { 5, "Barlow", "SemiBold", "BarlowSemiBold_ttf" },
        { 6, "Barlow", "Bold", "BarlowBold_ttf" },
    };

    for (const auto& [index, family, style, resource] : cases)
    {
        const auto font = kest::makeFont (index, 12.0f, 0.0f);
        EXPECT_EQ (font.getTypefaceName(), family) << index;
        EXPECT_EQ (font.getTypefaceStyle(), style) << index;
        // Each index must give the shared cached typeface, not a new one.
        EXPECT_EQ (font.getTypefacePtr(), kest::typefaceCache()[(size_t) index]) << index;

        // Point height: the pixel height is the point size times the face's line height per em.
        int size = 0;
        const auto* data = getFontResource (resource, size);
        // For example, a face whose (ascender − descender) is 1.2 em gives 12 × 1.2 = 14.4 px for
        // a 12 pt font.
        EXPECT_NEAR (font.getHeight(), 12.0f * lineHeightPerEm (data, size), 1.0e-3f) << index;
    }
}

TEST (MakeFont, TrackingAddsAFractionOfThePointSizePerLetter)
{
    for (int index = 0; index < 7; ++index)
    {
        const auto plain = kest::makeFont (index, 11.5f, 0.0f);
        const auto tracked = kest::makeFont (index, 11.5f, 0.12f);

        // Tracking changes only the spacing, never the height.
        EXPECT_FLOAT_EQ (tracked.getHeight(), plain.getHeight()) << index;
        EXPECT_EQ (plain.getExtraKerningFactor(), 0.0f);

        juce::Array<int> glyphs;
        juce::Array<float> plainX, trackedX;
        plain.getGlyphPositions ("MENU", glyphs, plainX);
        tracked.getGlyphPositions ("MENU", glyphs, trackedX);
        ASSERT_EQ (plainX.size(), trackedX.size());

        for (int i = 1; i < plainX.size(); ++i)
            EXPECT_NEAR (trackedX[i] - plainX[i], (float) i * 11.5f * 0.12f, 1.0e-3f) << index << " letter " << i;
    }

    // A NaN tracking is not zero: it is passed on rather than dropped.
    EXPECT_TRUE (std::isnan (kest::makeFont (2, 11.5f, std::nanf ("")).getExtraKerningFactor()));
}

TEST (MakeFont, DrawsSymbolsBarlowLacksFromTheFallbackFont)
{
    // Lays text out from the origin and returns its outline, so glyphs can be compared as paths.
    const auto outlineOf = [] (const juce::Font& font, const juce::String& text)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        juce::Path outline;
        glyphs.createPath (outline);
        return outline;
    };

    // Arrows, stars and menu triangles appear in keys and menus set in Barlow.
    // Each must be the symbol itself, not the face's box for a missing character.
    for (int index : { 0, 1, 2, 4 })
    {
        const auto font = kest::makeFont (index, 14.0f, 0.0f);
        // U+FFFF is taken as a character the face lacks, and its outline is what the face draws in
        // place of a missing character.
        const auto missingBox = outlineOf (font, juce::String::charToString (0xffff));

        for (const auto* symbol : { u8"\u2192", u8"\u25B8", u8"\u25BE", u8"\u2605", u8"\u2606", u8"\u21E5" })
        {
            const auto outline = outlineOf (font, juce::String::fromUTF8 (symbol));
            // Each symbol must have some outline, not an empty one.
            EXPECT_FALSE (outline.getBounds().isEmpty()) << juce::String::fromUTF8 (symbol);
            EXPECT_FALSE (outline == missingBox) << index << " " << juce::String::fromUTF8 (symbol);
        }
    }

    // The copy arrow is wide and flat, as drawn by the fallback face.
    const auto arrow = outlineOf (kest::makeFont (1, 14.0f, 0.0f), juce::String::fromUTF8 (u8"\u2192")).getBounds();
    // Wider than 1.4 times its height.
    EXPECT_GT (arrow.getWidth(), 1.4f * arrow.getHeight());
}

namespace
{
juce::Image render (const juce::Font& font, const juce::String& text)
{
    // A fixed 360×40 image, large enough for the sample at height 17.
    juce::Image image (juce::Image::ARGB, 360, 40, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    // Starts the text at a fractional x, so the comparison covers glyphs placed between pixels.
    g.drawText (text, image.getBounds().toFloat().translated (0.3f, 0.0f), juce::Justification::centredLeft, false);
    return image;
}
} // namespace

using vamor::test::samePixels;

// The kit reads its faces with FreeType itself (the framework's reader lists
// every installed font first): the glyphs, advances and kerning must be those
// the framework's own typeface gives for the same bytes, so text looks the same.
TEST (EmbeddedTypeface, GivesTheGlyphsTheFrameworksTypefaceGivesForTheSameBytes)
{
    const juce::String sample ("VAMOR AVATAR Tolerance 1.25 dB -12.5 %  WAVE To Ty, r.v. \xc2\xb7 \xe2\x80\x93 \xc3\xa9\xc3\xbc\xc3\x9f");

    for (const auto& face : faces)
    {
        SCOPED_TRACE (face.fileName);
        int size = 0;
        const auto* data = getFontResource (face.resourceName, size);
        // The framework's typeface built from the same bytes serves as the reference.
        const auto reference = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
        const auto ours = kest::loadEmbeddedTypeface (face.fileName);
        ASSERT_NE (reference, nullptr);
        ASSERT_NE (ours, nullptr);

        EXPECT_EQ (ours->getName(), reference->getName());
        EXPECT_EQ (ours->getStyle(), reference->getStyle());
        EXPECT_EQ (ours->getAscent(), reference->getAscent());
        EXPECT_EQ (ours->getDescent(), reference->getDescent());

        // Latin text, and a character the face lacks (its missing box in both).
        for (juce::juce_wchar c = 0x20; c < 0x250; ++c)
        {
            juce::Path a, b;
            // Compares each character's outline from 0x20 up to, but not including, 0x250, one
            // character at a time, and stops at the first that differs.
            ours->getOutlineForGlyph ((int) c, a);
            reference->getOutlineForGlyph ((int) c, b);
            ASSERT_TRUE (a == b) << "character " << (int) c;
            const auto text = juce::String::charToString (c);
            ASSERT_EQ (ours->getStringWidth (text), reference->getStringWidth (text)) << "character " << (int) c;
        }

        // The whole sample must match as well, which covers kerning between letter pairs.
        EXPECT_EQ (ours->getStringWidth (sample), reference->getStringWidth (sample));
        EXPECT_TRUE (samePixels (render (juce::Font (ours).withHeight (17.0f), sample),
                                 render (juce::Font (reference).withHeight (17.0f), sample)));
    }
}

// The tool keys' glyphs come from the installed DejaVu Sans, now read by the
// kit rather than found through the framework's font list: same drawing.
TEST (SymbolFont, DrawsTheToolKeysGlyphsAsTheNamedFontDoes)
{
    const auto glyphs = juce::String::fromUTF8 ("\xe2\x80\xb9 \xe2\x80\xba \xe2\x9f\xb2 \xe2\x86\xb6 \xe2\x86\xb7 \xe2\x98\xb0 \xe2\x98\x85 \xe2\x86\x92");
    const juce::Font named ("DejaVu Sans", 15.0f, juce::Font::plain);
    // Stops the test when the machine has no DejaVu Sans, since there is then nothing to compare
    // with.
    ASSERT_EQ (named.getTypefacePtr()->getName(), "DejaVu Sans") << "the machine lacks DejaVu Sans";

    const auto ours = kest::symbolFont (15.0f);
    EXPECT_EQ (ours.getTypefaceName(), "DejaVu Sans");
    // The kit's face must be its own object, yet match the named font's widths and pixels.
    EXPECT_NE (ours.getTypefacePtr(), named.getTypefacePtr()) << "the kit's own face, not the framework's";
    EXPECT_FLOAT_EQ (ours.getHeight(), 15.0f);
    EXPECT_EQ (ours.getStringWidthFloat (glyphs), named.getStringWidthFloat (glyphs));
    EXPECT_TRUE (samePixels (render (ours, glyphs), render (named, glyphs)));
}
