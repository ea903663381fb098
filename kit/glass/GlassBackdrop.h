#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kest
{
// The glass card's background: the snapshot at a quarter of its size, box-blurred
// three times. A null snapshot gives a null image.
juce::Image makeGlassBackdrop (const juce::Image& snapshot);

// A software ARGB image of exactly width x height: halved by exact 2 x 2 averages
// while that stays at or above the target, then resampled only if still needed.
juce::Image downscaleImage (const juce::Image& source, int width, int height);

// One 9-pixel box blur in place: every row, then every column.
void blurIteration (juce::Image& image);

// Running-sum box filter over one line of four-byte pixels, each byte on its own;
// step is the byte distance between neighbours (pixel stride along a row, line
// stride down a column). Ends repeat the end pixel; averages truncate. scratch
// holds at least 4 x length ints.
void boxBlurPass (juce::uint8* line, int length, int step, int radius, int divisor, int* scratch);
} // namespace kest
