/*
 * Draws a drop shadow from a single-channel coverage mask that is cached per path shape. maskFor
 * moves the path to its whole-pixel origin and reuses the mask if that shape matches the last one.
 * Otherwise it fills the path into a fresh mask and blurs it. drawForPath then paints the mask in
 * the shadow colour at the path's current position.
 */
#include "kit/graphics/CachedDropShadow.h"

#include <cstring>
#include <vector>

namespace kest
{
namespace
{
// The framework's shadow blur: repeated three-tap averages, rounded each time,
// with nothing beyond either end of the line.
void blurTriplets (juce::uint8* d, int num, int repetitions)
{
    for (int r = 0; r < repetitions; ++r)
    {
        juce::uint32 last = d[0];
        // The end taps have one neighbour missing but still divide by 3, so edge values fall as if
        // zeros lay beyond.
        d[0] = (juce::uint8) ((d[0] + d[1] + 1) / 3);

        for (int i = 1; i < num - 1; ++i)
        {
            const juce::uint32 current = d[i];
            d[i] = (juce::uint8) ((last + current + d[i + 1] + 1) / 3);
            last = current;
        }

        d[num - 1] = (juce::uint8) ((last + d[num - 1] + 1) / 3);
    }
}

// Lines are blurred independently, so a line equal to the one before it before
// blurring is equal after it: a card's long straight edges are blurred once.
void blurMask (juce::Image& image, int repetitions)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    const auto w = data.width;
    const auto h = data.height;

    std::vector<juce::uint8> previous ((size_t) juce::jmax (w, h));
    std::vector<juce::uint8> line ((size_t) h), blurred ((size_t) h);

    for (int y = 0; y < h; ++y)
    {
        auto* row = data.getLinePointer (y);

        if (y > 0 && std::memcmp (row, previous.data(), (size_t) w) == 0)
        {
            std::memcpy (row, data.getLinePointer (y - 1), (size_t) w);
            continue;
        }

        std::memcpy (previous.data(), row, (size_t) w);
        blurTriplets (row, w, repetitions);
    }

    for (int x = 0; x < w; ++x)
    {
        for (int y = 0; y < h; ++y)
            line[(size_t) y] = *data.getPixelPointer (x, y);

        if (x == 0 || line != previous)
        {
            previous = line;
            blurred = line;
            blurTriplets (blurred.data(), h, repetitions);
        }

        for (int y = 0; y < h; ++y)
            *data.getPixelPointer (x, y) = blurred[(size_t) y];
    }
}

juce::Rectangle<int> shadowArea (const juce::Path& path, const juce::DropShadow& shadow)
{
    // For example, path bounds (10.3, 20, 50, 30) with offset (0, 8) and radius 30 give the
    // container (10, 20, 51, 30). Moved, that is (10, 28, 51, 30); expanded by 31, it is (-21, -3,
    // 113, 92).
    return (path.getBounds().getSmallestIntegerContainer() + shadow.offset).expanded (shadow.radius + 1);
}
} // namespace

CachedDropShadow::CachedDropShadow (juce::DropShadow shadowToDraw)
    : shadow (shadowToDraw)
{
    jassert (shadow.radius > 0);
}

const juce::Image& CachedDropShadow::maskFor (const juce::Path& path)
{
    // Translating by the integer origin keeps the sub-pixel part, so only a path moved by whole
    // pixels compares equal to the cached shape.
    const auto origin = path.getBounds().getSmallestIntegerContainer().getPosition().toFloat();
    auto moved = path;
    moved.applyTransform (juce::AffineTransform::translation (-origin.x, -origin.y));

    if (made && moved == shape)
        return mask;

    shape = std::move (moved);
    made = true;
    // Cleared first, so a shape too small to draw leaves a null mask, which drawForPath skips.
    // made stays true, so the same shape is not tried again.
    mask = {};

    const auto area = shadowArea (path, shadow);

    if (area.getWidth() > 2 && area.getHeight() > 2)
    {
        mask = juce::Image (juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());

        {
            juce::Graphics g (mask);
            g.setColour (juce::Colours::white);
            // The path is shifted by the shadow offset and into mask coordinates, whose origin is
            // the area's top-left corner.
            g.fillPath (path, juce::AffineTransform::translation ((float) (shadow.offset.x - area.getX()),
                                                                  (float) (shadow.offset.y - area.getY())));
        }

        blurMask (mask, 2 * shadow.radius);
    }

    return mask;
}

void CachedDropShadow::drawForPath (juce::Graphics& g, const juce::Path& path)
{
    const auto& image = maskFor (path);

    if (! image.isValid())
        return;

    const auto area = shadowArea (path, shadow);
    g.setColour (shadow.colour);
    // The true argument fills with the current colour through the mask's alpha, rather than
    // drawing the mask as an image.
    g.drawImageAt (image, area.getX(), area.getY(), true);
}
} // namespace kest
