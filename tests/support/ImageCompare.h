#pragma once

#include <juce_graphics/juce_graphics.h>

// Pixel checks shared by the tests that draw into images.
namespace vamor::test
{
inline bool samePixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    return a.getBounds() == b.getBounds() && samePixels (a, b, a.getBounds());
}

// The smallest rectangle holding every pixel of the area that is not `unchanged`.
inline juce::Rectangle<int> drawnArea (const juce::Image& image, juce::Rectangle<int> area, juce::Colour unchanged)
{
    juce::Rectangle<int> box;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y) != unchanged)
                box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({ x, y, 1, 1 });
    return box;
}
} // namespace vamor::test
