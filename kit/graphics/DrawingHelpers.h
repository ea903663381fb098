#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kest
{
// The shadow of `path` moved by (dx, dy): a hard fill when radius <= 0.5, else a
// blurred shadow of the rounded radius. The path itself is not filled.
void glowPath (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float dx, float dy, float radius);

// An inner shadow: the shadow of everything outside `path`, displaced by
// (dx, dy) and clipped to the shape, so it falls inward from the edges.
void glowBox (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float dx, float dy, float radius);

// Text whose left edge (anchor 0), centre (1) or right edge (any other) sits at x,
// vertically centred in the band (y, height).
void drawAnchoredText (juce::Graphics& g, const juce::String& text, float x, float y, float height,
                       int anchor, const juce::Font& font, juce::Colour colour);

// A UTF-8 symbol centred in `area`, from the system's symbol face rather than
// the embedded fonts (they lack arrows and menu glyphs); null draws nothing.
void drawSymbol (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, const char* utf8, float height);

// 1 / (1 + e^(-x / k)): a soft step of width about k around 0.
float logistic (float x, float k);

// Lights an image in place with two soft vertical streaks and a left-to-right
// ramp, weaker toward the bottom. rows < 0: every row; else the top `rows` rows.
void applySheen (juce::Image& image, int rows);
} // namespace kest
