#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

// A packed panel image (PackedImageFormat.h), read in place from its bytes,
// which must outlive it. The header and the frame table are checked against
// the byte count on construction; one that fails leaves an invalid image with
// no frames, and a frame whose bytes do not decode to exactly one frame's
// pixels decodes to a null image.
class PackedImage
{
public:
    PackedImage (const void* data, size_t size) noexcept;

    bool isValid() const noexcept { return frames > 0; }
    int getWidth() const noexcept { return (int) width; }
    int getFrameHeight() const noexcept { return (int) frameHeight; }
    int getNumFrames() const noexcept { return (int) frames; }
    int getKeyFrame() const noexcept { return (int) keyFrame; }

    // Frame `index` as an image of its own; null for an index out of range.
    // Every frame but the key frame is unpacked against the key frame's
    // pixels: pass the image this gave for the key frame.
    juce::Image decodeFrame (int index, const juce::Image& decodedKeyFrame = {}) const;

    // All frames stacked top to bottom, as the strip was drawn.
    juce::Image decodeAll() const;

private:
    juce::Image::PixelFormat pixelFormat() const noexcept;
    size_t rowBytes() const noexcept;
    size_t frameBytes() const noexcept;
    bool unpack (int index, unsigned char* target, const unsigned char* keyPixels) const;
    bool decodeInto (int index, const juce::Image::BitmapData& target, int top, const unsigned char* keyPixels) const;

    const unsigned char* bytes = nullptr;
    std::uint8_t layout = 0;
    std::uint32_t width = 0, frameHeight = 0, frames = 0, keyFrame = 0;
};
