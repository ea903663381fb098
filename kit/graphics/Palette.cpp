/*
 * Mixes the base 68 percent of the way toward a colour with the accent's hue and saturation at the
 * base's own lightness and alpha.
 */
#include "kit/graphics/Palette.h"

namespace kest
{
juce::Colour tintTowardAccent (juce::Colour base)
{
    const auto& a = palette::accent;
    const auto tint = juce::Colour::fromHSL (a.getHue(), a.getSaturationHSL(),
                                             base.getLightness(), base.getFloatAlpha());
    return base.interpolatedWith (tint, 0.68f);
}
} // namespace kest
