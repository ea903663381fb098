/*
 * Checks that drawing one knob frame decoded on its own gives exactly the pixels that drawing the
 * same rows of the full film strip gave. For each of five window scales, both knobs "amount" and
 * "release", and four frames, it draws both sources into the knob's box on a transparent canvas of
 * the panel's size and counts pixels that differ. Scales above 1 use the high-resolution strip and
 * frame images.
 */
#include "resources/PanelImages.h"

#include <gtest/gtest.h>

// The panel draws a knob frame decoded alone where it drew the frame's rows of
// the whole strip: at every scale the window shows, the pixels are the same.
TEST (FrameDrawing, AFrameAloneDrawsAsTheStripsRowsDid)
{
    const auto& parts = layoutResource()["parts"];

    for (const auto scale : { 0.75f, 1.0f, 1.25f, 1.5f, 2.0f })
    {
        // The 1.01 margin keeps scale 1.0 on the 1x images; only 1.25 and above take the 2x ones.
        const auto hiRes = scale > 1.01f;

        for (const auto* name : { "amount", "release" })
        {
            const auto box = partBounds (parts[name]["box"]).toNearestInt();
            const auto strip = filmStripImage (name, hiRes, "png");
            ASSERT_TRUE (strip.isValid());
            // The strip stacks 128 frames vertically, so each frame is a 128th of its height.
            const auto frameHeight = strip.getHeight() / 128;

            // First, last and two middle frames, so an off-by-one row offset would show.
            for (const int frame : { 0, 57, 64, 127 })
            {
                // The image key names the resolution file and the frame index.
                const auto alone = panelImage ({ juce::String (name) + (hiRes ? "_2x.png" : "_1x.png"), frame });
                ASSERT_TRUE (alone.isValid());

                const auto draw = [&] (const juce::Image& image, juce::Rectangle<int> source)
                {
                    // The panel is 960 by 300 points; the canvas holds it at the given scale and
                    // starts fully transparent.
                    juce::Image canvas (juce::Image::ARGB, juce::roundToInt (960 * scale), juce::roundToInt (300 * scale), true);
                    juce::Graphics g (canvas);
                    g.addTransform (juce::AffineTransform::scale (scale));
                    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
                    g.drawImage (image, box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                                 source.getX(), source.getY(), source.getWidth(), source.getHeight());
                    return canvas;
                };

                // Frame k starts k frame heights down, so frame 57 of a strip with 40-pixel frames
                // reads rows 2280 to 2319.
                const auto fromStrip = draw (strip, { 0, frame * frameHeight, strip.getWidth(), frameHeight });
                const auto fromFrame = draw (alone, alone.getBounds());

                // Any single differing pixel fails the check; no tolerance is allowed.
                int differing = 0;
                for (int y = 0; y < fromStrip.getHeight(); ++y)
                    for (int x = 0; x < fromStrip.getWidth(); ++x)
                        differing += fromStrip.getPixelAt (x, y) != fromFrame.getPixelAt (x, y) ? 1 : 0;

                EXPECT_EQ (differing, 0) << name << " frame " << frame << " at " << scale;
            }
        }
    }
}
