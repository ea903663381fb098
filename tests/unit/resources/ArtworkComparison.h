#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

// Tools for checking the generated 1x artwork against the 2x artwork reduced by
// a good filter: a reference reduction kept apart from the generator's own, so
// that a fault in the generator's filter shows up as a difference.
namespace artcheck
{
// One image file the artwork generator wrote (name as "mix_1x.png"), decoded;
// null when missing. The one place that knows how the generator stores images.
juce::Image loadGeneratedArt (const juce::String& fileName);

// Premultiplied RGBA in 0..255 (alpha last), opaque for an RGB image.
struct Pixels
{
    int width = 0, height = 0;
    std::vector<std::array<double, 4>> values;

    // The pixels of `area` (the whole image by default).
    static Pixels of (const juce::Image&, juce::Rectangle<int> area = {});
    const std::array<double, 4>& at (int x, int y) const { return values[(size_t) (y * width + x)]; }
};

// Half the size in each direction through a Lanczos-3 kernel (edges repeated),
// held to what an 8-bit premultiplied image can store.
Pixels halveLanczos3 (const Pixels& source);

struct Difference
{
    double rms = 0.0, max = 0.0; // in 8-bit levels, over the four channels
};

Difference difference (const Pixels& a, const Pixels& b, juce::Rectangle<int> area);
} // namespace artcheck
