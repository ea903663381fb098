#pragma once

#include <juce_graphics/juce_graphics.h>

namespace artgen
{
// The image as a baseline JPEG at `quality` (1..100). With fullChroma every
// pixel keeps its own colour (4:4:4): halving the colour resolution, as the
// usual settings do, bleeds coloured print a pixel wide, which small type at
// 1x cannot afford. The integer DCT gives the same bytes on every machine.
juce::MemoryBlock encodeJpeg (const juce::Image& image, int quality, bool fullChroma);
} // namespace artgen
