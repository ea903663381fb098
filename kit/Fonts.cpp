#include "kit/Fonts.h"
#include "resources/FontResources.h"

namespace kest
{
juce::Typeface::Ptr loadEmbeddedTypeface (const juce::String& fileName)
{
    for (const auto* resourceName : fontResourceNames())
    {
        const auto* file = getFontResourceFilename (resourceName);

        if (juce::String (file != nullptr ? file : "") == fileName)
        {
            int size = 0;
            const auto* data = getFontResource (resourceName, size);
            return juce::Typeface::createSystemTypefaceFor (data, (size_t) juce::jmax (0, size));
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
