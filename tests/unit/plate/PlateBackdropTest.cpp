/*
 * Tests the plate backdrop helpers. blurForPlate is compared with blurForPlateWithKernel on
 * generated images of several sizes in both formats. makePlateBackdrop is checked to snapshot a
 * parent at half its size and soften its edges. stretchInto is compared with a stretched
 * Graphics::drawImage, and opaqueArea is checked to map an image's opaque core into a larger area.
 * Two local helpers supply the inputs and measure the worst per-byte gap between two images.
 */
#include "kit/presets/PresetMetaPlateBackdrop.h"

#include "tests/support/JuceTestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The plate's backdrop: the two-pass blur gives the framework's 2-D kernel
// result to within one step, edges included, and the snapshot is taken at half
// the parent's size.
namespace
{
// The fixed seed gives the same pixels on every run. Each pixel starts as opaque noise. Columns
// whose x / 7 is a multiple of 3 (0–6, 21–27, …) turn white. The top-left block, a quarter of the
// width by a third of the height, gets a random alpha.
juce::Image busyImage (int w, int h, juce::Image::PixelFormat format = juce::Image::ARGB)
{
    juce::Image image (format, w, h, true, juce::SoftwareImageType());
    juce::Random random (1234);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Noise, hard stripes and a transparent corner: every kind of edge.
            auto colour = juce::Colour ((juce::uint32) random.nextInt()).withAlpha ((juce::uint8) 0xff);
            if ((x / 7) % 3 == 0)
                colour = juce::Colours::white;
            if (x < w / 4 && y < h / 3)
                colour = colour.withAlpha ((juce::uint8) random.nextInt (256));
            data.setPixelColour (x, y, colour);
        }

    return image;
}

// Reads width * 4 bytes per line using a's dimensions, so both images must be four-byte-per-pixel
// and the same size.
int largestByteDifference (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    int largest = 0;

    for (int y = 0; y < da.height; ++y)
        for (int i = 0; i < da.width * 4; ++i)
            largest = juce::jmax (largest, std::abs ((int) da.getLinePointer (y)[i] - (int) db.getLinePointer (y)[i]));

    return largest;
}
} // namespace

TEST (PlateBackdrop, TwoPassBlurMatchesTheFrameworkKernelWithinOneStep)
{
    // The 1×1, 27×1 and other small odd sizes put the blur's reach past every border at once.
    const juce::Point<int> sizes[] = { { 480, 170 }, { 1, 1 }, { 5, 3 }, { 13, 40 }, { 27, 1 } };

    for (const auto size : sizes)
    {
        for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
        {
            const auto source = busyImage (size.x, size.y, format);
            const auto fast = kest::blurForPlate (source);
            const auto reference = kest::blurForPlateWithKernel (source);

            ASSERT_EQ (fast.getBounds(), source.getBounds());
            // Even an RGB source comes back as ARGB, since the borders fade to transparent.
            ASSERT_EQ (fast.getFormat(), juce::Image::ARGB);
            // One step of tolerance covers rounding between the two passes and the single 2-D
            // kernel.
            EXPECT_LE (largestByteDifference (fast, reference), 1) << size.toString() << " format " << (int) format;
        }
    }
}

TEST (PlateBackdrop, UniformImageKeepsItsColourInsideAndFadesAtTheEdges)
{
    const juce::Colour colour (0xff4a201f);
    juce::Image source (juce::Image::RGB, 100, 60, false, juce::SoftwareImageType());
    source.clear (source.getBounds(), colour);

    const auto blurred = kest::blurForPlate (source);
    // Far enough from every border that the blur only averages equal pixels.
    EXPECT_EQ (blurred.getPixelAt (50, 30), colour);
    // Beyond the image counts as transparent, as it does for the kernel.
    EXPECT_LT (blurred.getPixelAt (0, 0).getAlpha(), 0xff);
    EXPECT_GT (blurred.getPixelAt (0, 0).getAlpha(), 0x40);
    EXPECT_LT (blurred.getPixelAt (0, 0).getAlpha(), blurred.getPixelAt (3, 3).getAlpha());
}

// The parent is 960×340, so the backdrop is expected at 480×170. The white/black edge at x = 480
// lands at 240 in the snapshot, while x = 100 and 380 lie beyond the blur's reach.
TEST (PlateBackdrop, SnapshotIsHalfTheParentAndBlurred)
{
    struct Striped : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colours::black);
            g.setColour (juce::Colours::white);
            g.fillRect (getLocalBounds().removeFromLeft (getWidth() / 2));
        }
    };

    Striped parent;
    parent.setSize (960, 340);
    const auto backdrop = kest::makePlateBackdrop (parent);
    ASSERT_TRUE (backdrop.isValid());
    EXPECT_EQ (backdrop.getWidth(), 480);
    EXPECT_EQ (backdrop.getHeight(), 170);
    EXPECT_EQ (backdrop.getPixelAt (100, 85), juce::Colour (juce::Colours::white));
    EXPECT_EQ (backdrop.getPixelAt (380, 85), juce::Colour (juce::Colours::black));

    const auto edge = backdrop.getPixelAt (240, 85); // the sharp edge, softened
    EXPECT_GT (edge.getRed(), 0x20);
    EXPECT_LT (edge.getRed(), 0xe0);

    juce::Component tiny;
    tiny.setSize (1, 300);
    // Half of a width of 1 is 0, so no snapshot is made; a never-sized component fails the same
    // way.
    EXPECT_FALSE (kest::makePlateBackdrop (tiny).isValid());
    juce::Component empty;
    EXPECT_FALSE (kest::makePlateBackdrop (empty).isValid());
}

TEST (PlateBackdrop, StretchGivesTheFrameworksStretchedDraw)
{
    const auto source = kest::blurForPlate (busyImage (480, 170));

    // With the editor scale, 900 × 1.0666667 ≈ 960, which is the parent's pixel width. The other
    // scales shrink or double that.
    for (const auto scale : { 0.8f, 1.0666667f, 2.1333334f })
    {
        const juce::Point<float> span { 900.0f * scale, 319.0f * scale };
        // Rounded up so a fractional last row or column still has pixels.
        juce::Image ours (juce::Image::ARGB, (int) std::ceil (span.x), (int) std::ceil (span.y), true, juce::SoftwareImageType());
        kest::stretchInto (source, ours, span);

        juce::Image theirs (juce::Image::ARGB, ours.getWidth(), ours.getHeight(), true, juce::SoftwareImageType());
        {
            juce::Graphics g (theirs);
            g.drawImage (source, { 0.0f, 0.0f, span.x, span.y }, juce::RectanglePlacement::stretchToFit);
        }

        // Away from the edges, where the framework fades the picture out over
        // the last half pixel and this repeats the edge.
        const auto inside = juce::Rectangle<int> ((int) span.x, (int) span.y).reduced (2);
        // Two steps of tolerance allow for the different resampling of the two paths.
        EXPECT_LE (largestByteDifference (ours.getClippedImage (inside), theirs.getClippedImage (inside)), 2)
            << "scale " << scale;
    }
}

TEST (PlateBackdrop, OpaqueAreaIsTheOpaqueCoreShrunkForResampling)
{
    const auto image = [] (int frame, bool hole)
    {
        juce::Image result (juce::Image::ARGB, 100, 60, true, juce::SoftwareImageType());
        result.clear (result.getBounds().reduced (frame), juce::Colours::darkred);
        if (hole)
            result.setPixelAt (50, 30, juce::Colours::darkred.withAlpha (0.5f));
        return result;
    };

    // The 100×60 image maps onto 200×120, so one image pixel is two area pixels. With frame 3 the
    // core starts at 3 × 2 = 6, giving 10 + 6 = 16 and 20 + 6 = 26, then loses 2 more per side:
    // (18, 28, 184, 104).
    const juce::Rectangle<int> area { 10, 20, 200, 120 }; // stretched twice over
    EXPECT_EQ (kest::opaqueArea (image (0, false), area), juce::Rectangle<int> (12, 22, 196, 116));
    EXPECT_EQ (kest::opaqueArea (image (3, false), area), juce::Rectangle<int> (18, 28, 184, 104));
    EXPECT_TRUE (kest::opaqueArea (image (3, true), area).isEmpty()) << "a see-through pixel inside";
    // reduced (30) on a height of 60 leaves an empty rectangle, so nothing is cleared. A
    // default-constructed image also yields an empty result.
    EXPECT_TRUE (kest::opaqueArea (image (30, false), area).isEmpty()) << "nothing opaque";
    EXPECT_TRUE (kest::opaqueArea ({}, area).isEmpty());
}
