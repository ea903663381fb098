/*
 * Draws one top-bar key: a filled rounded face when a toggle-style key is on, otherwise an outline
 * only while it is hovered and enabled. Then it draws its glyph, or its text when it has no glyph,
 * dimmed when disabled and pushed down a pixel while pressed.
 */
#include "kit/topbar/ToolKey.h"
#include "kit/graphics/DrawingHelpers.h"
#include "kit/graphics/Fonts.h"
#include "kit/graphics/Palette.h"

namespace kest::parts
{
ToolKey::ToolKey (const juce::String& name, bool toggle)
    : juce::Button (name), toggleStyle (toggle)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // A clicked key keeps no keyboard: Return would click it again.
    setWantsKeyboardFocus (false);
}

void ToolKey::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto filled = toggleStyle && getToggleState();
    const auto enabled = isEnabled();

    if (filled)
    {
        g.setColour (palette::ember50);
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.0f);
    }
    else if (highlighted && enabled)
    {
        g.setColour (palette::ember700);
        // The half-pixel inset puts the 1-pixel stroke on whole pixels, and jmax keeps the size
        // from going negative on a key narrower than one pixel.
        g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 3.0f, 1.0f);
    }

    auto content = filled ? palette::ember950 : palette::ember300;
    if (! enabled)
        content = content.withMultipliedAlpha (0.35f);

    const auto shift = down && enabled ? 1.0f : 0.0f;

    if (glyph != nullptr)
        drawSymbol (g, { 0.0f, shift, w, h }, content, glyph, glyphSize);
    else
        drawAnchoredText (g, getButtonText(), w * 0.5f, shift, h, 1, makeFont (1, 11.0f, 0.08f), content);
}
} // namespace kest::parts
