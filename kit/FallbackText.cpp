/*
 * Draws text in a given font, but sets every run of characters that the font's typeface has no
 * glyph for in the fallback font at the same height. typefaceLacks decides this per character by
 * comparing its outline with the outline of U+FFFF, and caches the answer per typeface and
 * character. drawTextWithFallback first checks whether any character needs help; if one does, it
 * splits the text into alternating runs, lays them out left to right and justifies them as one
 * block.
 */
#include "kit/FallbackText.h"

#include <map>
#include <utility>

namespace kest
{
namespace
{
// U+FFFF is a noncharacter: no font maps it, so it shows the face's missing-glyph shape.
constexpr juce::juce_wchar surelyMissing = 0xffff;
} // namespace

bool typefaceLacks (const juce::Font& font, juce::juce_wchar character)
{
    // ASCII characters are always taken as present, which also keeps them out of the cache.
    if (character < 0x80)
        return false;

    auto typeface = font.getTypefacePtr();
    if (typeface == nullptr)
        return false;

    // Answers are kept for the life of the program, keyed by the face's address and the character.
    static std::map<std::pair<juce::Typeface*, juce::juce_wchar>, bool> known; // message thread only
    const auto key = std::make_pair (typeface.get(), character);

    if (const auto hit = known.find (key); hit != known.end())
        return hit->second;

    juce::Path glyph, missing;
    typeface->getOutlineForGlyph ((int) character, glyph);
    typeface->getOutlineForGlyph ((int) surelyMissing, missing);
    // Equal outlines, including two empty ones, count as lacking.
    const auto lacks = glyph == missing;
    known.emplace (key, lacks);
    return lacks;
}

void drawTextWithFallback (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                           juce::Rectangle<float> area, juce::Justification justification, bool useEllipsis)
{
    bool needsFallback = false;
    for (auto c : text)
        needsFallback = needsFallback || typefaceLacks (font, c);

    if (! needsFallback)
    {
        g.setFont (font);
        g.drawText (text, area, justification, useEllipsis);
        return;
    }

    const juce::Font fallback (juce::Font::getFallbackFontName(), font.getHeight(), juce::Font::plain);
    juce::GlyphArrangement glyphs;
    // x advances by each piece's measured width, so the pieces sit edge to edge at y 0 until
    // justification moves them.
    float x = 0.0f;
    auto run = text.getCharPointer();

    while (! run.isEmpty())
    {
        const auto lacking = typefaceLacks (font, *run);
        auto end = run;
        while (! end.isEmpty() && typefaceLacks (font, *end) == lacking)
            ++end;

        const juce::String piece (run, end);
        const auto& pieceFont = lacking ? fallback : font;
        glyphs.addLineOfText (pieceFont, piece, x, 0.0f);
        x += pieceFont.getStringWidthFloat (piece);
        run = end;
    }

    // Moves the whole mixed-font line into area as one block.
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(), justification);

    juce::Graphics::ScopedSaveState state (g);
    // Clipped to area rounded outward, because this path never shortens the text with an ellipsis.
    g.reduceClipRegion (area.getSmallestIntegerContainer());
    glyphs.draw (g);
}
} // namespace kest
