// vamor_imagepack IN OUT LEVEL FILE:FRAMES...
// Packs each panel image IN/FILE, as the framework's image reader decodes it,
// into OUT/FILE.vpix: its FRAMES frames compressed one by one with zstd at
// LEVEL, each against the key frame (resources/PackedImageFormat.h). The
// plug-in then decodes a frame in a fraction of a millisecond instead of a
// whole strip through the PNG reader.
#include "resources/PackedImageFormat.h"

#include <juce_graphics/juce_graphics.h>

#include <zstd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <cstdio>
#include <thread>
#include <vector>

namespace
{
struct Job
{
    juce::String file;
    int frames = 1;
};

// The pixels of `image` from row `top` on, `rows` rows, packed without padding.
std::vector<unsigned char> rowsOf (const juce::Image& image, int top, int rows, int bytesPerPixel)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    const auto rowBytes = (size_t) image.getWidth() * (size_t) bytesPerPixel;
    std::vector<unsigned char> out (rowBytes * (size_t) rows);

    for (int y = 0; y < rows; ++y)
        std::memcpy (out.data() + rowBytes * (size_t) y, data.getLinePointer (top + y), rowBytes);

    return out;
}

// Returns an empty string on success and a message otherwise. The file it writes holds the header,
// then frames + 1 offsets, then each frame's compressed bytes in frame order.
juce::String pack (const juce::File& in, const juce::File& out, int level, int frames)
{
    // The same reader the plug-in used on the embedded files, so the pixels are the same.
    const auto image = juce::ImageFileFormat::loadFrom (in);
    if (! image.isValid())
        return "cannot read " + in.getFullPathName();

    // Only ARGB and RGB images map to a layout; any other format gets layout 0.
    const auto layout = image.getFormat() == juce::Image::ARGB ? packedimage::argbLayout
                      : image.getFormat() == juce::Image::RGB  ? packedimage::rgbLayout
                                                                : std::uint8_t (0);
    const auto bpp = packedimage::bytesPerPixel (layout);
    // rowsOf copies width × bpp bytes per row, so the bitmap's own pixel stride must equal the
    // layout's pixel size.
    if (bpp == 0 || (int) juce::Image::BitmapData (image, juce::Image::BitmapData::readOnly).pixelStride != bpp)
        return in.getFileName() + ": neither ARGB nor RGB";

    // Frames are stacked vertically. For example, height 6400 with 64 frames gives frameHeight
    // 100, while height 6401 is refused, as is a frame count below 1.
    if (frames < 1 || image.getHeight() % frames != 0)
        return in.getFileName() + ": height " + juce::String (image.getHeight()) + " is no multiple of " + juce::String (frames) + " frames";

    const auto width = (std::uint32_t) image.getWidth();
    const auto frameHeight = (std::uint32_t) (image.getHeight() / frames);
    // What the plug-in would refuse to read fails the build instead.
    if (! packedimage::withinLimits (width, frameHeight, (std::uint32_t) frames, bpp))
        return in.getFileName() + ": too large to pack";

    // The key frame's raw pixels become the zstd dictionary for every other frame, so frames that
    // look alike compress to little more than references into it.
    const auto key = packedimage::keyFrameOf ((std::uint32_t) frames);
    const auto keyPixels = rowsOf (image, (int) (key * frameHeight), (int) frameHeight, bpp);

    // Header plus frames + 1 offsets: offset i is where frame i's data starts and the last offset
    // is the end of the file. Frame i's size is therefore offset i+1 minus offset i.
    std::vector<unsigned char> file (packedimage::headerSize + 4 * ((size_t) frames + 1));
    std::memcpy (file.data(), packedimage::magic, 4);
    file[packedimage::layoutAt] = layout;
    packedimage::writeUint32 (file.data() + packedimage::widthAt, width);
    packedimage::writeUint32 (file.data() + packedimage::frameHeightAt, frameHeight);
    packedimage::writeUint32 (file.data() + packedimage::framesAt, (std::uint32_t) frames);
    packedimage::writeUint32 (file.data() + packedimage::keyFrameAt, key);

    // One compression context is reused for all frames; the unique_ptr frees it on every return
    // path.
    std::unique_ptr<ZSTD_CCtx, decltype (&ZSTD_freeCCtx)> context (ZSTD_createCCtx(), &ZSTD_freeCCtx);

    for (int i = 0; i < frames; ++i)
    {
        // The offset is the file's size before this frame's bytes are appended.
        packedimage::writeUint32 (file.data() + packedimage::headerSize + 4 * (size_t) i, (std::uint32_t) file.size());

        const auto raw = rowsOf (image, i * (int) frameHeight, (int) frameHeight, bpp);
        // ZSTD_compressBound is zstd's worst-case output size, so the buffer cannot run out of
        // room.
        std::vector<unsigned char> packed (ZSTD_compressBound (raw.size()));
        // The key frame is compressed alone, as it is the dictionary for the rest; every other
        // frame is compressed against it.
        const auto size = (std::uint32_t) i == key
                            ? ZSTD_compressCCtx (context.get(), packed.data(), packed.size(), raw.data(), raw.size(), level)
                            : ZSTD_compress_usingDict (context.get(), packed.data(), packed.size(), raw.data(), raw.size(),
                                                       keyPixels.data(), keyPixels.size(), level);
        if (ZSTD_isError (size))
            return in.getFileName() + ": " + ZSTD_getErrorName (size);

        file.insert (file.end(), packed.begin(), packed.begin() + (std::ptrdiff_t) size);
    }

    // The closing offset marks where the last frame ends.
    packedimage::writeUint32 (file.data() + packedimage::headerSize + 4 * (size_t) frames, (std::uint32_t) file.size());

    if (! out.replaceWithData (file.data(), file.size()))
        return "cannot write " + out.getFullPathName();

    return {};
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc < 4)
    {
        std::fprintf (stderr, "usage: vamor_imagepack IN OUT LEVEL FILE:FRAMES...\n");
        return 1;
    }

    const juce::File inFolder (juce::String::fromUTF8 (argv[1]));
    const juce::File outFolder (juce::String::fromUTF8 (argv[2]));
    // The level goes to zstd unchecked; text that is not a number parses as 0.
    const auto level = juce::String (argv[3]).getIntValue();

    std::vector<Job> jobs;
    for (int i = 4; i < argc; ++i)
    {
        const juce::String arg = juce::String::fromUTF8 (argv[i]);
        // The argument is split at its last colon, so a name that itself contains a colon keeps
        // everything before the count.
        jobs.push_back ({ arg.upToLastOccurrenceOf (":", false, false), arg.fromLastOccurrenceOf (":", false, false).getIntValue() });
    }

    if (! outFolder.createDirectory())
    {
        std::fprintf (stderr, "vamor_imagepack: cannot create %s\n", outFolder.getFullPathName().toRawUTF8());
        return 1;
    }

    // The largest strips take most of the time: start them first, spread over a few threads.
    std::sort (jobs.begin(), jobs.end(), [&] (const Job& a, const Job& b)
               { return inFolder.getChildFile (a.file).getSize() > inFolder.getChildFile (b.file).getSize(); });

    // Shared work counter: each thread claims indices by atomic post-increment, so every job is
    // packed by exactly one thread. Each job also has its own error slot, so threads write results
    // without a lock.
    std::atomic<size_t> next { 0 };
    std::vector<juce::String> errors (jobs.size());
    std::vector<std::thread> threads;

    // Between 1 and 4 threads; hardware_concurrency may report 0, which still gives one thread.
    for (unsigned t = 0; t < juce::jlimit (1u, 4u, std::thread::hardware_concurrency()); ++t)
        threads.emplace_back ([&]
        {
            for (auto i = next++; i < jobs.size(); i = next++)
                errors[i] = pack (inFolder.getChildFile (jobs[i].file),
                                  outFolder.getChildFile (jobs[i].file + packedimage::fileSuffix), level, jobs[i].frames);
        });

    // All threads must finish before the error slots are read.
    for (auto& thread : threads)
        thread.join();

    auto failed = false;
    // Every failing file is reported, not only the first, and any failure gives exit code 1.
    for (const auto& error : errors)
    {
        if (error.isNotEmpty())
        {
            std::fprintf (stderr, "vamor_imagepack: %s\n", error.toRawUTF8());
            failed = true;
        }
    }

    return failed ? 1 : 0;
}
