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

// The component's whole area at half scale, as a software ARGB image, blurred;
// null when the component has nothing to draw.
juce::Image makePlateBackdrop (juce::Component& component);
} // namespace kest
