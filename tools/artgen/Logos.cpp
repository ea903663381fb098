/*
 * Builds logos as lists of filled paths on a fixed canvas, then turns them into SVG text or paints
 * them on a Graphics. makeLogo maps each name in logoFileNames to one of three builders. The
 * builders turn text into glyph outlines with the shared Typefaces, scale each outline into its
 * box with fit, and pair every path with a "#rrggbb" colour and a fill rule. toSvg writes each
 * shape as one path element, with coordinates rounded to two decimals. drawLogo fills the same
 * shapes, scaled into a rectangle.
 */
#include "Logos.h"

namespace artgen
{
namespace
{
const juce::String amber ("#e4a43c"), cream ("#f4f1ea"), dark ("#0e1424");

// Two decimals keep the SVG compact and identical between runs. A tiny negative value would print
// as "-0.00", so it is written as "0.00" and the sign does not flicker.
juce::String number (float v)
{
    auto s = juce::String (v, 2);
    return s == "-0.00" ? juce::String ("0.00") : s;
}

// Walks the path's elements and emits absolute SVG commands. Every point ends with a space, and
// trimEnd removes the last one; a triangle gives "M0.00 0.00 L10.00 0.00 L5.00 8.00 Z".
juce::String svgPathData (const juce::Path& path)
{
    juce::String d;
    juce::Path::Iterator it (path);
    auto point = [] (float x, float y) { return number (x) + " " + number (y) + " "; };

    while (it.next())
    {
        switch (it.elementType)
        {
            case juce::Path::Iterator::startNewSubPath: d << "M" << point (it.x1, it.y1); break;
            case juce::Path::Iterator::lineTo:          d << "L" << point (it.x1, it.y1); break;
            case juce::Path::Iterator::quadraticTo:     d << "Q" << point (it.x1, it.y1) << point (it.x2, it.y2); break;
            case juce::Path::Iterator::cubicTo:         d << "C" << point (it.x1, it.y1) << point (it.x2, it.y2) << point (it.x3, it.y3); break;
            case juce::Path::Iterator::closePath:       d << "Z "; break;
            default: break;
        }
    }
    return d.trimEnd();
}

// The glyphs sit on a baseline at y = 0. The size only sets the outline's precision, because every
// caller refits the result with fit.
juce::Path textPath (const Typefaces& fonts, int face, float size, float tracking, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (fonts.font (face, size, tracking), text, 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath (path);
    return path;
}

// Scales and moves a path so that its bounds fill `area`, keeping proportions, centred.
void fit (juce::Path& path, juce::Rectangle<float> area)
{
    path.applyTransform (path.getTransformToScaleToFit (area, true, juce::Justification::centred));
}


juce::String pathElement (const Logo::Shape& shape)
{
    return "  <path fill=\"" + shape.colour + "\" fill-rule=\"" + (shape.evenOdd ? "evenodd" : "nonzero") + "\" d=\""
         + svgPathData (shape.path) + "\"/>\n";
}

Logo monogram (const Typefaces& fonts, const juce::String& colour)
{
    // The letter is drawn at 100 pt and then shrunk into a 28 x 30 box. That box is centred on x =
    // 32, the middle of the 64-unit canvas.
    auto v = textPath (fonts, 3, 100.0f, 0.0f, "V");
    fit (v, { 18.0f, 15.0f, 28.0f, 30.0f });

    // A machined ring with a bar under the letter: the product's badge.
    juce::Path ring;
    // Two concentric ellipses filled even-odd (the true flag below) leave only the band between
    // radii 25.5 and 30 as ink.
    ring.addEllipse (2.0f, 2.0f, 60.0f, 60.0f);
    ring.addEllipse (6.5f, 6.5f, 51.0f, 51.0f);
    juce::Path bar;
    bar.addRoundedRectangle (22.0f, 47.5f, 20.0f, 3.2f, 1.2f);

    return { 64.0f, 64.0f, { { ring, colour, true }, { v, colour, false }, { bar, colour, false } } };
}

Logo wordmark (const Typefaces& fonts, const juce::String& colour)
{
    auto word = textPath (fonts, 3, 100.0f, 0.05f, "VAMOR");
    const auto b = word.getBounds();
    // The width follows the glyphs' aspect ratio at a height of 40. For example, text 300 wide and
    // 75 tall gives w = 160, so fit fills the box exactly. The canvas then adds a 2-unit margin on
    // each side.
    const auto h = 40.0f, w = h * b.getWidth() / b.getHeight();
    fit (word, { 2.0f, 2.0f, w, h });
    return { w + 4.0f, h + 4.0f, { { word, colour, false } } };
}

Logo makerLogo (const Typefaces& fonts)
{
    auto bird = makerMark();
    fit (bird, { 2.0f, 4.0f, 44.0f, 32.0f });

    auto name = textPath (fonts, 6, 100.0f, 0.16f, "KEST");
    auto dsp = textPath (fonts, 5, 100.0f, 0.3f, "DSP");
    const auto nb = name.getBounds();
    // Same aspect rule as the wordmark. The name starts at x = 56, clear of the bird, which ends
    // at 46. "DSP" follows 9 units after the name, with its own height of 13.
    const auto nameH = 22.0f, nameW = nameH * nb.getWidth() / nb.getHeight();
    fit (name, { 56.0f, 9.0f, nameW, nameH });
    const auto db = dsp.getBounds();
    const auto dspH = 13.0f, dspW = dspH * db.getWidth() / db.getHeight();
    fit (dsp, { 56.0f + nameW + 9.0f, 18.0f, dspW, dspH });

    // The canvas width is the name start, the name width, the 9-unit gap, the DSP width and a
    // 4-unit right margin added together.
    return { 56.0f + nameW + 9.0f + dspW + 4.0f, 40.0f, { { bird, amber, false }, { name, cream, false }, { dsp, cream, false } } };
}
} // namespace

// The spelling must match makeLogo's tests exactly, because an unmatched name yields an empty 1 x
// 1 logo.
const juce::StringArray& logoFileNames()
{
    static const juce::StringArray names { "monogram-amber.svg", "monogram-cream.svg", "monogram-dark.svg",
                                           "kest-horizontal-reversed.svg", "wordmark-cream.svg", "wordmark-dark.svg" };
    return names;
}

// The outline spans x 0..48 and y 0..26. The wings meet at (24, 0) and the tail tip is at (24,
// 26); it is drawn as one closed subpath.
juce::Path makerMark()
{
    // A falcon's swept wings over a tail.
    juce::Path bird;
    bird.startNewSubPath (0.0f, 13.0f);
    bird.quadraticTo (12.0f, 2.0f, 24.0f, 0.0f);
    bird.lineTo (21.0f, 8.0f);
    bird.quadraticTo (23.0f, 8.5f, 24.0f, 11.0f);
    bird.quadraticTo (25.0f, 8.5f, 27.0f, 8.0f);
    bird.lineTo (24.0f, 0.0f);
    bird.quadraticTo (36.0f, 2.0f, 48.0f, 13.0f);
    bird.quadraticTo (36.0f, 9.0f, 29.0f, 13.0f);
    bird.lineTo (24.0f, 26.0f);
    bird.lineTo (19.0f, 13.0f);
    bird.quadraticTo (12.0f, 9.0f, 0.0f, 13.0f);
    bird.closeSubPath();
    return bird;
}

juce::String toSvg (const Logo& logo)
{
    juce::String body;
    for (const auto& shape : logo.shapes)
        body << pathElement (shape);

    // The viewBox matches width and height, so one logo unit is one SVG user unit.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number (logo.width) + "\" height=\"" + number (logo.height)
         + "\" viewBox=\"0 0 " + number (logo.width) + " " + number (logo.height) + "\">\n" + body + "</svg>\n";
}

void drawLogo (juce::Graphics& g, const Logo& logo, juce::Rectangle<float> area)
{
    // Centred placement keeps the logo's proportions and leaves equal margins on the longer side
    // of the area.
    const auto t = juce::RectanglePlacement (juce::RectanglePlacement::centred)
                       .getTransformToFit ({ logo.width, logo.height }, area);
    for (const auto& shape : logo.shapes)
    {
        auto path = shape.path;
        // The fill rule is set on a copy, so the const Logo is never changed.
        path.setUsingNonZeroWinding (! shape.evenOdd);
        // Dropping the "#" and prefixing "ff" turns "#rrggbb" into the opaque ARGB hex that
        // Colour::fromString reads.
        g.setColour (juce::Colour::fromString ("ff" + shape.colour.substring (1)));
        g.fillPath (path, t);
    }
}

Logo makeLogo (const juce::String& fileName, const Typefaces& fonts)
{
    if (fileName == "monogram-amber.svg")
        return monogram (fonts, amber);
    if (fileName == "monogram-cream.svg")
        return monogram (fonts, cream);
    if (fileName == "monogram-dark.svg")
        return monogram (fonts, dark);
    if (fileName == "kest-horizontal-reversed.svg")
        return makerLogo (fonts);
    if (fileName == "wordmark-cream.svg")
        return wordmark (fonts, cream);
    if (fileName == "wordmark-dark.svg")
        return wordmark (fonts, dark);
    // An unknown file name gives a 1 x 1 canvas with no shapes instead of failing.
    return { 1.0f, 1.0f, {} };
}
} // namespace artgen
