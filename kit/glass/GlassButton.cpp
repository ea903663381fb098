#include "kit/glass/GlassButton.h"
#include "kit/glass/GlassDrawing.h"

namespace kest
{
GlassButton::GlassButton (const juce::String& buttonText)
    : juce::Button (buttonText)
{
    // A glass key sits on a card whose Return and Escape are the card's own; a
    // focused button would click itself on Return instead.
    setWantsKeyboardFocus (false);
}

GlassButton::~GlassButton() = default;

void GlassButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const juce::Rectangle<float> bounds (1.0f, 1.0f, (float) juce::jmax (getWidth() - 2, 0), (float) juce::jmax (getHeight() - 2, 0));
    drawGlassButton (g, bounds, getButtonText(), highlighted, down, isEnabled(), primary, selected, 14.0f);
}
} // namespace kest
