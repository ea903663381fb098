/*
 * Decodes generated artwork into grids of double RGBA values, halves a grid with a separable
 * Lanczos-3 filter, and measures how far two grids differ. A check typically loads both sizes with
 * loadGeneratedArt and takes their pixels with Pixels::of. It then reduces the larger one with
 * halveLanczos3 and passes the pair to difference. Every grid is row-major, and `at` and the
 * writers here index it the same way.
 */
#include "ArtworkComparison.h"

#include "ResourceBuildPaths.h"

#include <cmath>

namespace artcheck
{
juce::Image loadGeneratedArt (const juce::String& fileName)
{
    return juce::ImageFileFormat::loadFrom (juce::File (VAMOR_ART_FOLDER).getChildFile (fileName));
}

// ARGB pixels are read as stored, and RGB pixels get alpha 255. Any other format copies its one
// byte into all four channels.
Pixels Pixels::of (const juce::Image& image, juce::Rectangle<int> area)
{
    if (area.isEmpty())
        area = image.getBounds();

    Pixels p;
    p.width = area.getWidth();
    p.height = area.getHeight();
    p.values.resize ((size_t) (p.width * p.height));
    auto shared = image; // BitmapData of an area takes a non-const image; this shares the pixels
    const juce::Image::BitmapData data (shared, area.getX(), area.getY(), p.width, p.height, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < p.height; ++y)
    {
        for (int x = 0; x < p.width; ++x)
        {
            auto& v = p.values[(size_t) (y * p.width + x)];
            const auto* pixel = data.getPixelPointer (x, y);

            if (data.pixelFormat == juce::Image::ARGB)
            {
                const auto& argb = *reinterpret_cast<const juce::PixelARGB*> (pixel);
                v = { (double) argb.getRed(), (double) argb.getGreen(), (double) argb.getBlue(), (double) argb.getAlpha() };
            }
            else if (data.pixelFormat == juce::Image::RGB)
            {
                const auto& rgb = *reinterpret_cast<const juce::PixelRGB*> (pixel);
                v = { (double) rgb.getRed(), (double) rgb.getGreen(), (double) rgb.getBlue(), 255.0 };
            }
            else
            {
                const auto a = (double) *pixel;
                v = { a, a, a, a };
            }
        }
    }
    return p;
}

namespace
{
// Computes sinc(x)·sinc(x/3) in closed form. The zero case avoids dividing by zero, and the kernel
// is cut off at |x| ≥ 3.
double lanczos3 (double x)
{
    if (x == 0.0)
        return 1.0;
    if (std::abs (x) >= 3.0)
        return 0.0;
    const auto px = juce::MathConstants<double>::pi * x;
    return 3.0 * std::sin (px) * std::sin (px / 3.0) / (px * px);
}
} // namespace

Pixels halveLanczos3 (const Pixels& source)
{
    Pixels out;
    // Integer halving drops an odd last row or column; a width of 5 gives 2.
    out.width = source.width / 2;
    out.height = source.height / 2;
    out.values.assign ((size_t) (out.width * out.height), {});

    // Output pixel i covers source pixels 2i and 2i + 1; the kernel is stretched
    // by two and sampled at the source pixel centres within its reach.
    std::vector<double> weights;
    // The centre of output pixel i lies at source position 2i + 0.5, so source pixel 2i + k is (k
    // − 0.5) / 2 output pixels away. Only k = -5..6 falls inside the kernel's reach of 3, from
    // -2.75 to 2.75, which gives 12 taps.
    for (int k = -5; k <= 6; ++k)
        weights.push_back (lanczos3 (((double) k - 0.5) / 2.0));
    // Normalising the weights to sum to 1 keeps a flat area at its own value.
    auto sum = 0.0;
    for (auto w : weights)
        sum += w;
    for (auto& w : weights)
        w /= sum;

    auto pick = [] (int i, int lo, int hi) { return juce::jlimit (lo, hi, i); };

    for (int oy = 0; oy < out.height; ++oy)
    {
        for (int ox = 0; ox < out.width; ++ox)
        {
            std::array<double, 4> acc {};
            for (size_t j = 0; j < weights.size(); ++j)
            {
                // Tap j reads source row 2·oy + (j − 5), clamped so edge pixels repeat.
                const auto sy = pick (2 * oy - 5 + (int) j, 0, source.height - 1);
                for (size_t i = 0; i < weights.size(); ++i)
                {
                    const auto sx = pick (2 * ox - 5 + (int) i, 0, source.width - 1);
                    const auto w = weights[i] * weights[j];
                    const auto& s = source.at (sx, sy);
                    for (size_t c = 0; c < 4; ++c)
                        acc[c] += w * s[c];
                }
            }

            // Negative lobes can overshoot. Alpha is held to 0..255 and each colour to 0..alpha,
            // so the result stays valid premultiplied data.
            acc[3] = juce::jlimit (0.0, 255.0, acc[3]);
            for (size_t c = 0; c < 3; ++c)
                acc[c] = juce::jlimit (0.0, acc[3], acc[c]);
            out.values[(size_t) (oy * out.width + ox)] = acc;
        }
    }
    return out;
}

Difference difference (const Pixels& a, const Pixels& b, juce::Rectangle<int> area)
{
    // Only the overlap of the two grids, taken from the origin, is compared.
    area = area.getIntersection ({ juce::jmin (a.width, b.width), juce::jmin (a.height, b.height) });
    Difference d;
    auto sumSquares = 0.0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            for (size_t c = 0; c < 4; ++c)
            {
                const auto e = std::abs (a.at (x, y)[c] - b.at (x, y)[c]);
                sumSquares += e * e;
                d.max = juce::jmax (d.max, e);
            }
        }
    }

    if (! area.isEmpty())
        d.rms = std::sqrt (sumSquares / (4.0 * area.getWidth() * area.getHeight()));
    return d;
}
} // namespace artcheck
