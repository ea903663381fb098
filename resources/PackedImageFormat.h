#pragma once

#include <cstdint>
#include <cstring>

// The layout of a packed panel image: the pixels exactly as the framework's
// image reader left them in memory (premultiplied B, G, R, A words, or B, G, R
// triples for an opaque picture), cut into the image's frames. Each frame is
// a zstd frame of its own, so one frame decodes without the others; every
// frame but the key frame is compressed with the key frame's pixels as its
// dictionary, since neighbouring frames of a strip differ only where the knob
// turned (a strip packs ten times smaller so, and a frame decodes faster).
//
//   0   4 bytes  magic "VPIX"
//   4   1 byte   pixel layout: 1 premultiplied ARGB (4 bytes), 2 RGB (3 bytes)
//   5   3 bytes  zero
//   8   uint32   width in pixels
//   12  uint32   height of one frame in pixels
//   16  uint32   number of frames, stacked top to bottom
//   20  uint32   the key frame
//   24  uint32   (frames + 1) offsets from the start of the file: frame i's
//                compressed bytes run from offset i to offset i + 1
//
// All numbers are little-endian. The rows of a frame are packed without
// padding (width x bytes per pixel each).
namespace packedimage
{
constexpr char magic[4] = { 'V', 'P', 'I', 'X' };
constexpr std::uint8_t argbLayout = 1;
constexpr std::uint8_t rgbLayout = 2;

// Where the header's fields lie; the offset table follows the header.
constexpr std::uint32_t layoutAt = 4;
constexpr std::uint32_t widthAt = 8;
constexpr std::uint32_t frameHeightAt = 12;
constexpr std::uint32_t framesAt = 16;
constexpr std::uint32_t keyFrameAt = 20;
constexpr std::uint32_t headerSize = 24;

// What the packer and the reader both hold to: no image of the panel comes
// near these, and a header that claims more is refused unread.
constexpr std::uint32_t maxWidth = 8192;
constexpr std::uint32_t maxFrameHeight = 8192;
constexpr std::uint32_t maxFrames = 1024;
constexpr std::uint64_t maxFrameBytes = 64u << 20;

// An image the reader takes: none of it empty, none of it past the limits.
constexpr bool withinLimits (std::uint32_t width, std::uint32_t frameHeight, std::uint32_t frames, int bytesPerPixel) noexcept
{
    return bytesPerPixel > 0 && width > 0 && frameHeight > 0 && frames > 0 && width <= maxWidth
        && frameHeight <= maxFrameHeight && frames <= maxFrames
        && (std::uint64_t) width * frameHeight * (std::uint64_t) bytesPerPixel <= maxFrameBytes;
}

// The suffix that turns an image's file name into its packed entry's ("amount_1x.png" -> "amount_1x.png.vpix").
constexpr const char* fileSuffix = ".vpix";

constexpr int bytesPerPixel (std::uint8_t layout) noexcept
{
    return layout == argbLayout ? 4 : (layout == rgbLayout ? 3 : 0);
}

// The middle frame is the closest, on the whole, to all the others.
constexpr std::uint32_t keyFrameOf (std::uint32_t frames) noexcept
{
    return frames / 2;
}

inline std::uint32_t readUint32 (const unsigned char* p) noexcept
{
    return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[3] << 24);
}

inline void writeUint32 (unsigned char* p, std::uint32_t v) noexcept
{
    p[0] = (unsigned char) (v & 0xff);
    p[1] = (unsigned char) ((v >> 8) & 0xff);
    p[2] = (unsigned char) ((v >> 16) & 0xff);
    p[3] = (unsigned char) ((v >> 24) & 0xff);
}
} // namespace packedimage
