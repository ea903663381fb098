#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace kest
{
// The typeface of the embedded font file with exactly this file name, or null.
juce::Typeface::Ptr loadEmbeddedTypeface (const juce::String& fileName);

// Indices 0-3: Barlow Condensed Regular, SemiBold, Bold, Black; 4-6: Barlow Regular, SemiBold, Bold.
// Loaded on first use and kept for the life of the module.
const std::array<juce::Typeface::Ptr, 7>& typefaceCache();

// The one source of fonts: typeface index 0-6, size in points, tracking as a
// fraction of the point size (extra space between letters = size x tracking).
juce::Font makeFont (int typeface, float size, float tracking);

// The installed symbol face (DejaVu Sans) at a height in pixels, for the glyphs
// Barlow lacks (the tool keys' arrows and marks).
juce::Font symbolFont (float height);
} // namespace kest
