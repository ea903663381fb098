#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corvane::ui
{
// The scale of a glass overlay whose card has this size: the card covers at most
// 936 x 328 of the 960 x 340 canvas and is never drawn above 0.8228571 of its size.
float overlayScale (juce::Point<int> cardSize);

// The overlay's own size at that scale, so that it covers the whole canvas:
// each edge to the nearest integer (halves to even).
juce::Point<int> overlaySizeAt (float scale);
} // namespace corvane::ui
