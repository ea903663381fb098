#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kest
{
// Upper-case condensed menu lettering with a dark one-pixel shadow above it;
// an ellipsis when it does not fit.
void drawMenuText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                   juce::Justification justification, juce::Colour colour, float height);

// The menus' translucent warm panel: rounded, scan lines, gloss, double rim.
void drawMenuPanel (juce::Graphics& g, juce::Rectangle<float> r);

// The panel filling a window. An opaque window (a message box always; a menu
// where the desktop cannot show through) comes filled white from the framework:
// it gets the panel's darkest tone first, so the rounded corners and the
// translucent panel show that instead. Otherwise the corners stay clear.
void drawMenuWindow (juce::Graphics& g, juce::Rectangle<float> r, bool windowIsOpaque);
} // namespace kest
