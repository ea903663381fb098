#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kest
{
// The plate's blur as the framework does it: a 13 x 13 Gaussian kernel of
// radius 6 over the whole image, into a new cleared software ARGB image.
// 169 taps a pixel; kept as the reference for blurForPlate.
juce::Image blurForPlateWithKernel (const juce::Image& source);

// The same blur as a row pass and a column pass with the kernel's own weights:
// 26 taps a pixel. Pixels beyond the edges count as transparent, as they do for
// the kernel.
juce::Image blurForPlate (const juce::Image& source);

// Writes the source, stretched over (0, 0, span.x, span.y) by bilinear
// interpolation, into every pixel of `dest` (software ARGB; the edges repeat
// beyond the span). It is the picture a transformed draw of the source over
// cleared pixels gives, for a tenth of the work.
void stretchInto (const juce::Image& source, juce::Image& dest, juce::Point<float> span);

// The part of `area` under which `image`, stretched over `area`, is opaque with
// room to spare for the resampling: a rectangle, or empty. A blurred snapshot
// of an opaque component is opaque but for a few pixels along its edges.
juce::Rectangle<int> opaqueArea (const juce::Image& image, juce::Rectangle<int> area);

// The component's whole area at half scale, as a software ARGB image, blurred;
// null when the component has nothing to draw.
juce::Image makePlateBackdrop (juce::Component& component);
} // namespace kest
