#include "Logos.h"

namespace artgen
{
namespace
{
const juce::String amber ("#e4a43c"), cream ("#f4f1ea"), dark ("#0e1424");

juce::String number (float v)
{
    auto s = juce::String (v, 2);
    return s == "-0.00" ? juce::String ("0.00") : s;
}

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

juce::String document (float w, float h, const juce::String& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number (w) + "\" height=\"" + number (h)
         + "\" viewBox=\"0 0 " + number (w) + " " + number (h) + "\">\n" + body + "</svg>\n";
}

juce::String pathElement (const juce::Path& path, const juce::String& colour)
{
    return "  <path fill=\"" + colour + "\" fill-rule=\"nonzero\" d=\"" + svgPathData (path) + "\"/>\n";
}

juce::String monogram (const Typefaces& fonts, const juce::String& colour)
{
    auto v = textPath (fonts, 3, 100.0f, 0.0f, "V");
    fit (v, { 18.0f, 15.0f, 28.0f, 30.0f });

    // A machined ring with a bar under the letter: the product's badge.
    juce::Path ring;
    ring.addEllipse (2.0f, 2.0f, 60.0f, 60.0f);
    ring.addEllipse (6.5f, 6.5f, 51.0f, 51.0f);
    ring.setUsingNonZeroWinding (false);
    juce::Path bar;
    bar.addRoundedRectangle (22.0f, 47.5f, 20.0f, 3.2f, 1.2f);

    return document (64.0f, 64.0f,
                     "  <path fill=\"" + colour + "\" fill-rule=\"evenodd\" d=\"" + svgPathData (ring) + "\"/>\n"
                         + pathElement (v, colour) + pathElement (bar, colour));
}

juce::String wordmark (const Typefaces& fonts, const juce::String& colour)
{
    auto word = textPath (fonts, 3, 100.0f, 0.05f, "VAMOR");
    const auto b = word.getBounds();
    const auto h = 40.0f, w = h * b.getWidth() / b.getHeight();
    fit (word, { 2.0f, 2.0f, w, h });
    return document (w + 4.0f, h + 4.0f, pathElement (word, colour));
}

juce::String makerLogo (const Typefaces& fonts)
{
    // A falcon's swept wings over a tail: the maker's mark.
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
    fit (bird, { 2.0f, 4.0f, 44.0f, 32.0f });

    auto name = textPath (fonts, 6, 100.0f, 0.16f, "KEST");
    auto dsp = textPath (fonts, 5, 100.0f, 0.3f, "DSP");
    const auto nb = name.getBounds();
    const auto nameH = 22.0f, nameW = nameH * nb.getWidth() / nb.getHeight();
    fit (name, { 56.0f, 9.0f, nameW, nameH });
    const auto db = dsp.getBounds();
    const auto dspH = 13.0f, dspW = dspH * db.getWidth() / db.getHeight();
    fit (dsp, { 56.0f + nameW + 9.0f, 18.0f, dspW, dspH });

    return document (56.0f + nameW + 9.0f + dspW + 4.0f, 40.0f,
                     pathElement (bird, amber) + pathElement (name, cream) + pathElement (dsp, cream));
}
} // namespace

const juce::StringArray& logoFileNames()
{
    static const juce::StringArray names { "monogram-amber.svg", "monogram-cream.svg", "monogram-dark.svg",
                                           "kest-horizontal-reversed.svg", "wordmark-cream.svg", "wordmark-dark.svg" };
    return names;
}

juce::String makeLogo (const juce::String& fileName, const Typefaces& fonts)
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
    return {};
}
} // namespace artgen
