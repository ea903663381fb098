#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kest
{
// The kit's accent for primary keys and selections: palette::gold until the
// product sets its own. Message thread only.
juce::Colour& accentColour();
void setAccentColour (juce::Colour colour);

// Dark text on a bright accent, white on a dark one (perceived brightness).
juce::Colour contrastTextColour();
juce::Colour contrastTextColour (juce::Colour fill);
} // namespace kest
