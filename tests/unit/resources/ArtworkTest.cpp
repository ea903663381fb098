/*
 * Checks the generated panel artwork by sampling pixel brightness. Knob pointers must sit where
 * each frame's angle puts them, lamp and LED strips must be brighter in their second frame, the
 * background must be opaque and dark, and each control's printed label must fill the box the
 * layout gives it. Positions come from the layout resource through partBounds and images from
 * filmStripImage, so the layout and the artwork are tested against each other.
 */
#include "resources/PanelImages.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Returns the highest perceived brightness in the square of side 2 * reach + 1 around the
// truncated point. With reach 0 it reads the single pixel.
float brightness (const juce::Image& image, juce::Point<float> at, int reach)
{
    auto best = 0.0f;
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
            best = juce::jmax (best, image.getPixelAt ((int) at.x + dx, (int) at.y + dy).getPerceivedBrightness());
    return best;
}

// Averages brightness weighted by alpha over the area, so transparent pixels count as dark.
float meanBrightness (const juce::Image& image, juce::Rectangle<int> area)
{
    double sum = 0.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            sum += c.getPerceivedBrightness() * c.getFloatAlpha();
        }
    return (float) (sum / (double) area.getWidth() / (double) area.getHeight());
}
} // namespace

// Frame 0 is the control's minimum (pointer at 7:30), frame 127 its maximum (4:30).
TEST (Artwork, KnobPointerSweepsClockwiseAcrossTheFrames)
{
    const auto& parts = layoutResource()["parts"];

    for (const auto* name : { "amount", "release", "mix", "output" })
    {
        const auto& part = parts[name];
        const auto box = partBounds (part["box"]);
        const auto radius = (float) part["radius"];
        // Makes the centre relative to the part's box, because each strip frame is cut to that
        // box. It is multiplied by 1 or 2 below.
        const juce::Point<float> centre ((float) part["centre"][0] - box.getX(), (float) part["centre"][1] - box.getY());

        for (const int scale : { 1, 2 })
        {
            const auto strip = filmStripImage (name, scale == 2, "png");
            // Knob strips stack 128 frames vertically, so frame n starts at row n * frameHeight.
            const auto frameHeight = strip.getHeight() / 128;

            for (const int frame : { 0, 32, 64, 96, 127 })
            {
                // The angle is measured clockwise from 12 o'clock. Frame 0 gives -0.75π (7:30),
                // frame 127 gives +0.75π (4:30), and frame 64 gives about 0.006π, just past
                // straight up.
                const auto angle = juce::MathConstants<float>::pi * (-0.75f + 1.5f * (float) frame / 127.0f);
                auto mark = [&] (float a)
                {
                    // Samples at 95% of the radius, near the rim. Sin gives x and minus cos gives
                    // y because image y grows downward.
                    const auto r = 0.95f * radius;
                    return juce::Point<float> ((centre.x + r * std::sin (a)) * (float) scale,
                                               (centre.y - r * std::cos (a)) * (float) scale + (float) (frame * frameHeight));
                };

                SCOPED_TRACE (juce::String (name) + " " + juce::String (scale) + "x frame " + juce::String (frame));
                // The pointer must be lit within a reach of scale pixels, while points 1.2 radians
                // to either side, read as single pixels, must stay dark.
                EXPECT_GT (brightness (strip, mark (angle), scale), 0.6f);
                EXPECT_LT (brightness (strip, mark (angle + 1.2f), 0), 0.4f);
                EXPECT_LT (brightness (strip, mark (angle - 1.2f), 0), 0.4f);
            }
        }
    }
}

TEST (Artwork, LampsAndLedsLightUpInTheSecondFrame)
{
    auto* parts = layoutResource()["parts"].getDynamicObject();
    ASSERT_NE (parts, nullptr);

    for (const auto& property : parts->getProperties())
    {
        if (property.value["kind"] == "knob")
            continue;

        for (const bool hiRes : { false, true })
        {
            const auto image = filmStripImage (property.name.toString(), hiRes, "png");
            // Two-frame strips: the top half is the unlit frame and the bottom half the lit one.
            const auto frame = image.getHeight() / 2;
            const auto dark = meanBrightness (image, { 0, 0, image.getWidth(), frame });
            const auto lit = meanBrightness (image, { 0, frame, image.getWidth(), frame });
            // Lit must exceed dark by half again plus 0.05, so a nearly black unlit frame still
            // needs a real rise in brightness.
            EXPECT_GT (lit, dark * 1.5f + 0.05f) << property.name.toString() << (hiRes ? " 2x" : " 1x");
        }
    }
}

TEST (Artwork, BackgroundIsAnOpaqueDarkPlate)
{
    const auto bg = filmStripImage ("bg", false, "jpg");
    ASSERT_TRUE (bg.isValid());
    EXPECT_FALSE (bg.hasAlphaChannel());
    EXPECT_LT (meanBrightness (bg, bg.getBounds()), 0.35f);
}

// The layout gives the box of the label printed under each control (the
// panel puts its badges clear of it): the print fills the box to within one
// and a half pixels of each edge, and no print lies in the pixel around it.
TEST (Artwork, EachControlsPrintedLabelFillsItsBoxInTheLayout)
{
    const auto bg = filmStripImage ("bg", true, "jpg");
    ASSERT_TRUE (bg.isValid());
    auto* parts = layoutResource()["parts"].getDynamicObject();
    ASSERT_NE (parts, nullptr);

    int labelled = 0;
    for (const auto& property : parts->getProperties())
    {
        const auto& part = property.value;
        const auto name = property.name.toString();
        // LEDs carry no label; every other part must have one, 13 in all as counted at the end.
        if (part["kind"] == "led")
        {
            EXPECT_FALSE (part.hasProperty ("label")) << name;
            continue;
        }

        ++labelled;
        const auto box = partBounds (part["label"]).toNearestInt();
        ASSERT_FALSE (box.isEmpty()) << name;

        // Print is the light legend ink; the bare plate stays below 0.3 at 2x.
        juce::Rectangle<int> ink;
        // The label box is in 1x canvas units while this background is the 2x image, so the box is
        // doubled.
        const auto inside = box * 2;
        for (int y = inside.getY(); y < inside.getBottom(); ++y)
            for (int x = inside.getX(); x < inside.getRight(); ++x)
                if (bg.getPixelAt (x, y).getPerceivedBrightness() > 0.5f)
                    ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });

        ASSERT_FALSE (ink.isEmpty()) << name << ": no print in " << box.toString();
        // A margin of 3 pixels at 2x is the one and a half layout pixels stated above.
        EXPECT_LE (ink.getX() - inside.getX(), 3) << name;
        EXPECT_LE (ink.getY() - inside.getY(), 3) << name;
        EXPECT_LE (inside.getRight() - ink.getRight(), 3) << name;
        EXPECT_LE (inside.getBottom() - ink.getBottom(), 3) << name;

        // Expanding by 1 and then doubling gives a 2-pixel ring at 2x around inside, and only
        // pixels outside inside are checked.
        const auto around = box.expanded (1) * 2;
        float brightest = 0.0f;
        for (int y = around.getY(); y < around.getBottom(); ++y)
            for (int x = around.getX(); x < around.getRight(); ++x)
                if (! inside.contains (x, y))
                    brightest = juce::jmax (brightest, bg.getPixelAt (x, y).getPerceivedBrightness());
        EXPECT_LT (brightest, 0.3f) << name << ": print outside " << box.toString();
    }
    EXPECT_EQ (labelled, 13);
}
