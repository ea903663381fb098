/*
 * Holds the kit's accent in one function-local static shared by every caller, and picks dark or
 * white text by weighted perceived brightness.
 */
#include "kit/graphics/AccentColour.h"
#include "kit/graphics/Palette.h"

#include <cmath>

namespace kest
{
juce::Colour& accentColour()
{
    static juce::Colour accent = palette::gold;
    return accent;
}

void setAccentColour (juce::Colour colour)
{
    accentColour() = colour;
}

juce::Colour contrastTextColour()
{
    return contrastTextColour (accentColour());
}

juce::Colour contrastTextColour (juce::Colour fill)
{
    const auto r = fill.getFloatRed();
    const auto g = fill.getFloatGreen();
    const auto b = fill.getFloatBlue();
    // White gives 1 and ember950 text; mid grey (0.5 on each channel) gives 0.5 and white text.
    const auto brightness = std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
    return brightness > 0.55f ? palette::ember950 : juce::Colours::white;
}
} // namespace kest
