/*
 * Checks kit drawing helpers by rendering into blank software images and inspecting pixels:
 * glowPath and glowBox shadows, anchored text, symbol glyphs, the logistic curve and the sheen
 * applied over an image. Exact checks use fixed pixels or whole-image comparison with a reference
 * drawn by JUCE itself, and the sheen is checked against a double-precision formula written out
 * below.
 */
#include "kit/graphics/DrawingHelpers.h"
#include "kit/graphics/Fonts.h"

#include "DrawingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using vamor::test::blankImage;
using vamor::test::inkBounds;
using vamor::test::samePixels;

namespace
{
juce::Path square (float x, float y, float size)
{
    juce::Path p;
    p.addRectangle (x, y, size, size);
    return p;
}
} // namespace

TEST (GlowPath, HalfPixelRadiusFillsTheMovedShapeWithAHardEdge)
{
    auto image = blankImage (40, 40);
    {
        juce::Graphics g (image);
        // The first offset moves the shape 5 px right, so the fill covers x 15 to 35 while the
        // square itself starts at 10; a radius of 0.5 gives a solid fill with no blur.
        kest::glowPath (g, square (10, 10, 20), juce::Colours::black, 5.0f, 0.0f, 0.5f);
    }

    EXPECT_EQ (image.getPixelAt (16, 20).getAlpha(), 255);  // inside the moved square
    EXPECT_EQ (image.getPixelAt (34, 20).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (12, 20).getAlpha(), 0);    // the shape itself is not filled
    EXPECT_EQ (image.getPixelAt (35, 20).getAlpha(), 0);    // no blur past the edge
}

TEST (GlowPath, LargerRadiusDrawsTheFrameworkShadowOfTheRoundedRadius)
{
    auto image = blankImage (40, 40);
    auto expected = blankImage (40, 40);
    {
        juce::Graphics g (image);
        // A radius of 0.6 is expected to match a DropShadow of radius 1, so the helper rounds the
        // radius before JUCE draws the shadow.
        kest::glowPath (g, square (10, 10, 20), juce::Colours::black, 0.0f, 0.0f, 0.6f);
        juce::Graphics e (expected);
        juce::DropShadow (juce::Colours::black, 1, {}).drawForPath (e, square (10, 10, 20));
    }

    EXPECT_TRUE (samePixels (image, expected));
    // x 9 lies just left of the square, where only the blurred part of the shadow reaches.
    const auto edge = image.getPixelAt (9, 20).getAlpha();
    EXPECT_GT (edge, 0);
    EXPECT_LT (edge, 255); // soft, unlike the hard fill
}

TEST (GlowBox, WithoutOffsetOrRadiusLeavesTheInsideUntouched)
{
    auto image = blankImage (40, 40, juce::Colours::white);
    {
        juce::Graphics g (image);
        // With no offset and no radius the inner glow draws nothing, checked on every pixel of a
        // white image.
        kest::glowBox (g, square (10, 10, 20), juce::Colours::black, 0.0f, 0.0f, 0.0f);
    }

    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ (image.getPixelAt (x, y), juce::Colours::white) << x << "," << y;
}

TEST (GlowBox, FallsInwardFromTheEdgeItIsMovedAwayFrom)
{
    auto image = blankImage (40, 40, juce::Colours::white);
    {
        juce::Graphics g (image);
        // Moving the shadow 1 px down darkens only the top inside row, and nothing is drawn
        // outside the shape.
        kest::glowBox (g, square (10, 10, 20), juce::Colours::black, 0.0f, 1.0f, 0.0f);
    }

    EXPECT_EQ (image.getPixelAt (20, 10), juce::Colours::black); // top row inside: shadow from above
    EXPECT_EQ (image.getPixelAt (20, 11), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (20, 29), juce::Colours::white); // bottom row stays lit
    EXPECT_EQ (image.getPixelAt (20, 5), juce::Colours::white);  // nothing outside the shape
}

TEST (DrawAnchoredText, AnchorsPlaceTheTextAtItsLeftCentreOrRightEdge)
{
    const auto font = kest::makeFont (1, 20.0f, 0.0f);

    const auto render = [&font] (int anchor, float x)
    {
        auto image = blankImage (200, 30);
        juce::Graphics g (image);
        kest::drawAnchoredText (g, "MIX", x, 0.0f, 30.0f, anchor, font, juce::Colours::black);
        return image;
    };

    // Anchor 0 puts the text's left edge at x, 1 its centre and 2 its right edge, each within 2
    // px.
    const auto left = inkBounds (render (0, 20.0f));
    const auto centre = inkBounds (render (1, 100.0f));
    const auto right = inkBounds (render (2, 180.0f));
    ASSERT_FALSE (left.isEmpty());

    EXPECT_NEAR (left.getX(), 20, 2);
    EXPECT_NEAR (centre.getCentreX(), 100, 2);
    EXPECT_NEAR (right.getRight(), 180, 2);
    // The text is centred vertically in the 30 px band starting at y 0.
    EXPECT_NEAR (centre.getCentreY(), 15, 3);

    // Every anchor other than 0 and 1 means right.
    EXPECT_TRUE (samePixels (render (2, 180.0f), render (7, 180.0f)));
}

TEST (DrawSymbol, EveryGlyphOfTheKitDrawsItsOwnInk)
{
    // Arrows, undo and redo, the menu key, the copy arrow and the submenu mark:
    // each must come out as itself, not as nothing or a shared missing-glyph box.
    const char* glyphs[] = { "‹", "›", "⟲", "↶", "↷", "☰", "→", "▸" };
    juce::Array<juce::Image> drawn;

    // Every glyph is compared with all those drawn before it, so any two that render alike fail.
    for (const auto* glyph : glyphs)
    {
        auto image = blankImage (40, 40);
        {
            juce::Graphics g (image);
            kest::drawSymbol (g, { 0.0f, 0.0f, 40.0f, 40.0f }, juce::Colours::black, glyph, 24.0f);
        }
        EXPECT_FALSE (inkBounds (image).isEmpty()) << glyph;

        for (const auto& other : drawn)
            EXPECT_FALSE (samePixels (image, other)) << glyph;

        drawn.add (image);
    }

    auto nothing = blankImage (40, 40);
    {
        juce::Graphics g (nothing);
        // A null glyph draws nothing at all.
        kest::drawSymbol (g, { 0.0f, 0.0f, 40.0f, 40.0f }, juce::Colours::black, nullptr, 24.0f);
    }
    EXPECT_TRUE (inkBounds (nothing).isEmpty());
}

TEST (Logistic, IsAHalfAtZeroAndSymmetric)
{
    // These checks pin logistic(x, k) to 1 / (1 + exp(-x / k)): a half at 0, 1 / (1 + e^-1) at x =
    // k, and logistic(x) + logistic(-x) = 1.
    EXPECT_FLOAT_EQ (kest::logistic (0.0f, 0.012f), 0.5f);
    EXPECT_NEAR (kest::logistic (0.012f, 0.012f), 1.0f / (1.0f + std::exp (-1.0f)), 1e-6f);
    EXPECT_NEAR (kest::logistic (0.05f, 0.012f) + kest::logistic (-0.05f, 0.012f), 1.0f, 1e-6f);
}

namespace
{
// The sheen for one pixel, worked out independently in double precision.
juce::Colour expectedSheen (juce::Colour c, int column, int row, int width, int rows)
{
    const auto lg = [] (double x, double k) { return 1.0 / (1.0 + std::exp (-x / k)); };
    // The pixel centre as a fraction of the width; column 145 of 200 gives 0.7275.
    const auto cx = (column + 0.5) / width;
    // Two soft bands of light, one between 0.66 and 0.8 weighted 0.2 and one between 0.835 and
    // 0.985 weighted 0.26, with edges as sharp as k = 0.012 makes them.
    const auto streak = 0.2 * lg (cx - 0.66, 0.012) * lg (0.8 - cx, 0.012)
                      + 0.26 * lg (0.985 - cx, 0.012) * lg (cx - 0.835, 0.012);
    const auto o = juce::jlimit (0.0, 1.0, (cx - 0.3) / 0.7);
    // Lightens toward the right past 0.3 and darkens toward the left; at column 5 (cx 0.0275) it
    // is about -0.058, so f is about -0.025 and the pixel darkens.
    const auto ramp = 0.08 * std::pow (o, 1.5) - 0.06 * (1.0 - cx);
    // Weights the effect from 1.0 at the top row down to 0.75 at the bottom.
    const auto v = 0.75 + 0.25 * (1.0 - (row + 0.5) / rows);
    // For column 145, row 0 of 10: streak about 0.199, ramp about 0.022 and v 0.9875 give f about
    // 0.092, so the pixel lightens.
    const auto f = 0.42 * (v * streak + ramp);

    double r = c.getFloatRed(), g = c.getFloatGreen(), b = c.getFloatBlue();
    // A positive f blends toward white, slightly less in green and blue; a negative f scales all
    // three channels down.
    if (f > 0)
    {
        r = 1 - (1 - r) * (1 - f);
        g = 1 - (1 - g) * (1 - 0.98 * f);
        b = 1 - (1 - b) * (1 - 0.94 * f);
    }
    else
    {
        r *= 1 + f;
        g *= 1 + f;
        b *= 1 + f;
    }

    // Rounds to a byte and clamps to 0..255; alpha is copied unchanged.
    const auto byte = [] (double x) { return (juce::uint8) juce::jlimit (0, 255, (int) std::lround (x * 255)); };
    return juce::Colour (byte (r), byte (g), byte (b), c.getAlpha());
}

// Colour channels may differ by the tolerance to allow for rounding; alpha must match exactly.
void expectNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance);
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance);
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance);
    EXPECT_EQ (actual.getAlpha(), expected.getAlpha());
}
} // namespace

TEST (ApplySheen, LightsAndDarkensPixelsAsTheFormulaSays)
{
    const juce::Colour base (0xff806040);
    auto image = blankImage (200, 20, base);
    // The second argument counts rows from the top, so only 10 of the 20 rows are processed.
    kest::applySheen (image, 10);

    // Column 145 sits in the first streak (lighter), column 5 on the dark left.
    for (const auto& [x, y] : { std::pair { 145, 0 }, { 145, 9 }, { 5, 3 }, { 190, 5 } })
        expectNear (image.getPixelAt (x, y), expectedSheen (base, x, y, 200, 10), 1);

    EXPECT_GT (image.getPixelAt (145, 0).getBrightness(), base.getBrightness());
    EXPECT_LT (image.getPixelAt (5, 0).getBrightness(), base.getBrightness());
    EXPECT_EQ (image.getPixelAt (145, 10), base); // below the processed rows
}

TEST (ApplySheen, KeepsAlphaAndUnpremultipliesTranslucentPixels)
{
    const auto base = juce::Colour (0xff806040).withAlpha ((juce::uint8) 0x80);
    auto image = blankImage (200, 4, base);
    // Premultiplied storage loses some precision, so the colour read back, not base, is the input
    // the formula expects.
    const auto stored = image.getPixelAt (145, 0); // as premultiplied storage gives it back
    image.setPixelAt (145, 1, juce::Colours::transparentBlack);
    // -1 processes every row, matching the 4 rows passed to expectedSheen.
    kest::applySheen (image, -1);

    EXPECT_EQ (image.getPixelAt (145, 1).getARGB(), 0u); // a transparent pixel stays untouched
    expectNear (image.getPixelAt (145, 0), expectedSheen (stored, 145, 0, 200, 4), 2);
}

TEST (ApplySheen, NoRowsOrNoWidthChangeNothing)
{
    const juce::Colour base (0xff806040);
    auto image = blankImage (200, 4, base);
    const auto before = image.createCopy();

    // Zero rows leaves the image exactly as copied.
    kest::applySheen (image, 0);
    EXPECT_TRUE (samePixels (image, before));

    juce::Image empty;
    kest::applySheen (empty, -1); // must not touch a null image
    EXPECT_FALSE (empty.isValid());
}
