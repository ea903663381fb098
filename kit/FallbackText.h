#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kest
{
// Whether the font's typeface has no glyph of its own for the character.
bool typefaceLacks (const juce::Font& font, juce::juce_wchar character);

// Graphics::drawText, except that characters the font lacks (arrows, triangles,
// stars in Barlow) are set in the fallback font at the same height. JUCE 7's
// FreeType faces draw a missing character as their own "missing glyph" box
// rather than asking the fallback font. Text with such characters is not
// shortened with an ellipsis; it is clipped to the area.
void drawTextWithFallback (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                           juce::Rectangle<float> area, juce::Justification justification, bool useEllipsis);
} // namespace kest
