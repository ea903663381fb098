#pragma once

#include "PanelArt.h"

#include <vector>

namespace artgen
{
// A logo as filled vector shapes on a width x height canvas.
struct Logo
{
    struct Shape
    {
        juce::Path path;
        juce::String colour; // "#rrggbb"
        bool evenOdd = false;
    };

    float width = 0.0f, height = 0.0f;
    std::vector<Shape> shapes;
};

// The six logos in the order the plug-in embeds them.
const juce::StringArray& logoFileNames();
Logo makeLogo (const juce::String& fileName, const Typefaces& fonts);
juce::String toSvg (const Logo&);
void drawLogo (juce::Graphics&, const Logo&, juce::Rectangle<float> area);

// The maker's bird, in its own 48 x 26 units.
juce::Path makerMark();
} // namespace artgen
