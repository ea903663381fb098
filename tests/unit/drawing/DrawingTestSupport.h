/*
 * Image helpers for the drawing tests: blankImage makes a cleared software ARGB image, optionally
 * filled with a colour, and inkBounds finds the area any drawing reached.
 */
#pragma once

#include "tests/support/ImageCompare.h"

#include <juce_graphics/juce_graphics.h>

namespace vamor::test
{
inline juce::Image blankImage (int w, int h, juce::Colour fill = juce::Colours::transparentBlack)
{
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    // The image is already cleared to transparent, so a transparent fill needs no work.
    if (! fill.isTransparent())
        image.clear (image.getBounds(), fill);
    return image;
}

// Smallest rectangle holding every pixel with some alpha; empty when none.
inline juce::Rectangle<int> inkBounds (const juce::Image& image)
{
    // The bounds start inverted so the first inked pixel sets all four; right stays -1 when none
    // is found.
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
            {
                left = juce::jmin (left, x);
                top = juce::jmin (top, y);
                right = juce::jmax (right, x);
                bottom = juce::jmax (bottom, y);
            }

    // Adds 1 because right and bottom are exclusive edges.
    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
}
} // namespace vamor::test
