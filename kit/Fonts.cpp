#include "kit/Fonts.h"
#include "resources/FontResources.h"

namespace kest
{
namespace
{
// Symbols the kit sets in running text (copy arrows, menu and list marks, stars).
const juce::juce_wchar kitSymbols[] = { 0x2190, 0x2192, 0x21e5, 0x25b8, 0x25be, 0x2605, 0x2606, 0x2713 };

// Any character missing from a face gets that face's "missing" box. A glyph
// whose outline equals a noncharacter's is therefore one the face lacks.
bool lacks (juce::Typeface& probe, juce::juce_wchar c)
{
    juce::Path glyph, missing;
    probe.getOutlineForGlyph ((int) c, glyph);
    probe.getOutlineForGlyph (0xffff, missing);
    return glyph == missing;
}

// JUCE 7 draws an embedded face's missing box rather than asking the fallback
// font, so the kit's symbols that the face lacks are copied in from the
// fallback face before anything is drawn. A separate probe of the same bytes
// does the checking, so the face itself never caches a missing box.
void borrowMissingSymbols (juce::Typeface& face, const void* data, size_t size)
{
    auto* custom = dynamic_cast<juce::CustomTypeface*> (&face);
    const auto probe = juce::Typeface::createSystemTypefaceFor (data, size);
    const auto fallback = juce::Font ("DejaVu Sans", 10.0f, juce::Font::plain).getTypefacePtr();

    if (custom == nullptr || probe == nullptr || fallback == nullptr || fallback->getName() != "DejaVu Sans")
        return;

    for (const auto c : kitSymbols)
    {
        if (! lacks (*probe, c) || lacks (*fallback, c))
            continue;

        // Both faces measure outlines in units of their own line height.
        juce::Path outline;
        fallback->getOutlineForGlyph ((int) c, outline);
        custom->addGlyph (c, outline, fallback->getStringWidth (juce::String::charToString (c)));
    }
}
} // namespace

juce::Typeface::Ptr loadEmbeddedTypeface (const juce::String& fileName)
{
    for (const auto* resourceName : fontResourceNames())
    {
        const auto* file = getFontResourceFilename (resourceName);

        if (juce::String (file != nullptr ? file : "") == fileName)
        {
            int size = 0;
            const auto* data = getFontResource (resourceName, size);
            auto face = juce::Typeface::createSystemTypefaceFor (data, (size_t) juce::jmax (0, size));

            if (face != nullptr)
                borrowMissingSymbols (*face, data, (size_t) juce::jmax (0, size));

            return face;
        }
    }

    return {};
}

namespace
{
// Barlow has no arrows, stars or triangles; JUCE draws a glyph a typeface lacks
// from the fallback font, so that must name one every Linux desktop has
// rather than whatever the font list happens to offer first.
bool useSymbolFallback()
{
    juce::Font::setFallbackFontName ("DejaVu Sans");
    juce::Font::setFallbackFontStyle ("Book");
    return true;
}
} // namespace

const std::array<juce::Typeface::Ptr, 7>& typefaceCache()
{
    [[maybe_unused]] static const bool fallbackSet = useSymbolFallback();
    static const std::array<juce::Typeface::Ptr, 7> cache {
        loadEmbeddedTypeface ("BarlowCondensed-Regular.ttf"),
        loadEmbeddedTypeface ("BarlowCondensed-SemiBold.ttf"),
        loadEmbeddedTypeface ("BarlowCondensed-Bold.ttf"),
        loadEmbeddedTypeface ("BarlowCondensed-Black.ttf"),
        loadEmbeddedTypeface ("Barlow-Regular.ttf"),
        loadEmbeddedTypeface ("Barlow-SemiBold.ttf"),
        loadEmbeddedTypeface ("Barlow-Bold.ttf"),
    };
    return cache;
}

juce::Font makeFont (int typeface, float size, float tracking)
{
    jassert (juce::isPositiveAndBelow (typeface, 7));
    auto font = juce::Font (typefaceCache()[(size_t) typeface]).withPointHeight (size);

    // Kerning is a fraction of the pixel height; tracking is one of the point size.
    if (tracking != 0.0f)
        font = font.withExtraKerningFactor (size * tracking / font.getHeight());

    return font;
}
} // namespace kest
