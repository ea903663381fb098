/*
 * Makes the plate's backdrop and its image helpers. A half-scale snapshot of the component is
 * blurred with a 13-tap Gaussian, and two blurs are given: blurForPlateWithKernel() applies the
 * framework's 2D kernel, while blurForPlate() runs the same weights as a row pass and then a
 * column pass. stretchInto() resamples an image bilinearly in fixed point into a larger or smaller
 * destination. opaqueArea() finds an inner rectangle of an image with no see-through pixels and
 * maps it into the area the image is drawn over.
 */
#include "kit/presets/PresetMetaPlateBackdrop.h"

#include <array>
#include <cmath>
#include <vector>

namespace kest
{
namespace
{
constexpr int kernelSize = 13;
constexpr int kernelHalf = kernelSize / 2;
// The snapshot is taken at half the component's size.
constexpr float snapshotScale = 0.5f;

void makeKernel (juce::ImageConvolutionKernel& kernel)
{
    // Both blurs take their weights from this one call, so they agree.
    kernel.createGaussianBlur (6.0f);
}

juce::Image softwareArgb (const juce::Image& source)
{
    return juce::SoftwareImageType().convert (source).convertedToFormat (juce::Image::ARGB);
}

// A Gaussian kernel is the product of one line of weights with itself, and each
// line is the kernel's column sum, so the two passes use the framework's weights.
std::array<float, kernelSize> lineWeights()
{
    juce::ImageConvolutionKernel kernel (kernelSize);
    makeKernel (kernel);
    std::array<float, kernelSize> weights {};

    // Summing each column of the 2D kernel gives the 1D weight for that offset.
    for (int x = 0; x < kernelSize; ++x)
        for (int y = 0; y < kernelSize; ++y)
            weights[(size_t) x] += kernel.getKernelValue (x, y);

    return weights;
}
} // namespace

// Full 2D convolution: 13 x 13 taps per pixel, against 26 for the two passes of blurForPlate().
juce::Image blurForPlateWithKernel (const juce::Image& source)
{
    if (! source.isValid())
        return {};

    const auto image = softwareArgb (source);
    juce::Image result (juce::Image::ARGB, image.getWidth(), image.getHeight(), true, juce::SoftwareImageType());
    juce::ImageConvolutionKernel kernel (kernelSize);
    makeKernel (kernel);
    kernel.applyToImage (result, image, result.getBounds());
    return result;
}

juce::Image blurForPlate (const juce::Image& source)
{
    if (! source.isValid())
        return {};

    const auto image = softwareArgb (source);
    const auto w = image.getWidth();
    const auto h = image.getHeight();
    const auto rowLength = (size_t) w * 4;
    // The weights are computed once, on the first call, and shared by every later call.
    static const auto weights = lineWeights();

    // Rows first, kept as floats so the result rounds once, as the kernel's does.
    std::vector<float> rows (rowLength * (size_t) h, 0.0f);
    {
        const juce::Image::BitmapData in (image, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < h; ++y)
        {
            const auto* src = in.getLinePointer (y);
            auto* out = rows.data() + rowLength * (size_t) y;

            for (int x = 0; x < w; ++x)
            {
                // Near an edge the window is cut short and not renormalised, so border pixels get
                // less total weight.
                const auto first = juce::jmax (0, x - kernelHalf);
                const auto last = juce::jmin (w - 1, x + kernelHalf);

                for (int sx = first; sx <= last; ++sx)
                {
                    const auto weight = weights[(size_t) (sx - x + kernelHalf)];
                    const auto* p = src + sx * in.pixelStride;

                    // All four bytes, alpha included, are weighted alike, in the image's own byte
                    // order.
                    for (int c = 0; c < 4; ++c)
                        out[x * 4 + c] += weight * (float) p[c];
                }
            }
        }
    }

    juce::Image result (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
    std::vector<float> sum (rowLength);

    for (int y = 0; y < h; ++y)
    {
        std::fill (sum.begin(), sum.end(), 0.0f);
        const auto first = juce::jmax (0, y - kernelHalf);
        const auto last = juce::jmin (h - 1, y + kernelHalf);

        for (int sy = first; sy <= last; ++sy)
        {
            const auto weight = weights[(size_t) (sy - y + kernelHalf)];
            const auto* row = rows.data() + rowLength * (size_t) sy;

            for (size_t i = 0; i < rowLength; ++i)
                sum[i] += weight * row[i];
        }

        auto* dest = out.getLinePointer (y);

        for (size_t i = 0; i < rowLength; ++i)
            dest[i] = (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (sum[i]));
    }

    return result;
}

// span is the size in destination pixels that the whole source is stretched over; destination
// pixels beyond it repeat the clamped last source pixel. Example: 200 source columns over a span
// of 400 give a step of 0.5. Column 1 lands at 1.5 x 0.5 - 0.5 = 0.25, so it reads sources 0 and 1
// with weight 64.
void stretchInto (const juce::Image& source, juce::Image& dest, juce::Point<float> span)
{
    if (! source.isValid() || ! dest.isValid() || span.x <= 0.0f || span.y <= 0.0f)
        return;

    const auto image = softwareArgb (source);
    const auto sw = image.getWidth();
    const auto sh = image.getHeight();
    const auto width = dest.getWidth();

    // Per target column or row: the two source pixels either side of its
    // centre and the weight of the second, in 1/256ths.
    struct Tap
    {
        int first, second, weight;
    };

    const auto taps = [] (int count, int sourceCount, float spanLength)
    {
        std::vector<Tap> result ((size_t) count);
        const auto step = (float) sourceCount / spanLength;

        for (int i = 0; i < count; ++i)
        {
            // Pixel centres are matched, and the position is clamped to the source, so the first
            // and last columns do not reach outside it.
            const auto at = juce::jlimit (0.0f, (float) (sourceCount - 1), ((float) i + 0.5f) * step - 0.5f);
            const auto first = juce::jmin ((int) at, sourceCount - 1);
            result[(size_t) i] = { first, juce::jmin (first + 1, sourceCount - 1), juce::roundToInt ((at - (float) first) * 256.0f) };
        }

        return result;
    };

    const auto columns = taps (width, sw, span.x);
    const auto rows = taps (dest.getHeight(), sh, span.y);
    const juce::Image::BitmapData in (image, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (dest, juce::Image::BitmapData::writeOnly);

    // A source row stretched across, kept at 8 extra bits; rows go down in
    // order, so the two last made are all that is ever needed.
    std::vector<int> made[2] { std::vector<int> ((size_t) width * 4), std::vector<int> ((size_t) width * 4) };
    int madeRow[2] { -1, -1 };

    const auto across = [&] (int sy, int keep) -> const int*
    {
        for (int slot = 0; slot < 2; ++slot)
            if (madeRow[slot] == sy)
                return made[slot].data();

        // The slot holding the partner row of the pair is kept, and the other slot is overwritten.
        const auto slot = madeRow[0] == keep ? 1 : 0;
        const auto* src = in.getLinePointer (sy);
        auto* row = made[slot].data();

        for (int x = 0; x < width; ++x)
        {
            const auto& t = columns[(size_t) x];
            const auto* a = src + t.first * in.pixelStride;
            const auto* b = src + t.second * in.pixelStride;

            for (int c = 0; c < 4; ++c)
                row[x * 4 + c] = a[c] * (256 - t.weight) + b[c] * t.weight;
        }

        madeRow[slot] = sy;
        return row;
    };

    for (int y = 0; y < dest.getHeight(); ++y)
    {
        const auto& t = rows[(size_t) y];
        const auto* a = across (t.first, t.second);
        const auto* b = across (t.second, t.first);
        auto* target = out.getLinePointer (y);

        for (int i = 0; i < width * 4; ++i)
            target[i] = (juce::uint8) ((a[i] * (256 - t.weight) + b[i] * t.weight + 32768) >> 16);
    }
}

// Returns an area-space rectangle over which the image has no pixel with alpha below 0xff. It is
// empty for an invalid image, an empty area, or an image with no such core.
juce::Rectangle<int> opaqueArea (const juce::Image& image, juce::Rectangle<int> area)
{
    if (! image.isValid() || area.isEmpty())
        return {};

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    const auto clearShare = [&data] (juce::Rectangle<int> r)
    {
        int clear = 0;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                clear += data.getPixelColour (x, y).getAlpha() != 0xff ? 1 : 0;
        return r.isEmpty() ? 0.0f : (float) clear / (float) (r.getWidth() * r.getHeight());
    };

    // Peel off the edge row or column with the most see-through pixels until
    // no edge has any.
    auto core = image.getBounds();

    // Each round removes the edge with the largest share of non-opaque pixels. The loop ends when
    // all four edges are fully opaque or nothing is left.
    while (! core.isEmpty())
    {
        const juce::Rectangle<int> edges[] = { core.withHeight (1), core.withTop (core.getBottom() - 1), core.withWidth (1),
                                               core.withLeft (core.getRight() - 1) };
        int worst = 0;
        float worstShare = 0.0f;

        for (int i = 0; i < 4; ++i)
        {
            if (const auto share = clearShare (edges[i]); share > worstShare)
            {
                worst = i;
                worstShare = share;
            }
        }

        if (worstShare == 0.0f)
            break;

        if (worst == 0)
            core.removeFromTop (1);
        else if (worst == 1)
            core.removeFromBottom (1);
        else if (worst == 2)
            core.removeFromLeft (1);
        else
            core.removeFromRight (1);
    }

    // The core is stepped in by one pixel. Its edges alone say nothing of its inside, so the whole
    // interior is then checked.
    core = core.reduced (1);

    if (core.isEmpty() || clearShare (core) > 0.0f)
        return {};

    // Example: an image 100 wide drawn into an area 400 wide at x 10 maps image x 5 to 30.
    const auto toArea = juce::AffineTransform::scale ((float) area.getWidth() / (float) image.getWidth(),
                                                      (float) area.getHeight() / (float) image.getHeight())
                            .translated (area.getPosition().toFloat());
    const auto r = core.toFloat().transformedBy (toArea);
    // Left and top are rounded up and right and bottom down, so the result stays inside the mapped
    // core.
    return juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (r.getX()), (int) std::ceil (r.getY()),
                                                     (int) std::floor (r.getRight()), (int) std::floor (r.getBottom()));
}

juce::Image makePlateBackdrop (juce::Component& component)
{
    // A half-scale snapshot of a component under two pixels across would be empty.
    if (component.getWidth() < 2 || component.getHeight() < 2)
        return {};

    // The snapshot includes the component's children.
    return blurForPlate (component.createComponentSnapshot (component.getLocalBounds(), true, snapshotScale));
}
} // namespace kest
