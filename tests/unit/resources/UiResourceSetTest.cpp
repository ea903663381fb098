/*
 * Checks the embedded UI resources against the build's own outputs and against each other. A fixed
 * list of 93 file names, 43 panel parts at two scales plus the layout and six logos, fixes their
 * order; `embedded` uses that order to fetch a file's bytes by its file name. The tests compare
 * those bytes with the packed and art folders, read the packed image header, and decode every
 * strip and logo with the sizes the layout states.
 */
#include "resources/PanelImages.h"
#include "resources/UiResources.h"

#include "ResourceBuildPaths.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Builds the expected order: each part's 1x then its 2x image, then the layout and the logos. With
// 43 parts that is 86 images, so the layout sits at index 86 and the seven non-image files fill 86
// to 92.
juce::StringArray expectedFileNames()
{
    const char* parts[] = { "amount", "amount_shadow", "autogain", "bg", "clip", "extsc", "fast", "gr10", "gr15", "gr1",
                            "gr20", "gr30", "gr3", "gr40", "gr6", "hfdet", "mix", "mix_shadow", "mode0", "mode1",
                            "mode2", "out0_10", "out0_15", "out0_1", "out0_20", "out0_30", "out0_3", "out0_40",
                            "out0_6", "out1_10", "out1_15", "out1_1", "out1_20", "out1_30", "out1_3", "out1_40",
                            "out1_6", "output", "output_shadow", "power", "release", "release_shadow", "slow" };
    juce::StringArray files;

    // Each image packed (PackedImageFormat.h), named after the file it was made from.
    for (const juce::String part : parts)
    {
        // Only the background is a JPEG; every other part keeps alpha and is a PNG.
        const auto ext = part == "bg" ? ".jpg.vpix" : ".png.vpix";
        files.add (part + "_1x" + ext);
        files.add (part + "_2x" + ext);
    }

    files.addArray ({ "ui_layout.json", "monogram-amber.svg", "monogram-cream.svg", "monogram-dark.svg",
                      "kest-horizontal-reversed.svg", "wordmark-cream.svg", "wordmark-dark.svg" });
    return files;
}

// Finds the file name's index in the file-name list and asks for the resource name at the same
// index, so it relies on the two lists running in step. An unknown name, or a resource that gives
// no data, yields an empty block.
juce::MemoryBlock embedded (const juce::String& fileName)
{
    const auto files = uiResourceFilenames();

    for (int i = 0; i < files.size(); ++i)
    {
        if (fileName == files[i])
        {
            int size = 0;
            const auto* data = getUiResource (uiResourceNames()[i], size);
            return data != nullptr ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock();
        }
    }
    return {};
}
} // namespace

TEST (UiResourceSet, ListsTheNinetyThreeFilesInOrder)
{
    const auto expected = expectedFileNames();
    const auto names = uiResourceNames();
    const auto files = uiResourceFilenames();
    ASSERT_EQ (expected.size(), 93);
    ASSERT_EQ (files.size(), 93);
    ASSERT_EQ (names.size(), 93);

    for (int i = 0; i < 93; ++i)
    {
        EXPECT_EQ (juce::String (files[i]), expected[i]) << i;

        // Resource name: hyphens dropped, dots turned into underscores.
        EXPECT_EQ (juce::String (names[i]), expected[i].removeCharacters ("-").replaceCharacter ('.', '_')) << i;

        // Each resource must be found under its listed name and hold at least one byte.
        int size = 0;
        EXPECT_NE (getUiResource (names[i], size), nullptr) << names[i];
        EXPECT_GT (size, 0) << names[i];
    }

    // Index 0 is the first image, 86 the first entry after the 86 images, and 87 shows a hyphen
    // dropped from "monogram-amber".
    EXPECT_STREQ (names[0], "amount_1x_png_vpix");
    EXPECT_STREQ (names[86], "ui_layout_json");
    EXPECT_STREQ (names[87], "monogramamber_svg");
}

TEST (UiResourceSet, UnknownNamesGiveNothing)
{
    // A file name, a name without its suffix, one in the wrong case, an empty name and a null
    // pointer all miss.
    for (const auto* name : { "amount_1x.png.vpix", "amount_1x_png", "AMOUNT_1X_PNG_VPIX", "", "amount", (const char*) nullptr })
    {
        // Starts at 99 so that a miss is seen to set the size back to 0, not just leave it alone.
        int size = 99;
        EXPECT_EQ (getUiResource (name, size), nullptr) << (name != nullptr ? name : "(null)");
        EXPECT_EQ (size, 0);
    }
}

TEST (UiResourceSet, EmbedsExactlyWhatTheBuildGenerated)
{
    const juce::File art (VAMOR_ART_FOLDER);
    const juce::File packed (VAMOR_PACKED_FOLDER);

    for (const auto& file : expectedFileNames())
    {
        // The layout comes from its own build path, packed images from the packed folder, and the
        // SVG logos from the art folder unchanged.
        const auto source = file == "ui_layout.json" ? juce::File (VAMOR_LAYOUT_FILE)
                          : file.endsWith (".vpix")  ? packed.getChildFile (file)
                                                     : art.getChildFile (file);
        juce::MemoryBlock onDisk;
        ASSERT_TRUE (source.loadFileAsData (onDisk)) << file;
        EXPECT_TRUE (embedded (file) == onDisk) << file;
    }
}

TEST (UiResourceSet, PanelImagesArePackedWithTheirPartsFrames)
{
    const auto& parts = layoutResource()["parts"];

    for (const auto& file : expectedFileNames())
    {
        if (! file.endsWith (".vpix"))
            continue;

        const auto data = embedded (file);
        const auto* bytes = static_cast<const juce::uint8*> (data.getData());
        // The header checks read up to byte 19, so anything of 32 bytes or fewer cannot hold it.
        ASSERT_GT (data.getSize(), 32u) << file;
        EXPECT_EQ (std::memcmp (bytes, "VPIX", 4), 0) << file;

        // The background is an opaque picture; the parts have alpha.
        EXPECT_EQ (bytes[4], file.startsWith ("bg_") ? 2 : 1) << file << ": pixel layout";

        // Knob strips hold 128 frames, lamps and LEDs two, shadows and the background one.
        const auto part = file.upToLastOccurrenceOf ("_", false, false); // "out0_10_1x.png.vpix": "out0_10"
        // Strips the last "_" and what follows it, so "out0_10" is looked up as a layout part.
        // Shadows and the background have no layout entry and count as one frame.
        const auto expectedFrames = part.endsWith ("_shadow") || part == "bg" ? 1 : (int) parts[juce::Identifier (part)]["frames"];
        // The frame count is a little-endian 32-bit integer at byte offset 16 of the header.
        EXPECT_EQ ((int) juce::ByteOrder::littleEndianInt (bytes + 16), expectedFrames) << file;
    }
}

TEST (PanelImages, EveryPartDecodesToItsFramesAtBothScales)
{
    auto* parts = layoutResource()["parts"].getDynamicObject();
    ASSERT_NE (parts, nullptr);

    for (const auto& property : parts->getProperties())
    {
        const auto name = property.name.toString();
        const auto box = partBounds (property.value["box"]);
        const int frames = property.value["frames"];

        for (const int scale : { 1, 2 })
        {
            const auto image = filmStripImage (name, scale == 2, "png");
            ASSERT_TRUE (image.isValid()) << name << " " << scale << "x";
            // A strip stacks its frames vertically, so the height is box height times frames times
            // scale; for example, the amount knob at 1x is 128 wide and 16384 tall, which is 128
            // frames of 128.
            EXPECT_EQ (image.getWidth(), (int) box.getWidth() * scale) << name;
            EXPECT_EQ (image.getHeight(), (int) box.getHeight() * frames * scale) << name;
            EXPECT_TRUE (image.hasAlphaChannel()) << name;
        }
    }

    // Spot checks against the stated strip sizes.
    const std::tuple<const char*, bool, int, int> sizes[] = {
        { "amount", false, 128, 16384 }, { "amount", true, 256, 32768 }, { "release", false, 51, 6528 },
        { "output", true, 102, 13056 },  { "power", false, 42, 84 },      { "autogain", true, 72, 144 },
        { "fast", false, 32, 64 },       { "mode2", true, 68, 136 },      { "out1_40", false, 22, 44 },
    };
    // Each 1x/2x pair doubles, e.g. power is 42 by 84 (two frames of 42) at 1x.
    for (const auto& [name, hiRes, w, h] : sizes)
    {
        const auto image = filmStripImage (name, hiRes, "png");
        EXPECT_EQ (image.getWidth(), w) << name;
        EXPECT_EQ (image.getHeight(), h) << name;
    }
}

TEST (PanelImages, BackgroundAndShadowSizes)
{
    const std::tuple<const char*, const char*, int, int, int, int> cases[] = {
        { "bg", "jpg", 960, 300, 1920, 600 },
        { "amount_shadow", "png", 285, 258, 570, 516 },
        { "release_shadow", "png", 114, 114, 228, 228 },
        { "mix_shadow", "png", 114, 114, 228, 228 },
        { "output_shadow", "png", 114, 114, 228, 228 },
    };

    for (const auto& [name, ext, w1, h1, w2, h2] : cases)
    {
        // The 2x image is exactly twice the 1x image in each direction.
        const auto lo = filmStripImage (name, false, ext);
        const auto hi = filmStripImage (name, true, ext);
        EXPECT_EQ (lo.getBounds(), juce::Rectangle<int> (w1, h1)) << name;
        EXPECT_EQ (hi.getBounds(), juce::Rectangle<int> (w2, h2)) << name;
    }
}

TEST (PanelImages, LogosLoadByExactFileName)
{
    for (const auto* logo : { "monogram-amber.svg", "monogram-cream.svg", "monogram-dark.svg",
                              "kest-horizontal-reversed.svg", "wordmark-cream.svg", "wordmark-dark.svg" })
    {
        const auto drawable = loadSvgResource (logo);
        ASSERT_NE (drawable, nullptr) << logo;
        EXPECT_FALSE (drawable->getDrawableBounds().isEmpty()) << logo;
    }

    // A new drawable on every call.
    EXPECT_NE (loadSvgResource ("monogram-cream.svg").get(), loadSvgResource ("monogram-cream.svg").get());

    // The lookup is by exact, case-sensitive file name.
    EXPECT_FALSE (loadSvgResource ("Monogram-Cream.svg"));
    EXPECT_FALSE (loadSvgResource ("ui_layout.json"));   // found, but not XML
    EXPECT_FALSE (loadSvgResource ("monogramcream_svg")); // a resource name, not a file name
    EXPECT_FALSE (loadSvgResource (""));
    EXPECT_FALSE (loadSvgResource (nullptr));
}
