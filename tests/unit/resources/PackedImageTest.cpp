/*
 * Tests the packed image format that replaces the generator's PNG and JPEG files in the embedded
 * resources. Each packed file is found by its image name plus packedimage::fileSuffix and read
 * with PackedImage. It is compared byte for byte with what the framework's readers make of the
 * generated file, both whole and frame by frame. A frame other than the key frame decodes only
 * when the key frame image is passed in, and damaged headers, offset tables or compressed bytes
 * must give an invalid reader or null images.
 */
#include "resources/PackedImage.h"
#include "resources/PackedImageFormat.h"
#include "resources/PanelImages.h"
#include "resources/UiResources.h"

#include "ArtworkComparison.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// The embedded packed bytes of an image file ("power_1x.png"), copied.
juce::MemoryBlock packedBytes (const juce::String& fileName)
{
    // Resource file names and resource names are parallel arrays, so the index found in one
    // selects the data in the other. A name with no match gives an empty block.
    const auto files = uiResourceFilenames();
    for (int i = 0; i < files.size(); ++i)
    {
        if (fileName + packedimage::fileSuffix == files[i])
        {
            int size = 0;
            const auto* data = getUiResource (uiResourceNames()[i], size);
            return { data, (size_t) size };
        }
    }
    return {};
}

// True when both images have the same format, size and pixel bytes.
bool samePixelBytes (const juce::Image& a, const juce::Image& b, int bTop = 0)
{
    // b may be taller than a: bTop picks the row of b where a's rows start, so one frame can be
    // matched inside a whole strip.
    if (a.getFormat() != b.getFormat() || a.getWidth() != b.getWidth() || bTop + a.getHeight() > b.getHeight())
        return false;

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    // Only width * pixelStride bytes per row are compared, so any padding at the end of a line is
    // ignored.
    const auto rowBytes = (size_t) (a.getWidth() * da.pixelStride);

    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (bTop + y), rowBytes) != 0)
            return false;

    return true;
}

// Lists every image the generator writes for the layout: two scales per part, two more for each
// knob's shadow, then the two backgrounds.
juce::StringArray imageFileNames()
{
    juce::StringArray names;
    auto* parts = layoutResource()["parts"].getDynamicObject();
    for (const auto& property : parts->getProperties())
    {
        names.add (property.name.toString() + "_1x.png");
        names.add (property.name.toString() + "_2x.png");
        if (property.value["kind"] == "knob")
        {
            names.add (property.name.toString() + "_shadow_1x.png");
            names.add (property.name.toString() + "_shadow_2x.png");
        }
    }
    names.addArray ({ "bg_1x.jpg", "bg_2x.jpg" });
    return names;
}
} // namespace

// The packed images replace the PNG and JPEG files the generator writes (they
// stay in the build folder): the panel must get the very pixels the
// framework's readers made of those files, every frame of every image.
TEST (PackedImages, HoldThePixelsTheFrameworkReadsFromTheGeneratedFiles)
{
    const auto names = imageFileNames();
    // 38 parts at two scales make 76, the four knobs' shadows add 8, and the two backgrounds bring
    // the total to 86.
    ASSERT_EQ (names.size(), 86);

    for (const auto& name : names)
    {
        SCOPED_TRACE (name.toStdString());
        const auto original = artcheck::loadGeneratedArt (name);
        ASSERT_TRUE (original.isValid());

        const auto bytes = packedBytes (name);
        const PackedImage packed (bytes.getData(), bytes.getSize());
        ASSERT_TRUE (packed.isValid());
        // Frames are stacked vertically, so frame count times frame height must equal the file's
        // height.
        EXPECT_EQ (packed.getNumFrames() * packed.getFrameHeight(), original.getHeight());

        EXPECT_TRUE (samePixelBytes (packed.decodeAll(), original));

        // Each frame alone, the key frame's and the others against it.
        const auto key = packed.decodeFrame (packed.getKeyFrame());
        for (int frame = 0; frame < packed.getNumFrames(); ++frame)
        {
            const auto image = packed.decodeFrame (frame, key);
            ASSERT_TRUE (samePixelBytes (image, original, frame * packed.getFrameHeight())) << "frame " << frame;
            ASSERT_EQ (image.getHeight(), packed.getFrameHeight());
        }
    }
}

TEST (PackedImages, AFrameOtherThanTheKeyNeedsTheKeyFrame)
{
    const auto bytes = packedBytes ("release_2x.png");
    const PackedImage packed (bytes.getData(), bytes.getSize());
    ASSERT_EQ (packed.getNumFrames(), 128);
    ASSERT_EQ (packed.getKeyFrame(), 64);

    EXPECT_TRUE (packed.decodeFrame (64).isValid());
    // Without the key image, a non-key frame comes back null; a key image taken from another file
    // is refused as well.
    EXPECT_FALSE (packed.decodeFrame (3).isValid());
    // Another image's frame in its place is refused.
    const auto power = packedBytes ("power_2x.png");
    EXPECT_FALSE (packed.decodeFrame (3, PackedImage (power.getData(), power.getSize()).decodeFrame (1)).isValid());

    EXPECT_FALSE (packed.decodeFrame (-1).isValid());
    // Indices out of range on either side give null even when a key frame is supplied.
    EXPECT_FALSE (packed.decodeFrame (128, packed.decodeFrame (64)).isValid());
}

// The embedded data is ours, but a header or table that does not fit its
// bytes must never make the reader go outside them.
TEST (PackedImages, RefusesAHeaderOrTableThatDoesNotFitItsBytes)
{
    const auto good = packedBytes ("power_1x.png");
    ASSERT_GT (good.getSize(), 40u);
    ASSERT_TRUE (PackedImage (good.getData(), good.getSize()).isValid());

    // put writes a 32-bit field with the format's own writer. The cases below show the header
    // fields: magic at byte 0, pixel layout at 4, width at 8, frame height at 12, frame count at
    // 16 and key frame at 20. tableAt gives the byte offset of the i-th frame offset, and the
    // table starts right after the header.
    const auto put = [] (juce::MemoryBlock& b, size_t at, std::uint32_t v) { packedimage::writeUint32 (static_cast<unsigned char*> (b.getData()) + at, v); };
    const auto tableAt = [] (int i) { return (size_t) packedimage::headerSize + 4u * (size_t) i; };
    // This is the size of the whole block, so a table entry one past it claims bytes that do not
    // exist.
    const auto end = (std::uint32_t) good.getSize();

    const std::pair<const char*, std::function<void (juce::MemoryBlock&)>> cases[] = {
        { "magic", [] (juce::MemoryBlock& b) { b[0] = 'X'; } },
        { "pixel layout", [] (juce::MemoryBlock& b) { b[4] = 7; } },
        { "zero width", [&] (juce::MemoryBlock& b) { put (b, 8, 0); } },
        { "width over the limit", [&] (juce::MemoryBlock& b) { put (b, 8, packedimage::maxWidth + 1); } },
        { "frame bytes over the limit", [&] (juce::MemoryBlock& b)
          {
              put (b, 8, packedimage::maxWidth); // each side within its own limit
              put (b, 12, packedimage::maxFrameHeight);
          } },
        { "zero frames", [&] (juce::MemoryBlock& b) { put (b, 16, 0); } },
        { "frames past the table", [&] (juce::MemoryBlock& b) { put (b, 16, 1000); } },
        { "key frame out of range", [&] (juce::MemoryBlock& b) { put (b, 20, 2); } },
        { "offset inside the table", [&] (juce::MemoryBlock& b) { put (b, tableAt (0), 4); } },
        { "offsets going back", [&] (juce::MemoryBlock& b)
          { put (b, tableAt (2), packedimage::readUint32 (static_cast<const unsigned char*> (b.getData()) + tableAt (1)) - 1); } },
        { "end past the data", [&] (juce::MemoryBlock& b) { put (b, tableAt (2), end + 1); } },
        { "cut short", [] (juce::MemoryBlock& b) { b.setSize (b.getSize() - 1); } },
        { "header only", [] (juce::MemoryBlock& b) { b.setSize (packedimage::headerSize); } },
    };

    for (const auto& [what, spoil] : cases)
    {
        // Each case spoils a fresh copy, so one kind of damage never hides another.
        auto bytes = good;
        spoil (bytes);
        const PackedImage packed (bytes.getData(), bytes.getSize());
        EXPECT_FALSE (packed.isValid()) << what;
        EXPECT_FALSE (packed.decodeAll().isValid()) << what;
        EXPECT_FALSE (packed.decodeFrame (1).isValid()) << what;
    }

    // A null data pointer with a nonzero size is refused too.
    EXPECT_FALSE (PackedImage (nullptr, 100).isValid());
}

TEST (PackedImages, AFrameWhoseBytesDoNotUnpackToOneFrameIsNull)
{
    auto bytes = packedBytes ("power_1x.png");
    auto* p = static_cast<unsigned char*> (bytes.getData());
    // Reads the offset of frame 1's bytes from the second table entry. The damage below starts
    // four bytes past it and runs to the end of the block.
    const auto frame1 = packedimage::readUint32 (p + packedimage::headerSize + 4);

    // A taller frame than the stored one: the bytes hold fewer pixels than a frame.
    packedimage::writeUint32 (p + 12, packedimage::readUint32 (p + 12) + 1);
    EXPECT_TRUE (PackedImage (bytes.getData(), bytes.getSize()).isValid());
    EXPECT_FALSE (PackedImage (bytes.getData(), bytes.getSize()).decodeFrame (1).isValid());
    packedimage::writeUint32 (p + 12, packedimage::readUint32 (p + 12) - 1);

    // Damaged compressed bytes of the key frame.
    for (std::uint32_t i = frame1 + 4; i < (std::uint32_t) bytes.getSize(); ++i)
        p[i] ^= 0x5a;
    const PackedImage damaged (bytes.getData(), bytes.getSize());
    ASSERT_TRUE (damaged.isValid());
    EXPECT_FALSE (damaged.decodeFrame (1).isValid());
    // One frame that fails to decode makes decodeAll null as a whole.
    EXPECT_FALSE (damaged.decodeAll().isValid());
}
