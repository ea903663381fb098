/*
 * Paints the menus' lettering and panel: drawMenuWindow may first fill an opaque window with the
 * darkest tone, then drawMenuPanel clips to a rounded rectangle one pixel in, layers gradient,
 * scan lines, gloss and a top highlight, and strokes two rims.
 */
#include "kit/menus/MenuDrawing.h"
#include "kit/graphics/Fonts.h"
#include "kit/graphics/Palette.h"

namespace kest
{
void drawMenuText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                   juce::Justification justification, juce::Colour colour, float height)
{
    const auto upper = text.toUpperCase();
    const auto font = makeFont (2, height, 0.12f);

    // The faces carry the kit's arrows and marks (borrowed when loaded), so
    // symbols draw like letters.
    g.setFont (font);
    // The shadow follows the colour's own alpha: for a colour at 0.5 it is black at 0.275.
    g.setColour (juce::Colours::black.withAlpha (0.55f * colour.getFloatAlpha()));
    // Drawn first and one pixel higher, so the real text covers all but its top edge; true makes
    // overlong text end in an ellipsis.
    g.drawText (upper, area.translated (0.0f, -1.0f), justification, true);

    g.setColour (colour);
    g.drawText (upper, area, justification, true);
}

void drawMenuPanel (juce::Graphics& g, juce::Rectangle<float> r)
{
    const auto x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    const auto sheen = [] (int alpha) { return palette::sheen.withAlpha ((juce::uint8) alpha); };

    {
        // The clip holds only for the fills; the rims are stroked after it is restored, so the
        // outer one can reach past it.
        juce::Graphics::ScopedSaveState state (g);
        juce::Path panel;
        panel.addRoundedRectangle (x + 1.0f, y + 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f), 6.0f);
        g.reduceClipRegion (panel);

        g.setGradientFill (juce::ColourGradient (palette::ember800.withAlpha ((juce::uint8) 0xd9), 0.0f, y,
                                                 palette::ember900.withAlpha ((juce::uint8) 0xe6), 0.0f, y + h, false));
        g.fillRect (r);

        g.setColour (sheen (0x06));
        for (auto yy = y + 1.0f; yy < y + h; yy += 2.0f)
            g.fillRect (x, yy, w, 1.0f);

        // Diagonal from the top-left corner, using the width for both axes: for w = 200 it fades
        // out at x + 80, y + 56.
        juce::ColourGradient gloss (sheen (0x14), x, y, sheen (0x00), x + 0.4f * w, y + 0.28f * w, false);
        gloss.addColour (0.55, sheen (0x05));
        g.setGradientFill (gloss);
        g.fillRect (r);

        g.setColour (sheen (0x54));
        g.fillRect (x + 4.0f, y + 1.0f, w - 8.0f, 1.0f);
    }

    g.setColour (palette::ember950);
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 6.5f, 1.0f);
    g.setColour (sheen (0x21));
    g.drawRoundedRectangle (x + 1.5f, y + 1.5f, juce::jmax (0.0f, w - 3.0f), juce::jmax (0.0f, h - 3.0f), 5.5f, 1.0f);
}

void drawMenuWindow (juce::Graphics& g, juce::Rectangle<float> r, bool windowIsOpaque)
{
    if (windowIsOpaque)
        g.fillAll (palette::ember950);

    drawMenuPanel (g, r);
}
} // namespace kest
