#include "ArtworkComparison.h"
#include "resources/PanelImages.h"

#include <gtest/gtest.h>

// The 1x artwork must look like the 2x artwork reduced by a good filter: small
// print drawn straight at 1x comes out with the wrong shapes (a 5 that reads as
// a 6), and thin lines and pointers come out stepped.
namespace
{
struct Region
{
    const char* name;
    juce::Rectangle<int> area; // canvas pixels
};

// Everything printed small on the plate, and the plate as a whole.
const Region backgroundRegions[] = {
    { "gain-reduction numbers", { 296, 27, 342, 19 } },
    { "gain-reduction caption", { 400, 71, 142, 15 } },
    { "output meter numbers", { 688, 38, 33, 206 } },
    { "output meter caption", { 695, 245, 80, 35 } },
    { "amount scale and caption", { 270, 90, 164, 166 } },
    { "release scale and caption", { 460, 86, 80, 84 } },
    { "mix scale and caption", { 460, 178, 95, 88 } },
    { "output scale and caption", { 574, 82, 104, 88 } },
    { "name block", { 30, 20, 205, 108 } },
    { "mode captions", { 36, 152, 165, 74 } },
    { "attack and detector captions", { 580, 178, 92, 102 } },
    { "right-hand captions", { 815, 20, 100, 232 } },
    { "whole plate", { 0, 0, 960, 300 } },
};

// What storage explains. The background: the JPEG noise of both files (about
// 1.2 to 2.2 levels rms per region, 21 at most). The strips are lossless, but
// PNG keeps colour unpremultiplied, which costs up to 2.5 levels at low alpha.
// Small print drawn straight at 1x differs by 4 to 15 levels rms per region
// and by 60 to 185 levels at single pixels.
constexpr double backgroundRms = 3.0, backgroundMax = 32.0;
constexpr double stripRms = 0.6, stripMax = 3.0;

juce::String figures (const artcheck::Difference& d)
{
    return "rms " + juce::String (d.rms, 2) + ", max " + juce::String (d.max, 0);
}
} // namespace

TEST (ArtworkScales, TheBackgroundAt1xIsThe2xReducedRegionByRegion)
{
    const auto small = artcheck::loadGeneratedArt ("bg_1x.jpg");
    const auto large = artcheck::loadGeneratedArt ("bg_2x.jpg");
    ASSERT_TRUE (small.isValid() && large.isValid());
    ASSERT_EQ (large.getBounds(), small.getBounds() * 2);

    const auto reference = artcheck::halveLanczos3 (artcheck::Pixels::of (large));
    const auto actual = artcheck::Pixels::of (small);

    for (const auto& region : backgroundRegions)
    {
        const auto d = artcheck::difference (actual, reference, region.area);
        EXPECT_LE (d.rms, backgroundRms) << region.name << ": " << figures (d);
        EXPECT_LE (d.max, backgroundMax) << region.name << ": " << figures (d);
    }
}

TEST (ArtworkScales, EveryStripAt1xIsThe2xReducedFrameByFrame)
{
    auto* parts = layoutResource()["parts"].getDynamicObject();
    ASSERT_NE (parts, nullptr);

    for (const auto& property : parts->getProperties())
    {
        const auto name = property.name.toString();
        const auto frames = (int) property.value["frames"];
        juce::StringArray images { name };
        if (property.value["kind"] == "knob")
            images.add (name + "_shadow");

        for (const auto& image : images)
        {
            const auto small = artcheck::loadGeneratedArt (image + "_1x.png");
            const auto large = artcheck::loadGeneratedArt (image + "_2x.png");
            ASSERT_TRUE (small.isValid() && large.isValid()) << image;
            ASSERT_EQ (large.getBounds(), small.getBounds() * 2) << image;

            // Each frame alone: the filter must not reach into the next frame.
            const auto count = image == name ? frames : 1;
            const auto frameHeight = small.getHeight() / count;
            artcheck::Difference worst;
            auto worstFrame = 0;

            for (int frame = 0; frame < count; ++frame)
            {
                const juce::Rectangle<int> area (0, frame * frameHeight, small.getWidth(), frameHeight);
                const auto reference = artcheck::halveLanczos3 (artcheck::Pixels::of (large, area * 2));
                const auto d = artcheck::difference (artcheck::Pixels::of (small, area), reference,
                                                     { small.getWidth(), frameHeight });
                if (d.rms > worst.rms)
                    worstFrame = frame;
                worst = { juce::jmax (worst.rms, d.rms), juce::jmax (worst.max, d.max) };
            }

            EXPECT_LE (worst.rms, stripRms) << image << ", frame " << worstFrame << ": " << figures (worst);
            EXPECT_LE (worst.max, stripMax) << image << ": " << figures (worst);
        }
    }
}
