#include "editor/ResizeGrip.h"

namespace corvane::ui
{
namespace
{
// Where the grooves cross the window's edges, in canvas pixels from the
// corner. The corner screw sits 14 pixels in from both edges with a radius of
// about 6 (its shadow included): the outer groove, light edge and all, stays
// more than 2 pixels clear of it.
constexpr float grooves[] = { 5.0f, 9.5f, 14.0f };
} // namespace

ResizeGrip::ResizeGrip (juce::Component& window, juce::ComponentBoundsConstrainer* windowConstrainer)
    : juce::ResizableCornerComponent (&window, windowConstrainer)
{
    setAlwaysOnTop (true);
}

void ResizeGrip::place (juce::Rectangle<int> windowBounds, float newScale)
{
    scale = newScale;
    const auto edge = juce::roundToInt (canvasSize * scale);
    setBounds (windowBounds.getRight() - edge, windowBounds.getBottom() - edge, edge, edge);
    repaint();
}

void ResizeGrip::paint (juce::Graphics& g)
{
    // Cut like the panel's section dividers: a dark groove with a faint lit
    // edge below it, a little brighter while the grip is under the mouse.
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto lit = isMouseOverOrDragging() ? 0.4f : 0.24f;

    for (const auto k : grooves)
    {
        const auto d = k * scale;
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawLine (w - d, h, w, h - d, 1.2f * scale);
        g.setColour (juce::Colours::white.withAlpha (lit));
        g.drawLine (w - d + 1.1f * scale, h, w, h - d + 1.1f * scale, 0.8f * scale);
    }
}
} // namespace corvane::ui
