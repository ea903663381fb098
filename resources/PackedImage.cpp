/*
 * Reads a packed multi-frame panel image in place in memory. The constructor checks the header,
 * the size limits and the frame offset table, and only then keeps the pointer and sizes; any
 * failure leaves the object invalid. Each frame is a zstd frame of raw pixel rows. The key frame
 * decompresses alone, and every other frame uses the key frame's pixels as its dictionary.
 * decodeFrame returns one frame as its own image, given the decoded key frame. decodeAll stacks
 * all frames vertically in one image, decoding the key frame first.
 */
#include "resources/PackedImage.h"
#include "resources/PackedImageFormat.h"

#include <zstd.h>

#include <memory>
#include <vector>

// The stored words are the framework's pixels in a little-endian machine's memory order.
static_assert (JUCE_LITTLE_ENDIAN, "packed panel images hold little-endian pixel words");

PackedImage::PackedImage (const void* data, size_t byteCount) noexcept
{
    const auto* p = static_cast<const unsigned char*> (data);

    // Null data, data shorter than the header or a wrong magic returns before any field is set.
    if (p == nullptr || byteCount < packedimage::headerSize || std::memcmp (p, packedimage::magic, 4) != 0)
        return;

    const auto w = packedimage::readUint32 (p + packedimage::widthAt);
    const auto h = packedimage::readUint32 (p + packedimage::frameHeightAt);
    const auto n = packedimage::readUint32 (p + packedimage::framesAt);
    const auto key = packedimage::readUint32 (p + packedimage::keyFrameAt);

    // The key frame must also be one of the n frames.
    if (! packedimage::withinLimits (w, h, n, packedimage::bytesPerPixel (p[packedimage::layoutAt])) || key >= n)
        return;

    // The offset table has n + 1 entries, the last marking the end of the final frame; computing
    // it in 64 bits stops a huge n from wrapping. With n = 3 the table ends at headerSize + 16.
    const auto tableEnd = (std::uint64_t) packedimage::headerSize + 4u * ((std::uint64_t) n + 1u);
    if (tableEnd > byteCount)
        return;

    // Every frame's bytes lie after the table, in order, inside the data.
    auto previous = tableEnd;
    for (std::uint32_t i = 0; i <= n; ++i)
    {
        const auto offset = (std::uint64_t) packedimage::readUint32 (p + packedimage::headerSize + 4u * i);
        // Offsets must not decrease and must stay inside the data, so entries i and i + 1 always
        // bound frame i. A zero-length frame passes here and is left to unpack's size check.
        if (offset < previous || offset > byteCount)
            return;
        previous = offset;
    }

    // Only now is the data kept, so a rejected buffer leaves these fields untouched.
    bytes = p;
    layout = p[packedimage::layoutAt];
    width = w;
    frameHeight = h;
    frames = n;
    keyFrame = key;
}

juce::Image::PixelFormat PackedImage::pixelFormat() const noexcept
{
    // Any layout other than argbLayout is read as RGB.
    return layout == packedimage::argbLayout ? juce::Image::ARGB : juce::Image::RGB;
}

size_t PackedImage::rowBytes() const noexcept
{
    return (size_t) width * (size_t) packedimage::bytesPerPixel (layout);
}

size_t PackedImage::frameBytes() const noexcept
{
    return rowBytes() * frameHeight;
}

// Frame `index` into `target` (frameBytes() of packed rows); keyPixels is needed for all but the key frame.
bool PackedImage::unpack (int index, unsigned char* target, const unsigned char* keyPixels) const
{
    // Entry `index` holds the frame's start and entry index + 1 holds its end, which the
    // constructor checked to be in order.
    const auto* entry = bytes + packedimage::headerSize + 4u * (size_t) index;
    const auto begin = packedimage::readUint32 (entry);
    const auto length = (size_t) (packedimage::readUint32 (entry + 4) - begin);
    const auto* source = bytes + begin;
    const auto expected = frameBytes();

    // The zstd header must declare exactly one frame's bytes; an unknown or error size also fails
    // here, before anything is written to target.
    if (ZSTD_getFrameContentSize (source, length) != (unsigned long long) expected)
        return false;

    const auto isKey = (std::uint32_t) index == keyFrame;
    if (! isKey && keyPixels == nullptr)
        return false;

    // A fresh context for each frame, freed by the unique_ptr on every return path.
    const std::unique_ptr<ZSTD_DCtx, decltype (&ZSTD_freeDCtx)> context (ZSTD_createDCtx(), &ZSTD_freeDCtx);
    if (context == nullptr)
        return false;

    const auto written = isKey ? ZSTD_decompressDCtx (context.get(), target, expected, source, length)
                               : ZSTD_decompress_usingDict (context.get(), target, expected, source, length, keyPixels, expected);
    // Both a zstd error and a short output count as failure.
    return ! ZSTD_isError (written) && written == expected;
}

bool PackedImage::decodeInto (int index, const juce::Image::BitmapData& target, int top, const unsigned char* keyPixels) const
{
    // The framework's rows are usually packed too: then the frame goes straight into them.
    if ((size_t) target.lineStride == rowBytes())
        return unpack (index, target.getLinePointer (top), keyPixels);

    // Rows with padding beyond rowBytes get the frame unpacked into a scratch buffer first, then
    // copied into the image row by row.
    std::vector<unsigned char> frame (frameBytes());
    if (! unpack (index, frame.data(), keyPixels))
        return false;

    for (std::uint32_t y = 0; y < frameHeight; ++y)
        std::memcpy (target.getLinePointer (top + (int) y), frame.data() + rowBytes() * y, rowBytes());

    return true;
}

namespace
{
// The pixels of a decoded frame as one packed run, copied only when its rows are padded.
const unsigned char* packedPixels (const juce::Image::BitmapData& data, size_t rowBytes, std::vector<unsigned char>& copy)
{
    // A packed stride returns the image's own memory, valid while `data` lives; otherwise `copy`
    // holds the pixels and must outlive the returned pointer.
    if ((size_t) data.lineStride == rowBytes)
        return data.getLinePointer (0);

    copy.resize (rowBytes * (size_t) data.height);
    for (int y = 0; y < data.height; ++y)
        std::memcpy (copy.data() + rowBytes * (size_t) y, data.getLinePointer (y), rowBytes);
    return copy.data();
}
} // namespace

juce::Image PackedImage::decodeFrame (int index, const juce::Image& decodedKeyFrame) const
{
    // An index outside 0..frames-1 gives an empty image.
    if (! juce::isPositiveAndBelow (index, (int) frames))
        return {};

    const auto isKey = (std::uint32_t) index == keyFrame;
    // A non-key frame needs the caller's decoded key frame in the same format and size, since its
    // pixels are the dictionary.
    if (! isKey && (decodedKeyFrame.getFormat() != pixelFormat() || decodedKeyFrame.getWidth() != (int) width
                    || decodedKeyFrame.getHeight() != (int) frameHeight))
        return {};

    juce::Image image (pixelFormat(), (int) width, (int) frameHeight, false);
    const juce::Image::BitmapData target (image, juce::Image::BitmapData::writeOnly);
    std::vector<unsigned char> keyCopy;
    const unsigned char* keyPixels = nullptr;
    // keyData is kept alive here because keyPixels may point into the key image's memory only
    // while this BitmapData exists.
    std::unique_ptr<juce::Image::BitmapData> keyData;

    if (! isKey)
    {
        keyData = std::make_unique<juce::Image::BitmapData> (decodedKeyFrame, juce::Image::BitmapData::readOnly);
        keyPixels = packedPixels (*keyData, rowBytes(), keyCopy);
    }

    // On failure the partly written image is dropped.
    return decodeInto (index, target, 0, keyPixels) ? image : juce::Image();
}

juce::Image PackedImage::decodeAll() const
{
    // The stacked frame heights must fit an int image height. 100 frames of 30,000 rows make 3
    // million rows and fit; 100,000 such frames exceed int's maximum and give an empty image.
    if (! isValid() || (std::uint64_t) frameHeight * frames > (std::uint64_t) std::numeric_limits<int>::max())
        return {};

    juce::Image image (pixelFormat(), (int) width, (int) (frameHeight * frames), false);
    const juce::Image::BitmapData target (image, juce::Image::BitmapData::readWrite);

    // The key frame first: the others are unpacked against it.
    const auto keyTop = (int) (keyFrame * frameHeight);
    // Decoded straight into its own place in the stacked image, so the other frames can use those
    // rows as the dictionary.
    if (! decodeInto ((int) keyFrame, target, keyTop, nullptr))
        return {};

    std::vector<unsigned char> keyCopy;
    // A view of just the key frame's rows; packedPixels copies them only if the image's stride is
    // padded.
    const juce::Image::BitmapData keyRows (image, 0, keyTop, (int) width, (int) frameHeight, juce::Image::BitmapData::readOnly);
    const auto* keyPixels = packedPixels (keyRows, rowBytes(), keyCopy);

    // Frame i goes at y = i × frameHeight, and any failure discards the whole image.
    for (std::uint32_t i = 0; i < frames; ++i)
        if (i != keyFrame && ! decodeInto ((int) i, target, (int) (i * frameHeight), keyPixels))
            return {};

    return image;
}
