/*
 * Gathers drawing routines: outer and inner shadows built on juce::DropShadow, text placed by an
 * anchor, symbol glyphs, and an in-place sheen over an image. The inner shadow shadows a frame
 * around the path and clips the result to the path. applySheen precomputes the light for each
 * column before it walks the pixel rows.
 */
#include "kit/graphics/DrawingHelpers.h"
#include "kit/graphics/Fonts.h"

#include <cmath>
#include <vector>

namespace kest
{
namespace
{
void drawShadowOf (juce::Graphics& g, const juce::Path& shape, juce::Colour colour, float radius)
{
    // Small radii skip the blur, and the shape is filled flat in the colour.
    if (radius <= 0.5f)
    {
        g.setColour (colour);
        g.fillPath (shape);
        return;
    }

    juce::DropShadow (colour, juce::roundToInt (radius), {}).drawForPath (g, shape);
}

juce::uint8 toByte (float fraction)
{
    // Clamps before narrowing, so a blended channel outside 0..1 cannot wrap.
    return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (fraction * 255.0f));
}
} // namespace

void glowPath (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float dx, float dy, float radius)
{
    auto moved = path;
    moved.applyTransform (juce::AffineTransform::translation (dx, dy));
    drawShadowOf (g, moved, colour, radius);
}

void glowBox (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float dx, float dy, float radius)
{
    // The frame's margin covers the offset plus the blur's reach, so its outer edge never shows
    // inside the clip. For example, dx = 0, dy = 2 and radius 4 give m = 14.
    const auto m = std::abs (dx) + 2.0f * radius + std::abs (dy) + 4.0f;
    const auto bounds = path.getBounds();

    juce::Path ring;
    ring.addRectangle (bounds.getX() - m, bounds.getY() - m,
                       juce::jmax (0.0f, bounds.getWidth() + 2.0f * m),
                       juce::jmax (0.0f, bounds.getHeight() + 2.0f * m));
    ring.addPath (path);
    // Even-odd filling makes the path a hole in the rectangle, which leaves a frame around the
    // shape. Clipping to the path below keeps only the part of the frame's shadow that falls
    // inward.
    ring.setUsingNonZeroWinding (false);
    ring.applyTransform (juce::AffineTransform::translation (dx, dy));

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (path);
    drawShadowOf (g, ring, colour, radius);
}

void drawAnchoredText (juce::Graphics& g, const juce::String& text, float x, float y, float height,
                       int anchor, const juce::Font& font, juce::Colour colour)
{
    const auto w = font.getStringWidthFloat (text);
    // For example, anchor 1, x = 100 and a 40-pixel string give left = 80.
    const auto left = anchor == 0 ? x : (anchor == 1 ? x - w * 0.5f : x - w);

    g.setFont (font);
    g.setColour (colour);
    g.drawText (text, juce::Rectangle<float> (left, y, w + 4.0f, height), juce::Justification::centredLeft, false);
}

void drawSymbol (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, const char* utf8, float height)
{
    g.setColour (colour);
    g.setFont (symbolFont (height));
    g.drawText (juce::String::fromUTF8 (utf8 != nullptr ? utf8 : ""), area, juce::Justification::centred, false);
}

float logistic (float x, float k)
{
    return 1.0f / (1.0f + std::exp (-x / k));
}

void applySheen (juce::Image& image, int rows)
{
    const auto width = image.getWidth();
    const auto n = rows < 0 ? image.getHeight() : juce::jmin (rows, image.getHeight());

    if (width <= 0 || n <= 0)
        return;

    // The exponentials depend on the column only: four per column, not per pixel.
    std::vector<float> streak ((size_t) width), ramp ((size_t) width);

    for (int i = 0; i < width; ++i)
    {
        const auto c = ((float) i + 0.5f) / (float) width;
        // band1 is near 1 for columns between 0.66 and 0.8 of the width, and band2 between 0.835
        // and 0.985. Each falls off within a few hundredths of its edges.
        const auto band1 = logistic (c - 0.66f, 0.012f) * logistic (0.8f - c, 0.012f);
        const auto band2 = logistic (0.985f - c, 0.012f) * logistic (c - 0.835f, 0.012f);
        streak[(size_t) i] = 0.2f * band1 + 0.26f * band2;

        const auto o = juce::jlimit (0.0f, 1.0f, (c - 0.3f) / 0.7f);
        // The ramp is -0.06 at c = 0 and rises to 0.08 at c = 1, so the left side darkens and the
        // right side lightens.
        ramp[(size_t) i] = 0.08f * std::pow (o, 1.5f) - 0.06f * (1.0f - c);
    }

    juce::Image::BitmapData pixels (image, 0, 0, width, n, juce::Image::BitmapData::readWrite);

    for (int j = 0; j < n; ++j)
    {
        // v runs from nearly 1 on the top row to nearly 0.75 on the last of the n rows, and it
        // weakens only the streaks.
        const auto v = 0.75f + 0.25f * (1.0f - ((float) j + 0.5f) / (float) n);

        for (int k = 0; k < width; ++k)
        {
            const auto f = 0.42f * (v * streak[(size_t) k] + ramp[(size_t) k]);

            if (std::abs (f) < 0.0001f)
                continue;

            const auto colour = pixels.getPixelColour (k, j);

            if (colour.getAlpha() == 0)
                continue;

            auto r = colour.getFloatRed(), gr = colour.getFloatGreen(), b = colour.getFloatBlue();

            if (f > 0.0f)
            {
                // A screen blend with a slightly warm light.
                r = 1.0f - (1.0f - r) * (1.0f - f);
                gr = 1.0f - (1.0f - gr) * (1.0f - 0.98f * f);
                b = 1.0f - (1.0f - b) * (1.0f - 0.94f * f);
            }
            else
            {
                // A negative f darkens by scaling. At the far left of the top row, f ≈ 0.42 x
                // -0.06 ≈ -0.025, so each channel keeps about 97.5%.
                r *= 1.0f + f;
                gr *= 1.0f + f;
                b *= 1.0f + f;
            }

            pixels.setPixelColour (k, j, juce::Colour (toByte (r), toByte (gr), toByte (b), colour.getAlpha()));
        }
    }
}
} // namespace kest
