/*
 * Checks the glass backdrop helpers on images and lines whose results can be worked out by hand.
 * makeGlassBackdrop must give a quarter-size ARGB image of at least one pixel, and downscaleImage
 * must match exact 2 x 2 averaging whenever repeated halving lands on the target size, and
 * resample otherwise. boxBlurPass is checked on single lines of grey pixels, where the end pixel
 * repeats past each end of the line. blurIteration is checked on images one pixel wide or tall,
 * where it must give the same result as the line blur.
 */
#include "kit/glass/GlassBackdrop.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Builds a seeded random premultiplied ARGB image, so each case can be repeated exactly and the
// same seed gives the same pixels.
juce::Image noiseImage (int w, int h, int seed)
{
    juce::Image image (juce::Image::ARGB, w, h, false, juce::SoftwareImageType());
    juce::Random random (seed);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto alpha = (juce::uint8) random.nextInt (256);
            auto* p = data.getPixelPointer (x, y);
            p[3] = alpha; // premultiplied: no channel above alpha
            // Each colour byte is drawn from 0 to alpha, so no channel ever exceeds alpha in any
            // pixel.
            for (int c = 0; c < 3; ++c)
                p[c] = (juce::uint8) random.nextInt (alpha + 1);
        }

    return image;
}

// Reads pixel by pixel through getPixelPointer, so padding at the end of each line is left out and
// two images compare byte for byte.
std::vector<juce::uint8> bytesOf (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    std::vector<juce::uint8> bytes;

    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
            for (int c = 0; c < 4; ++c)
                bytes.push_back (data.getPixelPointer (x, y)[c]);

    return bytes;
}

// Exact 2 x 2 averaging, written out plainly.
std::vector<juce::uint8> halvedBytes (const std::vector<juce::uint8>& in, int w, int h)
{
    std::vector<juce::uint8> out;
    const auto at = [&] (int x, int y, int c) { return (int) in[(size_t) ((y * w + x) * 4 + c)]; };

    // An odd width or height drops its last column or row, because w / 2 rounds down. Adding 2
    // before the shift rounds to nearest: 1 + 2 + 2 + 2 = 7, and (7 + 2) >> 2 = 2.
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w / 2; ++x)
            for (int c = 0; c < 4; ++c)
                out.push_back ((juce::uint8) ((at (2 * x, 2 * y, c) + at (2 * x + 1, 2 * y, c)
                                               + at (2 * x, 2 * y + 1, c) + at (2 * x + 1, 2 * y + 1, c) + 2) >> 2));

    return out;
}

void blurLine (std::vector<juce::uint8>& pixels)
{
    const auto length = (int) pixels.size() / 4;
    // The scratch buffer holds at least one int, so it has storage even for an empty line.
    std::vector<int> scratch ((size_t) juce::jmax (1, 4 * length));
    // Passes the line's pixel count and a window of nine; the case comments below count nine
    // values per window.
    kest::boxBlurPass (pixels.data(), length, 4, 4, 9, scratch.data());
}

// A line of grey pixels: every byte of pixel i is values[i].
std::vector<juce::uint8> greyLine (std::initializer_list<int> values)
{
    std::vector<juce::uint8> pixels;
    for (auto v : values)
        pixels.insert (pixels.end(), 4, (juce::uint8) v);
    return pixels;
}

std::vector<int> firstBytes (const std::vector<juce::uint8>& pixels)
{
    std::vector<int> values;
    for (size_t i = 0; i < pixels.size(); i += 4)
        values.push_back (pixels[i]);
    return values;
}
} // namespace

TEST (GlassBackdrop, IsAQuarterOfTheSnapshotAtLeastOnePixel)
{
    // Each backdrop side is a quarter of the source side, rounded down, and never less than one
    // pixel. 961 / 4 gives 240, and a height of 2 / 4 = 0 becomes 1.
    const std::tuple<int, int, int, int> cases[] = {
        { 961, 341, 240, 85 }, { 960, 340, 240, 85 }, { 1920, 680, 480, 170 },
        { 3, 3, 1, 1 },        { 1, 1, 1, 1 },        { 5, 2, 1, 1 },
        { 7, 40, 1, 10 },
    };

    for (const auto& [w, h, bw, bh] : cases)
    {
        const auto backdrop = kest::makeGlassBackdrop (noiseImage (w, h, w * h));
        EXPECT_EQ (backdrop.getWidth(), bw) << w << " x " << h;
        EXPECT_EQ (backdrop.getHeight(), bh) << w << " x " << h;
        EXPECT_EQ (backdrop.getFormat(), juce::Image::ARGB);
    }

    // An empty snapshot gives an invalid backdrop rather than a 1 x 1 one.
    EXPECT_FALSE (kest::makeGlassBackdrop ({}).isValid());
}

TEST (GlassBackdrop, HalvesByExactAveragingWhenThatReachesTheTarget)
{
    const std::tuple<int, int, int, int> cases[] = { { 961, 341, 240, 85 }, { 3, 3, 1, 1 }, { 8, 6, 2, 1 } };

    for (const auto& [w, h, tw, th] : cases)
    {
        const auto source = noiseImage (w, h, 7);
        auto expected = bytesOf (source);
        int cw = w, ch = h;

        // Halves while both sides are still at least twice the target. 961 x 341 goes to 480 x 170
        // and then to 240 x 85, where it stops.
        while (cw >= 2 * tw && ch >= 2 * th)
        {
            expected = halvedBytes (expected, cw, ch);
            cw /= 2;
            ch /= 2;
        }

        // These asserts hold the cases to ones where halving lands exactly on the target, so the
        // image must come out of pure averaging with no final stretch.
        ASSERT_EQ (cw, tw);
        ASSERT_EQ (ch, th);
        EXPECT_EQ (bytesOf (kest::downscaleImage (source, tw, th)), expected) << w << " x " << h;
    }
}

TEST (GlassBackdrop, ResamplesWhenHalvingMissesTheTarget)
{
    // 10 x 10 halves to 5 x 5, which is not 3 x 3: the last step stretches.
    juce::Image flat (juce::Image::RGB, 10, 10, false);
    // A flat colour survives any resampling unchanged, so the centre pixel can be compared
    // exactly, and an RGB source still comes back as ARGB.
    flat.clear (flat.getBounds(), juce::Colour (0xff204060));
    const auto small = kest::downscaleImage (flat, 3, 3);

    ASSERT_EQ (small.getWidth(), 3);
    ASSERT_EQ (small.getHeight(), 3);
    EXPECT_EQ (small.getFormat(), juce::Image::ARGB);
    EXPECT_EQ (small.getPixelAt (1, 1).getARGB(), 0xff204060u);
}

TEST (GlassBlur, BoxAverageOfLines)
{
    struct Case
    {
        const char* name;
        std::vector<juce::uint8> line;
        std::vector<int> expected;
    };

    // In the impulse case, every pixel within four places of index 6 has the 90 in its window and
    // gets 90 / 9 = 10. Pixels 0, 1, 11 and 12 miss it and stay 0.
    const Case cases[] = {
        // The window repeats the only pixel nine times.
        { "single pixel", greyLine ({ 77 }), { 77 } },
        { "uniform", greyLine ({ 50, 50, 50, 50, 50 }), { 50, 50, 50, 50, 50 } },
        // Every window holds at most one 8: nine values summing to 8 average to 0.
        { "truncates", greyLine ({ 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0 }), std::vector<int> (13, 0) },
        { "impulse", greyLine ({ 0, 0, 0, 0, 0, 0, 90, 0, 0, 0, 0, 0, 0 }), { 0, 0, 10, 10, 10, 10, 10, 10, 10, 10, 10, 0, 0 } },
        // Beyond the ends the end pixel repeats: 5 x 9 + 8 x 0 at the start.
        { "end repeats", greyLine ({ 9, 0, 0, 0, 0, 0, 0, 0, 0, 0 }), { 5, 4, 3, 2, 1, 0, 0, 0, 0, 0 } },
    };

    // Taken by value because cases is const and blurLine changes the line in place.
    for (auto c : cases)
    {
        blurLine (c.line);
        EXPECT_EQ (firstBytes (c.line), c.expected) << c.name;
    }

    // The four bytes of a pixel are filtered each on its own.
    std::vector<juce::uint8> channels { 9, 18, 27, 36 };
    // A single pixel whose four bytes differ comes back unchanged, so no byte was averaged with
    // its neighbours.
    blurLine (channels);
    EXPECT_EQ (channels, (std::vector<juce::uint8> { 9, 18, 27, 36 }));

    juce::uint8 untouched = 5;
    // A zero-length line with no scratch buffer must write nothing.
    kest::boxBlurPass (&untouched, 0, 4, 4, 9, nullptr);
    EXPECT_EQ (untouched, 5);
}

TEST (GlassBlur, AnIterationFiltersRowsAndColumnsAlike)
{
    // A one-pixel-wide image is left alone by the row passes and filtered by the
    // column passes, and the other way round: both must give the line's result.
    const int impulse[] = { 0, 0, 0, 0, 0, 0, 90, 0, 0, 0, 0, 0, 0 };
    const int expected[] = { 0, 0, 10, 10, 10, 10, 10, 10, 10, 10, 10, 0, 0 };

    for (const bool vertical : { false, true })
    {
        juce::Image image (juce::Image::ARGB, vertical ? 1 : 13, vertical ? 13 : 1, true, juce::SoftwareImageType());

        // The Colour arguments are red, green, blue and alpha, so the impulse goes into red and
        // alpha, and alpha is the value checked below.
        for (int i = 0; i < 13; ++i)
            image.setPixelAt (vertical ? 0 : i, vertical ? i : 0, juce::Colour ((juce::uint8) impulse[i], 0, 0, (juce::uint8) impulse[i]));

        kest::blurIteration (image);

        for (int i = 0; i < 13; ++i)
            EXPECT_EQ ((int) image.getPixelAt (vertical ? 0 : i, vertical ? i : 0).getAlpha(), expected[i])
                << (vertical ? "column " : "row ") << i;
    }
}

TEST (GlassBlur, UniformImageStaysUniform)
{
    juce::Image image (juce::Image::ARGB, 40, 12, false, juce::SoftwareImageType());
    image.clear (image.getBounds(), juce::Colour (0x80402010));
    const auto before = bytesOf (image);

    // Averages of equal values stay exact, and because the end pixel repeats past each edge, the
    // edges do not darken after three iterations either.
    for (int i = 0; i < 3; ++i)
        kest::blurIteration (image);

    EXPECT_EQ (bytesOf (image), before);
}
