#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kest
{
// A glass key: a faint sheen box, or filled with the accent when primary.
// Disabled keys are drawn at 0.4 of their alpha; a pressed key's text drops a pixel.
void drawGlassButton (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& text,
                      bool highlighted, bool down, bool enabled, bool primary, bool selected,
                      float textHeight);

// The primary key of drawGlassButton filled with the given colour instead of the
// kit accent, for keys that carry their own.
void drawAccentGlassButton (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& text,
                            bool highlighted, bool down, bool enabled, juce::Colour accent, float textHeight);

// A dark recessed field, as behind a search box.
void drawGlassPanel (juce::Graphics& g, juce::Rectangle<float> bounds);

// A text box that draws nothing of its own, to sit on drawGlassPanel.
void styleTextEditor (juce::TextEditor& editor, const juce::String& placeholder, bool leaveRoomForIcon);
} // namespace kest
