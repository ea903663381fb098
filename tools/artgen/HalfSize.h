#pragma once

#include <juce_graphics/juce_graphics.h>

namespace artgen
{
// The image at half its width and height through a Lanczos-3 filter, each of its
// `frames` stacked frames on its own. Small print and hairlines drawn straight
// at 1x get their shapes bent by pixel snapping; the 2x drawing reduced keeps
// the shapes the 2x artwork shows. Works on premultiplied values (so transparent
// pixels lend no colour) and on an opaque RGB image alike; the result has the
// source's format. Width and frame height must be even.
juce::Image halfSize (const juce::Image& source, int frames);
} // namespace artgen
