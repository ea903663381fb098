/*
 * Paints the kit's glass keys and recessed panels, and styles text editors to sit on those panels.
 * drawGlassButton either hands a primary key to drawAccentGlassButton with the kit accent or draws
 * a translucent sheen key. Both kinds share the corner radius, the half-pixel outline inset and
 * the text routine, and both scale every alpha by the enabled factor.
 */
#include "kit/glass/GlassDrawing.h"
#include "kit/graphics/AccentColour.h"
#include "kit/graphics/Fonts.h"
#include "kit/graphics/Palette.h"

namespace kest
{
namespace
{
constexpr float keyCorner = 6.0f;

juce::Rectangle<float> outlineBox (juce::Rectangle<float> r)
{
    // Moves the outline half a pixel inward so a 1-pixel stroke covers whole pixels inside the
    // fill: (0, 0, 20, 10) becomes (0.5, 0.5, 19, 9).
    return { r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (r.getWidth() - 1.0f, 0.0f), juce::jmax (r.getHeight() - 1.0f, 0.0f) };
}

void drawGlassKeyText (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& text,
                       bool down, float alpha, juce::Colour colour, float textHeight)
{
    g.setColour (colour.withMultipliedAlpha (alpha));
    g.setFont (makeFont (2, textHeight, 0.08f));
    g.drawText (text, bounds.translated (0.0f, down ? 1.0f : 0.0f), juce::Justification::centred, false);
}

float keyAlpha (bool enabled) { return enabled ? 1.0f : 0.4f; }
} // namespace

void drawAccentGlassButton (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& text,
                            bool highlighted, bool down, bool enabled, juce::Colour accent, float textHeight)
{
    const auto m = keyAlpha (enabled);
    auto fill = accent;
    // Hover and press can both apply: a key that is hovered and pressed is brightened and then
    // darkened.
    if (highlighted)
        fill = fill.brighter (0.12f);
    if (down)
        fill = fill.darker (0.15f);

    g.setColour (fill.withMultipliedAlpha (m));
    g.fillRoundedRectangle (bounds, keyCorner);
    g.setColour (palette::sheen.withAlpha (0.18f * m));
    g.drawRoundedRectangle (outlineBox (bounds), keyCorner, 1.0f);
    // The text colour comes from the unmodified accent, so hover and press cannot flip it between
    // dark and white.
    drawGlassKeyText (g, bounds, text, down, m, contrastTextColour (accent), textHeight);
}

void drawGlassButton (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& text,
                      bool highlighted, bool down, bool enabled, bool primary, bool selected,
                      float textHeight)
{
    if (primary)
    {
        // selected plays no part in a primary key.
        drawAccentGlassButton (g, bounds, text, highlighted, down, enabled, accentColour(), textHeight);
        return;
    }

    const auto m = keyAlpha (enabled);
    // selected outranks hover: a selected key keeps 0.16 whether or not the pointer is over it.
    const auto fillAlpha = selected ? 0.16f : (highlighted ? 0.10f : 0.06f);
    g.setColour (palette::sheen.withAlpha (fillAlpha * m));
    g.fillRoundedRectangle (bounds, keyCorner);
    g.setColour (palette::sheen.withAlpha ((selected ? 0.32f : 0.18f) * m));
    g.drawRoundedRectangle (outlineBox (bounds), keyCorner, 1.0f);

    const auto textColour = selected ? palette::ember50 : palette::ember50.withAlpha ((juce::uint8) 0xe0);
    drawGlassKeyText (g, bounds, text, down, m, textColour, textHeight);
}

void drawGlassPanel (juce::Graphics& g, juce::Rectangle<float> bounds)
{
    g.setColour (palette::ember950.withAlpha ((juce::uint8) 0x8c));
    g.fillRoundedRectangle (bounds, keyCorner);
    g.setColour (palette::sheen.withAlpha ((juce::uint8) 0x1a));
    g.drawRoundedRectangle (outlineBox (bounds), keyCorner, 1.0f);
}

void styleTextEditor (juce::TextEditor& editor, const juce::String& placeholder, bool leaveRoomForIcon)
{
    editor.setFont (makeFont (1, 15.0f, 0.02f));
    // setFont alone affects only text entered afterwards; this line restyles the text the editor
    // already holds.
    editor.applyFontToAllText (editor.getFont());
    editor.setTextToShowWhenEmpty (placeholder, palette::ember400);

    // The background and both outlines are transparent, so the panel drawn beneath shows through
    // and focus draws no frame.
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::textColourId, palette::ember50);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::highlightColourId, palette::sheen.withAlpha ((juce::uint8) 0x33));
    editor.setColour (juce::CaretComponent::caretColourId, palette::ember50);

    // The left indent is 32 pixels instead of 10 when leaveRoomForIcon is set; 7 is the top
    // indent.
    editor.setIndents (leaveRoomForIcon ? 32 : 10, 7);
}
} // namespace kest
