#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>

// Text contrast as WCAG 2 measures it, for the tests of colours and drawings.
namespace vamor::test
{
// The relative luminance of an opaque colour.
inline double luminance (juce::Colour c)
{
    const auto linear = [] (juce::uint8 channel)
    {
        const auto v = channel / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
}

// The contrast ratio, 1 (none) to 21 (black on white).
inline double contrast (juce::Colour a, juce::Colour b)
{
    const auto la = luminance (a), lb = luminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

// Readable body text (WCAG AA); controls and large text need less.
constexpr double readableText = 4.5;
constexpr double visibleControl = 3.0;

// The contrast of text drawn into `withText` against what lies under it, read
// from `withoutText` (the same drawing without the text): the most covered
// glyph pixel decides. Draw large enough (a few times the size on screen) that
// the strokes cover whole pixels.
inline double drawnTextContrast (const juce::Image& withText, const juce::Image& withoutText, juce::Rectangle<int> area)
{
    double best = 1.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            best = std::max (best, contrast (withText.getPixelAt (x, y), withoutText.getPixelAt (x, y)));
    return best;
}
} // namespace vamor::test
