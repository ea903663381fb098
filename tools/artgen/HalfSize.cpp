#include "HalfSize.h"

#include <array>
#include <cmath>
#include <vector>

namespace artgen
{
namespace
{
// Output pixel i covers source pixels 2i and 2i + 1. The kernel, stretched to
// the output's pixel size, reaches three output pixels either side: source
// pixels 2i - 5 to 2i + 6, the same twelve weights for every i.
constexpr int taps = 12, firstTap = -5;

std::array<float, taps> lanczosWeights()
{
    std::array<double, taps> w {};
    auto sum = 0.0;

    for (int k = 0; k < taps; ++k)
    {
        const auto x = ((double) (firstTap + k) - 0.5) * 0.5; // source centre to output centre, in output pixels
        const auto px = juce::MathConstants<double>::pi * x;
        w[(size_t) k] = 3.0 * std::sin (px) * std::sin (px / 3.0) / (px * px); // x is never 0
        sum += w[(size_t) k];
    }

    std::array<float, taps> normalised {};
    for (size_t k = 0; k < w.size(); ++k)
        normalised[k] = (float) (w[k] / sum);
    return normalised;
}

using Rgba = std::array<float, 4>; // premultiplied, alpha last

Rgba read (const juce::Image::BitmapData& data, int x, int y)
{
    const auto* p = data.getPixelPointer (x, y);
    if (data.pixelFormat == juce::Image::ARGB)
    {
        const auto& argb = *reinterpret_cast<const juce::PixelARGB*> (p);
        return { (float) argb.getRed(), (float) argb.getGreen(), (float) argb.getBlue(), (float) argb.getAlpha() };
    }
    const auto& rgb = *reinterpret_cast<const juce::PixelRGB*> (p);
    return { (float) rgb.getRed(), (float) rgb.getGreen(), (float) rgb.getBlue(), 255.0f };
}

// Lanczos overshoots at hard edges: keep what an 8-bit premultiplied pixel can hold.
void write (juce::Image::BitmapData& data, int x, int y, const Rgba& v)
{
    const auto a = (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (v[3]));
    auto channel = [a] (float c) { return (juce::uint8) juce::jlimit (0, (int) a, juce::roundToInt (c)); };
    auto* p = data.getPixelPointer (x, y);

    if (data.pixelFormat == juce::Image::ARGB)
        reinterpret_cast<juce::PixelARGB*> (p)->setARGB (a, channel (v[0]), channel (v[1]), channel (v[2]));
    else
        reinterpret_cast<juce::PixelRGB*> (p)->setARGB (255, channel (v[0]), channel (v[1]), channel (v[2]));
}
} // namespace

juce::Image halfSize (const juce::Image& source, int frames)
{
    jassert (source.getFormat() == juce::Image::ARGB || source.getFormat() == juce::Image::RGB);
    const auto weights = lanczosWeights();
    const auto w = source.getWidth() / 2, sourceFrameHeight = source.getHeight() / frames;
    jassert (source.getWidth() % 2 == 0 && sourceFrameHeight % 2 == 0 && sourceFrameHeight * frames == source.getHeight());
    const auto frameHeight = sourceFrameHeight / 2;
    juce::Image result (source.getFormat(), w, frameHeight * frames, true, juce::SoftwareImageType());

    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
    std::vector<Rgba> line ((size_t) source.getWidth());
    std::vector<Rgba> rows ((size_t) (w * sourceFrameHeight)); // one frame, reduced across

    for (int frame = 0; frame < frames; ++frame)
    {
        const auto top = frame * sourceFrameHeight;

        // Across: every source row of the frame to half width, edges repeated.
        for (int y = 0; y < sourceFrameHeight; ++y)
        {
            for (int x = 0; x < source.getWidth(); ++x)
                line[(size_t) x] = read (in, x, top + y);

            for (int x = 0; x < w; ++x)
            {
                Rgba sum {};
                for (int k = 0; k < taps; ++k)
                {
                    const auto& v = line[(size_t) juce::jlimit (0, source.getWidth() - 1, 2 * x + firstTap + k)];
                    for (size_t c = 0; c < 4; ++c)
                        sum[c] += weights[(size_t) k] * v[c];
                }
                rows[(size_t) (y * w + x)] = sum;
            }
        }

        // Down: within the frame only, so no frame bleeds into its neighbour.
        for (int y = 0; y < frameHeight; ++y)
        {
            for (int x = 0; x < w; ++x)
            {
                Rgba sum {};
                for (int k = 0; k < taps; ++k)
                {
                    const auto sy = juce::jlimit (0, sourceFrameHeight - 1, 2 * y + firstTap + k);
                    const auto& v = rows[(size_t) (sy * w + x)];
                    for (size_t c = 0; c < 4; ++c)
                        sum[c] += weights[(size_t) k] * v[c];
                }
                write (out, x, frame * frameHeight + y, sum);
            }
        }
    }
    return result;
}
} // namespace artgen
