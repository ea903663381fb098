/*
 * Makes the blurred picture the preset plate draws behind its card: makePlateBackdrop snapshots a
 * component at half scale and hands it to blurForPlate. blurForPlate blurs in two passes, rows
 * into a float buffer and then columns into a new ARGB software image, with one line of weights
 * taken from the framework's 13-tap Gaussian kernel. blurForPlateWithKernel applies that same
 * kernel in a single two-dimensional pass. Each returns a null image for an invalid source.
 */
#include "kit/PresetMetaPlateBackdrop.h"

#include <array>
#include <vector>

namespace kest
{
namespace
{
constexpr int kernelSize = 13;
constexpr int kernelHalf = kernelSize / 2;
constexpr float snapshotScale = 0.5f;

void makeKernel (juce::ImageConvolutionKernel& kernel)
{
    // Both blur paths build their kernel here, so the one-pass and two-pass blurs share a radius.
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

    // Summing each column leaves one weight per tap, and the framework scales the kernel to a
    // total of one, so the line also sums to one.
    for (int x = 0; x < kernelSize; ++x)
        for (int y = 0; y < kernelSize; ++y)
            weights[(size_t) x] += kernel.getKernelValue (x, y);

    return weights;
}
} // namespace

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
    // Four bytes a pixel, each channel blurred on its own in stored order.
    const auto rowLength = (size_t) w * 4;
    // Static, so the kernel is built only on the first call.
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
                // Taps past the edge are dropped, not rescaled: at x = 0 only taps 6 to 12 count,
                // a little over half the weight, so borders fade.
                const auto first = juce::jmax (0, x - kernelHalf);
                const auto last = juce::jmin (w - 1, x + kernelHalf);

                for (int sx = first; sx <= last; ++sx)
                {
                    const auto weight = weights[(size_t) (sx - x + kernelHalf)];
                    const auto* p = src + sx * in.pixelStride;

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
        // Reset for each output row, since every row sums its own window of rows.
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

juce::Image makePlateBackdrop (juce::Component& component)
{
    // A half-scale snapshot of a component under two pixels across would be empty.
    if (component.getWidth() < 2 || component.getHeight() < 2)
        return {};

    // At half scale a 400 by 300 component gives a 200 by 150 backdrop.
    return blurForPlate (component.createComponentSnapshot (component.getLocalBounds(), true, snapshotScale));
}
} // namespace kest
