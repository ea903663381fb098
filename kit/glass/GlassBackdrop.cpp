/*
 * Builds a blurred, reduced copy of an image. downscaleImage converts the source to software ARGB,
 * halves it by 2 x 2 averages while both sides stay at or above twice the target, and resamples
 * only if the size is still off. blurIteration then runs boxBlurPass over every row and then every
 * column. makeGlassBackdrop chains them: a quarter size, then three iterations. The byte loops
 * assume four bytes per pixel, which the ARGB conversion provides.
 */
#include "kit/glass/GlassBackdrop.h"

#include <vector>

namespace kest
{
namespace
{
constexpr int blurRadius = 4;
constexpr int blurDivisor = 2 * blurRadius + 1;

juce::Image halved (const juce::Image& source)
{
    // Integer halving drops an odd last row or column: a 5 x 3 source gives 2 x 1, and its column
    // 4 and row 2 are never read.
    const auto w = source.getWidth() / 2;
    const auto h = source.getHeight() / 2;
    juce::Image result (juce::Image::ARGB, w, h, false, juce::SoftwareImageType());

    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < h; ++y)
    {
        const auto* top = in.getLinePointer (2 * y);
        const auto* bottom = in.getLinePointer (2 * y + 1);
        auto* dest = out.getLinePointer (y);

        for (int x = 0; x < w; ++x)
        {
            const auto* a = top + 2 * x * in.pixelStride;
            const auto* b = bottom + 2 * x * in.pixelStride;
            auto* d = dest + x * out.pixelStride;

            for (int c = 0; c < 4; ++c)
                d[c] = (juce::uint8) ((a[c] + a[c + in.pixelStride] + b[c] + b[c + in.pixelStride] + 2) >> 2);
        }
    }

    return result;
}
} // namespace

juce::Image downscaleImage (const juce::Image& source, int width, int height)
{
    // Converted to a software ARGB image so the byte loops below always see four-byte pixels.
    auto current = juce::SoftwareImageType().convert (source).convertedToFormat (juce::Image::ARGB);

    // For example, 1000 x 800 to 250 x 200 halves to 500 x 400, then to 250 x 200, and returns
    // without resampling; a 1000 x 1 source cannot halve at all and goes straight to the resample.
    while (current.getWidth() >= 2 * width && current.getHeight() >= 2 * height)
        current = halved (current);

    if (current.getWidth() == width && current.getHeight() == height)
        return current;

    juce::Image result (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (result);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (current, { 0.0f, 0.0f, (float) width, (float) height }, juce::RectanglePlacement::stretchToFit);
    return result;
}

void boxBlurPass (juce::uint8* line, int length, int step, int radius, int divisor, int* scratch)
{
    if (length <= 0)
        return;

    // The four bytes of a pixel run side by side, each with its own sum.
    const auto last = length - 1;
    const auto pixel = [line, step, last] (int i) { return line + juce::jlimit (0, last, i) * step; };
    int sum[4] = {};

    for (int j = -radius; j <= radius; ++j)
        for (int c = 0; c < 4; ++c)
            sum[c] += pixel (j)[c];

    for (int i = 0; i < length; ++i)
    {
        const auto* entering = pixel (i + 1 + radius);
        const auto* leaving = pixel (i - radius);

        for (int c = 0; c < 4; ++c)
        {
            // The average is stored before the window slides, so output i is the mean of pixels i
            // - radius through i + radius. At i = 0 with radius 4, pixel 0 counts five times
            // because the clamped indices repeat it.
            scratch[4 * i + c] = sum[c] / divisor;
            sum[c] += entering[c] - leaving[c];
        }
    }

    // Results wait in scratch because writing them in place would feed blurred values into sums
    // still to come.
    for (int i = 0; i < length; ++i)
        for (int c = 0; c < 4; ++c)
            line[i * step + c] = (juce::uint8) scratch[4 * i + c];
}

void blurIteration (juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    std::vector<int> scratch ((size_t) (4 * juce::jmax (data.width, data.height)), 0);

    for (int y = 0; y < data.height; ++y)
        boxBlurPass (data.getLinePointer (y), data.width, data.pixelStride, blurRadius, blurDivisor, scratch.data());

    for (int x = 0; x < data.width; ++x)
        boxBlurPass (data.getPixelPointer (x, 0), data.height, data.lineStride, blurRadius, blurDivisor, scratch.data());
}

juce::Image makeGlassBackdrop (const juce::Image& snapshot)
{
    if (! snapshot.isValid())
        return {};

    auto backdrop = downscaleImage (snapshot, juce::jmax (1, snapshot.getWidth() / 4),
                                    juce::jmax (1, snapshot.getHeight() / 4));

    for (int i = 0; i < 3; ++i)
        blurIteration (backdrop);

    return backdrop;
}
} // namespace kest
