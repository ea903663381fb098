/*
 * Compresses a JUCE image into JPEG bytes in memory with libjpeg. The compressor writes into a
 * buffer that libjpeg allocates and grows itself. Each row is repacked as 8-bit RGB from the
 * image's pixel colours, so any alpha channel is dropped. The finished bytes are copied into a
 * MemoryBlock, and the library's buffer is then released.
 */
#include "JpegFile.h"

#include <cstdio>
#include <cstdlib>
#include <vector>
#include <jpeglib.h>

namespace artgen
{
juce::MemoryBlock encodeJpeg (const juce::Image& image, int quality, bool fullChroma)
{
    // libjpeg's standard error handler prints the message and ends the program:
    // for a build tool with a well-formed image in memory that is the right end.
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error (&errors);
    jpeg_create_compress (&info);

    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg fills in buffer and size as it writes, so both must stay alive until
    // jpeg_finish_compress has run.
    jpeg_mem_dest (&info, &buffer, &size);

    info.image_width = (JDIMENSION) image.getWidth();
    info.image_height = (JDIMENSION) image.getHeight();
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Must follow in_color_space, because the defaults it chooses depend on it; settings made
    // after it override those defaults.
    jpeg_set_defaults (&info);
    jpeg_set_quality (&info, juce::jlimit (1, 100, quality), TRUE);
    info.dct_method = JDCT_ISLOW;
    info.optimize_coding = TRUE;

    // Sampling factors must be set before jpeg_start_compress, which fixes the component layout.
    if (fullChroma)
        for (int c = 0; c < info.num_components; ++c)
            info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;

    jpeg_start_compress (&info, TRUE);

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    std::vector<JSAMPLE> row ((size_t) image.getWidth() * 3);

    // next_scanline goes up by one for each row written, so the loop stops after image_height
    // rows.
    while (info.next_scanline < info.image_height)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto colour = pixels.getPixelColour (x, (int) info.next_scanline);
            row[(size_t) x * 3] = colour.getRed();
            row[(size_t) x * 3 + 1] = colour.getGreen();
            row[(size_t) x * 3 + 2] = colour.getBlue();
        }
        auto* line = row.data();
        jpeg_write_scanlines (&info, &line, 1);
    }

    jpeg_finish_compress (&info);
    jpeg_destroy_compress (&info);

    juce::MemoryBlock result (buffer, (size_t) size);
    // The buffer came from libjpeg's allocator, not from the MemoryBlock, so it is freed once its
    // bytes have been copied.
    std::free (buffer);
    return result;
}
} // namespace artgen
