#include "kit/graphics/Fonts.h"
#include "kit/graphics/FreeTypeFace.h"
#include "resources/FontResources.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace kest
{
namespace
{
// Symbols the kit sets in running text (copy arrows, menu and list marks, stars).
const juce::juce_wchar kitSymbols[] = { 0x2190, 0x2192, 0x21e5, 0x25b8, 0x25be, 0x2605, 0x2606, 0x2713 };

const char* const symbolFamily = "DejaVu Sans";

// The installed face of that family that fontconfig would pick for it, read
// straight from its file: asking the framework for a font by name first has
// it open every font file installed, to list them.
// The lookup reads a configuration of its own and drops it afterwards: the
// library's shared default one is never freed (a leak at every exit) and
// belongs to the host as much as to us.
juce::Typeface::Ptr findInstalledFace (const char* family)
{
    juce::Typeface::Ptr face;
    std::unique_ptr<FcConfig, decltype (&FcConfigDestroy)> config (FcInitLoadConfigAndFonts(), &FcConfigDestroy);
    if (config == nullptr)
        return face;

    auto* pattern = FcNameParse (reinterpret_cast<const FcChar8*> (family));
    if (pattern == nullptr)
        return face;

    FcConfigSubstitute (config.get(), pattern, FcMatchPattern);
    FcDefaultSubstitute (pattern);

    auto result = FcResultNoMatch;
    if (auto* match = FcFontMatch (config.get(), pattern, &result))
    {
        FcChar8* foundFamily = nullptr;
        FcChar8* file = nullptr;
        int index = 0;

        // Fontconfig always offers something: only the family itself will do.
        if (FcPatternGetString (match, FC_FAMILY, 0, &foundFamily) == FcResultMatch
            && std::strcmp (reinterpret_cast<const char*> (foundFamily), family) == 0
            && FcPatternGetString (match, FC_FILE, 0, &file) == FcResultMatch)
        {
            FcPatternGetInteger (match, FC_INDEX, 0, &index);
            face = FreeTypeFace::fromFile (juce::File (juce::String::fromUTF8 (reinterpret_cast<const char*> (file))), index);
        }

        FcPatternDestroy (match);
    }

    FcPatternDestroy (pattern);
    return face;
}

const juce::Typeface::Ptr& symbolTypeface()
{
    static const juce::Typeface::Ptr face = findInstalledFace (symbolFamily);
    return face;
}

// JUCE 7 draws an embedded face's missing box rather than asking the fallback
// font, so a kit symbol that the face lacks is taken from the symbol face, the
// first time the face is asked for it.
bool borrowKitSymbol (FreeTypeFace& face, juce::juce_wchar c)
{
    const auto& symbols = symbolTypeface();
    auto* source = dynamic_cast<FreeTypeFace*> (symbols.get());

    if (std::find (std::begin (kitSymbols), std::end (kitSymbols), c) == std::end (kitSymbols)
        || source == nullptr || ! source->hasCharacter (c))
        return false;

    // Both faces measure outlines in units of their own line height.
    juce::Path outline;
    source->getOutlineForGlyph ((int) c, outline);
    face.addGlyph (c, outline, source->getStringWidth (juce::String::charToString (c)));
    return true;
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
            return FreeTypeFace::fromMemory (data, (size_t) juce::jmax (0, size), borrowKitSymbol);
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
    juce::Font::setFallbackFontName (symbolFamily);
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

juce::Font symbolFont (float height)
{
    // Without the face at hand, the framework finds it by name.
    if (const auto& face = symbolTypeface())
        return juce::Font (face).withHeight (height);

    return { symbolFamily, height, juce::Font::plain };
}
} // namespace kest
