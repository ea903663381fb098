/*
 * Renders a hardware-style panel's artwork from a parsed layout. It produces a plate image
 * carrying all the print and every lamp and LED in its dark state. Each part gets a vertical strip
 * of frames: knob positions, or the off and on states of lamps and LEDs. Each knob also gets a
 * drop shadow, and a preview composites the saved images in the plug-in's painting order.
 * readLayout fills the Part list and Typefaces::load fills the faces, and PanelArt is built from
 * both. All drawing works in the 960 x 300 canvas's units, with the output scale applied once as a
 * transform, and the grain uses a fixed seed, so every scale and every run draws the same artwork.
 */
#include "PanelArt.h"
#include "Logos.h"

#include <cmath>

namespace artgen
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
// Angles are measured clockwise from 12 o'clock, as polar uses them, so the sweep covers 1.5 pi,
// or 270 degrees.
constexpr float sweepStart = -0.75f * pi; // 7:30
constexpr float sweepEnd = 0.75f * pi;    // 4:30
// Canvas units are 1x pixels, and every coordinate below is given in them.
constexpr int canvasW = 960, canvasH = 300;

const juce::Colour ink { 0xffe9e2d2 };       // printed legends
const juce::Colour inkDim { 0xffb9b3a6 };
const juce::Colour inkAccent { 0xffe39a3b }; // amber print
const juce::Colour plateTop { 0xff2c2f35 };
const juce::Colour plateBottom { 0xff1c1e23 };

// Fixed-seed linear congruential generator: the same artwork on every run.
struct Lcg
{
    juce::uint32 state;
    // Unsigned overflow wraps modulo 2^32. The top 24 bits of the new state are divided by 2^24,
    // which gives a value in [0, 1) and discards the low bits, the ones that repeat soonest.
    float next() noexcept // 0..1
    {
        state = state * 1664525u + 1013904223u;
        return (float) (state >> 8) / (float) (1u << 24);
    }
};

// Screen y grows downward, so angle 0 points up and angles grow clockwise; angle pi/2 gives (c.x +
// r, c.y).
juce::Point<float> polar (juce::Point<float> c, float radius, float angle)
{
    return { c.x + radius * std::sin (angle), c.y - radius * std::cos (angle) };
}

// Maps 0..1 linearly onto the sweep: 0 gives -0.75 pi, 0.5 points straight up and 1 gives 0.75 pi.
float angleFor (float value) { return sweepStart + value * (sweepEnd - sweepStart); }

juce::Image makeImage (int w, int h, bool alpha)
{
    // The true flag clears the image first. The software image type keeps rendering and BitmapData
    // access in plain memory.
    return juce::Image (alpha ? juce::Image::ARGB : juce::Image::RGB, w, h, true, juce::SoftwareImageType());
}

// "power" has its own colour, "autogain" and "extsc" share one, and every other lamp gets the
// default.
juce::Colour lampColour (const juce::String& name)
{
    if (name == "power")
        return juce::Colour (0xffff3b24);
    if (name == "autogain" || name == "extsc")
        return juce::Colour (0xff9cff4a);
    return juce::Colour (0xffffa21f);
}

// "clip" has a fixed colour. "gr" names read the number after the prefix: gr30 and up get the
// first shade, gr15 to gr29 the second, and lower values the third. Other names read the number
// after the first underscore: "out0_1" gives 1 and the first shade, "out0_6" the second, and
// "out0_12" the third.
juce::Colour ledColour (const juce::String& name)
{
    if (name == "clip")
        return juce::Colour (0xffff2a1c);

    if (name.startsWith ("gr"))
    {
        const auto db = name.substring (2).getIntValue();
        return db >= 30 ? juce::Colour (0xffff3a20) : db >= 15 ? juce::Colour (0xffff7a18) : juce::Colour (0xffffb020);
    }

    const auto db = name.fromFirstOccurrenceOf ("_", false, false).getIntValue();
    return db <= 1 ? juce::Colour (0xffff3a20) : db <= 6 ? juce::Colour (0xffffc21e) : juce::Colour (0xff56ff3a);
}

void fillCircle (juce::Graphics& g, juce::Point<float> c, float r)
{
    g.fillEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);
}

void strokeCircle (juce::Graphics& g, juce::Point<float> c, float r, float width)
{
    g.drawEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r, width);
}

// A soft halo of light around a lens, fading out at `outer`.
void drawGlow (juce::Graphics& g, juce::Point<float> c, float inner, float outer, juce::Colour colour, float strength)
{
    // A radial gradient runs from the centre out to radius outer. The extra stops sit at
    // inner/outer and 0.35 beyond it, capped at 0.99 so they stay before the end stop. For
    // example, inner 4 and outer 10 put the stops at 0.4 and 0.75.
    juce::ColourGradient glow (colour.withAlpha (strength), c.x, c.y, colour.withAlpha (0.0f), c.x + outer, c.y, true);
    glow.addColour (inner / outer, colour.withAlpha (strength * 0.75f));
    glow.addColour (juce::jmin (0.99f, (inner / outer) + 0.35f), colour.withAlpha (strength * 0.18f));
    g.setGradientFill (glow);
    fillCircle (g, c, outer);
}

// A polished metal ring between r1 and r2, lit from the top left.
void drawBezel (juce::Graphics& g, juce::Point<float> c, float r1, float r2)
{
    // The layers depend on their order. An outer disc shaded light to dark comes first, then a
    // mid-radius disc shaded the other way to form the bevel. A near-black disc just past r1 is
    // the seat for the lens, and an outline finishes the rim at r2.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffd9dbe0), c.x - r2, c.y - r2,
                                             juce::Colour (0xff2d2f34), c.x + r2 * 0.7f, c.y + r2, false));
    fillCircle (g, c, r2);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3a3c42), c.x - r1, c.y - r1,
                                             juce::Colour (0xffa7aab1), c.x + r1 * 0.7f, c.y + r1, false));
    fillCircle (g, c, (r1 + r2) * 0.5f);
    g.setColour (juce::Colours::black.withAlpha (0.85f));
    fillCircle (g, c, r1 + 0.4f);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    strokeCircle (g, c, r2, 0.6f);
}

// A domed lens: dark tinted glass, or glowing from inside.
void drawLens (juce::Graphics& g, juce::Point<float> c, float r, juce::Colour colour, bool lit)
{
    if (lit)
    {
        // When lit, the centre is offset up and left and nearly white, fading to a darkened rim;
        // when dark, the lens is a deep, desaturated version of its colour.
        juce::ColourGradient body (colour.interpolatedWith (juce::Colours::white, 0.75f), c.x - r * 0.15f, c.y - r * 0.2f,
                                   colour.darker (0.5f), c.x + r, c.y, true);
        body.addColour (0.45, colour.interpolatedWith (juce::Colours::white, 0.25f));
        g.setGradientFill (body);
    }
    else
    {
        juce::ColourGradient body (colour.darker (2.2f).withMultipliedSaturation (0.8f), c.x - r * 0.2f, c.y - r * 0.25f,
                                   colour.darker (4.0f).withMultipliedSaturation (0.7f), c.x + r, c.y, true);
        g.setGradientFill (body);
    }
    fillCircle (g, c, r);

    // Specular highlight of the dome.
    const auto hr = r * 0.55f;
    juce::ColourGradient spec (juce::Colours::white.withAlpha (lit ? 0.65f : 0.32f), c.x - r * 0.3f, c.y - r * 0.42f,
                               juce::Colours::white.withAlpha (0.0f), c.x - r * 0.3f + hr, c.y - r * 0.42f, true);
    g.setGradientFill (spec);
    // The highlight is an ellipse 2hr wide and 1.4hr tall, placed above and left of the centre so
    // it matches the lighting of the bezel.
    g.fillEllipse (c.x - r * 0.3f - hr, c.y - r * 0.42f - hr * 0.7f, 2.0f * hr, 1.4f * hr);
}
} // namespace

// Each property of the "parts" object becomes one Part, in the object's property order, appended
// to parts without clearing it. Missing numbers convert to 0. A box is [left, top, right, bottom],
// not x, y, w, h. On the first bad part it returns false, and the parts read before it stay in the
// vector.
bool readLayout (const juce::File& file, std::vector<Part>& parts, juce::String& error)
{
    const auto json = juce::JSON::parse (file.loadFileAsString());
    auto* object = json["parts"].getDynamicObject();

    // A missing or unparsable file gives a void var, so it is reported here as a missing "parts"
    // object.
    if (object == nullptr)
    {
        error = "no \"parts\" object in " + file.getFullPathName();
        return false;
    }

    auto rect = [] (const juce::var& v)
    {
        // Anything other than a four-number array becomes an empty rectangle, which the usable-box
        // check below then rejects.
        if (! v.isArray() || v.size() != 4)
            return juce::Rectangle<float>();
        return juce::Rectangle<float>::leftTopRightBottom ((float) v[0], (float) v[1], (float) v[2], (float) v[3]);
    };

    for (const auto& property : object->getProperties())
    {
        const auto& v = property.value;
        Part p;
        p.name = property.name.toString();
        p.kind = v["kind"].toString();
        // frames is at least 1, so later divisions by the frame count never see 0.
        p.frames = juce::jmax (1, (int) v["frames"]);
        p.radius = (float) v["radius"];
        if (v["centre"].isArray() && v["centre"].size() == 2)
            p.centre = { (float) v["centre"][0], (float) v["centre"][1] };
        p.box = rect (v["box"]);
        p.shadowBox = rect (v["shadowBox"]);

        // Only knobs need a shadow box, because shadow images are made and drawn for knobs alone.
        if (p.box.isEmpty() || (p.kind == "knob" && p.shadowBox.isEmpty()))
        {
            error = "part \"" + p.name + "\" has no usable box";
            return false;
        }
        parts.push_back (p);
    }
    return true;
}

// Each face slot is loaded from the file at the same position, so the order of the list fixes the
// indices passed to font(). The loop runs to faces.size() and therefore relies on the list having
// at least that many names. It stops at the first failure, and the faces loaded before it stay
// set.
bool Typefaces::load (const juce::File& folder, juce::String& error)
{
    const char* files[] = { "BarlowCondensed-Regular.ttf", "BarlowCondensed-SemiBold.ttf", "BarlowCondensed-Bold.ttf",
                            "BarlowCondensed-Black.ttf", "Barlow-Regular.ttf", "Barlow-SemiBold.ttf", "Barlow-Bold.ttf" };

    for (size_t i = 0; i < faces.size(); ++i)
    {
        juce::MemoryBlock data;
        if (! folder.getChildFile (files[i]).loadFileAsData (data))
        {
            error = "cannot read " + folder.getChildFile (files[i]).getFullPathName();
            return false;
        }
        faces[i] = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
        if (faces[i] == nullptr)
        {
            error = juce::String ("not a usable font: ") + files[i];
            return false;
        }
    }
    return true;
}

// The plug-in's own rule: point height, tracking as a fraction of the point size.
juce::Font Typefaces::font (int index, float size, float tracking) const
{
    auto f = juce::Font (faces[(size_t) index]).withPointHeight (size);
    if (tracking != 0.0f)
        f = f.withExtraKerningFactor (size * tracking / f.getHeight());
    return f;
}

PanelArt::PanelArt (const std::vector<Part>& layoutParts, const Typefaces& typefaces)
    : parts (layoutParts), fonts (typefaces)
{
}

// A linear search that returns the first match, or null, so callers can skip parts the layout
// lacks.
const Part* PanelArt::find (const juce::String& name) const
{
    for (const auto& p : parts)
        if (p.name == name)
            return &p;
    return nullptr;
}

// Returns each knob's resting position on its 0..1 scale. Release is logarithmic: log(6) /
// log(100) is about 0.389. Output maps -4 dB to (-4 + 15) / 30, which is about 0.367. An unknown
// knob gets 0.
float PanelArt::defaultValue (const juce::String& knob)
{
    if (knob == "amount")
        return 0.15f; // 1.5 of 0..10
    if (knob == "release")
        return std::log (0.3f / 0.05f) / std::log (100.0f); // 0.3 s of 0.05..5 s, logarithmic
    if (knob == "mix")
        return 0.5f;
    if (knob == "output")
        return 11.0f / 30.0f; // -4 dB of -15..+15
    return 0.0f;
}

void PanelArt::drawLabel (juce::Graphics& g, const juce::String& text, juce::Font font, juce::Colour colour,
                          float centreX, float centreY, juce::Justification just) const
{
    g.setColour (colour);
    g.setFont (font);
    const auto h = font.getHeight();
    const auto w = font.getStringWidthFloat (text) + 4.0f;
    // centreX is the middle of the text for centred labels, the right edge for right-justified
    // ones and the left edge for left-justified ones. The 4 extra units give drawText slack, so
    // the text is never squeezed.
    auto x = centreX - w * 0.5f;
    if (just.testFlags (juce::Justification::right))
        x = centreX - w;
    else if (just.testFlags (juce::Justification::left))
        x = centreX;
    g.drawText (text, juce::Rectangle<float> (x, centreY - h * 0.5f, w, h), just, false);
}

juce::Rectangle<float> PanelArt::inkBounds (const juce::String& text, juce::Font font)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    // Laying the glyphs out at the origin with the baseline at y = 0 makes the box the ink's
    // offset from that point; -1 takes every glyph.
    return glyphs.getBoundingBox (0, -1, true);
}

// Figures are placed by their ink, not by the font's line box: the box's room for
// descenders would sit them off the middle of their LED or tick.
void PanelArt::drawInk (juce::Graphics& g, const juce::String& text, juce::Font font, juce::Colour colour,
                        juce::Point<float> at, juce::Justification just)
{
    const auto ink = inkBounds (text, font);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    // Right justification puts the ink's right edge at at.x, and anything else centres it. The ink
    // is always centred vertically on at.y.
    const auto x = just.testFlags (juce::Justification::right) ? at.x - ink.getRight() : at.x - ink.getCentreX();
    glyphs.moveRangeOfGlyphs (0, -1, x, at.y - ink.getCentreY());
    g.setColour (colour);
    glyphs.draw (g);
}

void PanelArt::drawScrew (juce::Graphics& g, juce::Point<float> c, float angle) const
{
    // Draws, in order, an offset shadow, a domed head lit from the top left, a rim, two crossed
    // slots turned by angle, and a small highlight.
    const float r = 5.2f;
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    fillCircle (g, c.translated (0.6f, 0.9f), r + 0.8f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffc9ccd2), c.x - r, c.y - r,
                                             juce::Colour (0xff4b4e55), c.x + r, c.y + r, false));
    fillCircle (g, c, r);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    strokeCircle (g, c, r, 0.6f);

    for (int i = 0; i < 2; ++i)
    {
        const auto a = angle + (float) i * pi * 0.5f;
        juce::Path slot;
        // The slot is centred on the origin, so the rotation spins it about its own middle before
        // it is moved to c.
        slot.addRectangle (-r * 0.72f, -0.75f, r * 1.44f, 1.5f);
        slot.applyTransform (juce::AffineTransform::rotation (a).translated (c));
        g.setColour (juce::Colour (0xff17181b));
        g.fillPath (slot);
    }
    g.setColour (juce::Colours::white.withAlpha (0.18f));
    g.fillEllipse (c.x - r * 0.6f, c.y - r * 0.75f, r * 0.7f, r * 0.45f);
}

void PanelArt::drawPlate (juce::Graphics& g) const
{
    const auto w = (float) canvasW, h = (float) canvasH;

    g.setGradientFill (juce::ColourGradient (plateTop, 0.0f, 0.0f, plateBottom, 0.0f, h, false));
    g.fillRect (0.0f, 0.0f, w, h);

    // Brushed grain: faint horizontal hairlines of random length and shade.
    Lcg rng { 0x5eed2701u };
    // The seed is fixed and the lines are drawn in canvas units, so every run and every scale
    // draws the same hairlines.
    for (int i = 0; i < 2600; ++i)
    {
        const auto y = rng.next() * h;
        // x spans -0.1w to 1.1w, so streaks can start off the left edge and run past the right,
        // covering both edges evenly.
        const auto x = rng.next() * w * 1.2f - w * 0.1f;
        const auto len = 30.0f + rng.next() * 420.0f;
        const auto light = rng.next() > 0.5f;
        const auto alpha = 0.012f + rng.next() * 0.03f;
        g.setColour ((light ? juce::Colours::white : juce::Colours::black).withAlpha (alpha));
        g.fillRect (x, y, len, 0.5f + rng.next() * 0.6f);
    }

    // Light falls from above: a gentle sheen band and darker corners.
    juce::ColourGradient sheen (juce::Colours::white.withAlpha (0.05f), w * 0.35f, 0.0f,
                                juce::Colours::white.withAlpha (0.0f), w * 0.35f, h * 0.55f, false);
    g.setGradientFill (sheen);
    g.fillRect (0.0f, 0.0f, w, h);
    juce::ColourGradient vignette (juce::Colours::black.withAlpha (0.0f), w * 0.5f, h * 0.45f,
                                   juce::Colours::black.withAlpha (0.32f), 0.0f, h * 1.1f, true);
    vignette.addColour (0.6, juce::Colours::black.withAlpha (0.04f));
    g.setGradientFill (vignette);
    g.fillRect (0.0f, 0.0f, w, h);

    // Machined edges.
    g.setColour (juce::Colours::white.withAlpha (0.16f));
    g.fillRect (0.0f, 0.0f, w, 1.0f);
    g.fillRect (0.0f, 0.0f, 1.0f, h);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillRect (0.0f, h - 1.5f, w, 1.5f);
    g.fillRect (w - 1.0f, 0.0f, 1.0f, h);

    // One fixed slot angle per screw, in the order top-left, top-right, bottom-left, bottom-right.
    const float screwAngles[] = { 0.3f, 1.1f, 0.7f, 0.15f };
    const juce::Point<float> screws[] = { { 14.0f, 14.0f }, { w - 14.0f, 14.0f }, { 14.0f, h - 14.0f }, { w - 14.0f, h - 14.0f } };
    for (int i = 0; i < 4; ++i)
        drawScrew (g, screws[i], screwAngles[i]);

    // Engraved section dividers.
    for (const auto x : { 252.0f, 802.0f })
    {
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.fillRect (x, 24.0f, 1.0f, h - 48.0f);
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.fillRect (x + 1.0f, 24.0f, 1.0f, h - 48.0f);
    }

    // Recessed meter windows.
    auto window = [&g] (juce::Rectangle<float> r)
    {
        g.setColour (juce::Colour (0xff0d0e10).withAlpha (0.85f));
        g.fillRoundedRectangle (r, 4.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.6f), r.getX(), r.getY(),
                                                 juce::Colours::transparentBlack, r.getX(), r.getY() + 6.0f, false));
        g.fillRoundedRectangle (r, 4.0f);
        g.setColour (juce::Colours::white.withAlpha (0.10f));
        g.drawRoundedRectangle (r.translated (0.0f, 0.6f), 4.0f, 0.8f);
        g.setColour (juce::Colours::black.withAlpha (0.7f));
        g.drawRoundedRectangle (r, 4.0f, 0.8f);

        // A smoked-glass cover catching the light across its upper half.
        juce::ColourGradient glass (juce::Colours::white.withAlpha (0.07f), r.getX(), r.getY(),
                                    juce::Colours::white.withAlpha (0.0f), r.getX() + r.getHeight() * 0.35f,
                                    r.getY() + r.getHeight() * 0.55f, false);
        g.setGradientFill (glass);
        g.fillRoundedRectangle (r.reduced (1.0f), 3.5f);
    };
    // The wide window is centred on x = 471, under the gain-reduction caption; the tall one is
    // centred on x = 729, above the output caption.
    window ({ 286.0f, 24.0f, 370.0f, 44.0f });
    window ({ 686.0f, 30.0f, 86.0f, 232.0f });
}

void PanelArt::drawKnobScale (juce::Graphics& g, const Part& p) const
{
    // "amount" gets longer ticks, thicker lines and larger figures than the other knobs.
    const auto big = p.name == "amount";
    const auto skirt = p.radius * 1.1f;
    const auto tickIn = skirt + (big ? 3.5f : 2.2f);
    const auto tickOut = skirt + (big ? 8.5f : 5.2f);
    const auto numberFont = fonts.font (5, big ? 17.0f : 14.0f, 0.02f);

    struct Mark { float value; juce::String text; };
    std::vector<Mark> marks;
    int minorTicks = 0;

    if (p.name == "amount")
    {
        for (int i = 0; i <= 10; ++i)
            marks.push_back ({ (float) i / 10.0f, juce::String (i) });
        minorTicks = 20;
    }
    else if (p.name == "release")
    {
        // Marks are placed on the same logarithmic curve as defaultValue: .05 gives 0, .3 about
        // 0.389, 1 about 0.651 and 5 gives 1.
        for (auto [seconds, text] : { std::pair<float, const char*> { 0.05f, ".05" }, { 0.1f, ".1" }, { 0.3f, ".3" },
                                      { 1.0f, "1" }, { 5.0f, "5" } })
            marks.push_back ({ std::log (seconds / 0.05f) / std::log (100.0f), text });
    }
    else if (p.name == "mix")
    {
        for (int i = 0; i <= 4; ++i)
            marks.push_back ({ (float) i / 4.0f, juce::String (i * 25) });
        minorTicks = 10;
    }
    else if (p.name == "output")
    {
        for (int i = 0; i <= 6; ++i)
        {
            const auto db = -15 + i * 5;
            // Marks run from -15 to +15 in steps of 5. Only positive values get a "+", so 0 prints
            // unsigned.
            marks.push_back ({ (float) i / 6.0f, (db > 0 ? "+" : "") + juce::String (db) });
        }
    }

    g.setColour (inkDim);
    // Release and output have no minor ticks. Amount's 20 ticks fall every half step of 0..10, and
    // mix's 10 fall every 10 %.
    for (int i = 0; i <= minorTicks && minorTicks > 0; ++i)
    {
        const auto a = angleFor ((float) i / (float) minorTicks);
        g.drawLine (juce::Line<float> (polar (p.centre, tickIn, a), polar (p.centre, tickOut - (big ? 2.5f : 1.5f), a)), 0.6f);
    }

    for (const auto& m : marks)
    {
        const auto a = angleFor (m.value);
        g.setColour (ink);
        g.drawLine (juce::Line<float> (polar (p.centre, tickIn, a), polar (p.centre, tickOut, a)), big ? 1.1f : 0.9f);

        // Each number keeps the same small gap to the end of its tick, however
        // wide it is. The two ends of the sweep have theirs beside the tick,
        // level with it, which keeps them clear of the caption below the knob.
        const auto size = inkBounds (m.text, numberFont);
        const auto gap = big ? 2.5f : 1.5f;
        const auto tickEnd = polar (p.centre, tickOut, a);
        if (m.value <= 0.0f || m.value >= 1.0f)
        {
            const auto side = m.value <= 0.0f ? -1.0f : 1.0f;
            drawInk (g, m.text, numberFont, ink, tickEnd.translated (side * (gap + size.getWidth() * 0.5f), 0.0f));
            continue;
        }
        // This is the half-extent of the figure's ink box along the tick's direction, so its
        // nearest edge sits gap beyond the tick's end. For example, a box 10 wide and 8 tall at 45
        // degrees reaches 0.707 * 5 + 0.707 * 4, about 6.4.
        const auto reach = std::abs (std::sin (a)) * size.getWidth() * 0.5f + std::abs (std::cos (a)) * size.getHeight() * 0.5f;
        drawInk (g, m.text, numberFont, ink, polar (p.centre, tickOut + gap + reach, a));
    }

    // An arc joining the scale.
    juce::Path arc;
    // The arc lies on the inner end of the ticks and spans exactly the sweep.
    arc.addCentredArc (p.centre.x, p.centre.y, tickIn, tickIn, 0.0f, sweepStart, sweepEnd, true);
    g.setColour (inkDim.withAlpha (0.6f));
    g.strokePath (arc, juce::PathStrokeType (0.5f));
}

void PanelArt::drawPrint (juce::Graphics& g) const
{
    // Product name block (the logo area the plug-in makes clickable).
    const auto nameFont = fonts.font (3, 50.0f, 0.03f);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.setFont (nameFont);
    // A darker copy 0.6 units right and 0.8 units down serves as the name's drop shadow.
    g.drawText ("VAMOR", juce::Rectangle<float> (36.6f, 27.8f, 190.0f, 60.0f), juce::Justification::left, false);
    g.setColour (ink);
    g.drawText ("VAMOR", juce::Rectangle<float> (36.0f, 27.0f, 190.0f, 60.0f), juce::Justification::left, false);

    g.setColour (inkAccent);
    g.fillRect (38.0f, 88.0f, 186.0f, 2.0f);
    drawLabel (g, "MODEL 27", fonts.font (2, 13.0f, 0.32f), inkAccent, 38.0f, 102.0f, juce::Justification::left);
    drawLabel (g, "VCA DYNAMICS PROCESSOR", fonts.font (1, 10.0f, 0.2f), inkDim, 38.0f, 118.0f, juce::Justification::left);

    // Captions and figures are sized to read at three quarters of the 1x
    // artwork's size, the smallest window scale.
    const auto caption = fonts.font (1, 11.0f, 0.14f);
    const auto small = fonts.font (1, 10.5f, 0.1f);
    const auto meterNumbers = fonts.font (5, 17.0f, 0.03f);

    // Mode selector.
    drawLabel (g, "MODE", caption, ink, 118.0f, 162.0f);
    g.setColour (inkDim.withAlpha (0.7f));
    // Two rules leave a gap for the "MODE" caption at x = 118, and short verticals turn both outer
    // ends down by 6 units.
    g.fillRect (46.0f, 162.0f, 50.0f, 0.7f);
    g.fillRect (140.0f, 162.0f, 50.0f, 0.7f);
    g.fillRect (46.0f, 162.0f, 0.7f, 6.0f);
    g.fillRect (189.3f, 162.0f, 0.7f, 6.0f);
    const char* modes[] = { "SLAM", "EXPAND", "GATE" };
    for (int i = 0; i < 3; ++i)
        if (const auto* lamp = find ("mode" + juce::String (i)))
            drawLabel (g, modes[i], small, ink, lamp->centre.x, lamp->centre.y + lamp->radius + 14.0f);

    // Gain-reduction meter.
    for (const auto& p : parts)
        if (p.kind == "led" && p.name.startsWith ("gr"))
            drawInk (g, p.name.substring (2), meterNumbers, ink, { p.centre.x, 36.0f });
    drawLabel (g, "GAIN REDUCTION  dB", caption, ink, 471.0f, 78.0f);

    // Output meter. Its figures end at x = 720, a whole pixel at 75, 100 and 200 %.
    drawInk (g, "CLIP", fonts.font (2, 10.0f, 0.06f), juce::Colour (0xffff6a4a), { 720.0f, 46.0f }, juce::Justification::right);
    // Only the first meter column, "out0_", gets figures. They are shown negative, level with each
    // LED.
    for (const auto& p : parts)
        if (p.kind == "led" && p.name.startsWith ("out0_"))
            drawInk (g, "-" + p.name.fromFirstOccurrenceOf ("_", false, false), meterNumbers, ink, { 720.0f, p.centre.y },
                     juce::Justification::right);
    drawInk (g, "L", small, inkDim, { 730.0f, 252.0f });
    drawInk (g, "R", small, inkDim, { 750.0f, 252.0f });
    drawLabel (g, "OUTPUT  dB", caption, ink, 729.0f, 272.0f);

    // Knob legends.
    for (const auto& p : parts)
    {
        if (p.kind != "knob")
            continue;
        // Draws each knob's scale, then its name centred below the skirt, with more room under
        // "amount".
        drawKnobScale (g, p);
        const auto big = p.name == "amount";
        drawLabel (g, p.name.toUpperCase(), fonts.font (big ? 2 : 1, big ? 13.0f : 11.0f, big ? 0.2f : 0.12f), ink,
                   p.centre.x, p.centre.y + p.radius * 1.1f + (big ? 19.0f : 12.0f));
    }

    // Attack and detector lamps.
    drawLabel (g, "ATTACK", caption, ink, 626.0f, 188.0f);
    if (const auto* fast = find ("fast"))
        drawLabel (g, "FAST", small, ink, fast->centre.x, fast->centre.y + 19.0f);
    if (const auto* slow = find ("slow"))
        drawLabel (g, "SLOW", small, ink, slow->centre.x, slow->centre.y + 19.0f);
    if (const auto* hf = find ("hfdet"))
        drawLabel (g, "HF DET", small, ink, hf->centre.x, hf->centre.y + 21.0f);

    // Right-hand column.
    if (const auto* ag = find ("autogain"))
        drawLabel (g, "AUTO GAIN", small, ink, ag->centre.x, ag->centre.y + 23.0f);
    if (const auto* ext = find ("extsc"))
        drawLabel (g, "EXT S/C", small, ink, ext->centre.x, ext->centre.y + 23.0f);
    if (const auto* power = find ("power"))
        drawLabel (g, "IN", fonts.font (2, 11.0f, 0.2f), ink, power->centre.x, power->centre.y + 28.0f);

    auto mark = makerMark();
    // The mark is scaled with its proportions kept, into a 17 x 10 box just left of the text that
    // starts at x = 849.
    mark.applyTransform (mark.getTransformToScaleToFit ({ 828.0f, 24.0f, 17.0f, 10.0f }, true));
    g.setColour (inkAccent);
    g.fillPath (mark);
    drawLabel (g, "KEST DSP", fonts.font (6, 10.0f, 0.22f), inkDim, 849.0f, 30.0f, juce::Justification::left);
}

void PanelArt::drawKnob (juce::Graphics& g, const Part& p, float value, const juce::Image& cap,
                         const juce::Image& skirtSheen) const
{
    // Layers are drawn back to front: skirt, rims, sheen image, index line, cap shadow, cap image,
    // cap rim and pointer. Both images cover p.box, which is the frame that knobCap renders them
    // in, so they line up. Only the index line and the pointer turn with value.
    const auto c = p.centre;
    const auto big = p.name == "amount";
    const auto skirt = p.radius * 1.1f;
    const auto capR = capRadius (p);
    const auto angle = angleFor (value);

    // Dark anodised skirt with a soft sheen from the top left.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff4c4e54), c.x, c.y - skirt,
                                             juce::Colour (0xff0d0e10), c.x, c.y + skirt, false));
    fillCircle (g, c, skirt);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.3f), c.x, c.y - skirt,
                                             juce::Colours::white.withAlpha (0.0f), c.x, c.y + skirt * 0.3f, false));
    strokeCircle (g, c, skirt - 1.2f, 0.8f);
    g.setColour (juce::Colours::black.withAlpha (0.75f));
    strokeCircle (g, c, skirt - 0.3f, 0.7f);
    // The previous colour carried an alpha, and drawImage would apply it too, so opacity is reset
    // before the image is drawn.
    g.setOpacity (1.0f);
    g.drawImage (skirtSheen, p.box);

    // Index line on the skirt.
    g.setColour (ink);
    g.drawLine (juce::Line<float> (polar (c, capR + 2.0f, angle), polar (c, skirt - 1.0f, angle)), big ? 2.4f : 1.5f);

    // Spun-aluminium cap (its shading stays with the light, not with the knob).
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    fillCircle (g, c, capR + 1.2f);
    g.setOpacity (1.0f);
    g.drawImage (cap, p.box);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.75f), c.x - capR, c.y - capR,
                                             juce::Colours::black.withAlpha (0.55f), c.x + capR * 0.6f, c.y + capR, false));
    strokeCircle (g, c, capR - 0.5f, big ? 1.3f : 0.9f);

    // Engraved pointer on the cap.
    const auto from = polar (c, capR * 0.2f, angle), to = polar (c, capR * 0.9f, angle);
    g.setColour (juce::Colour (0xff17181b));
    // A wide dark line under a narrow light one leaves dark edges on both sides of the pointer.
    g.drawLine (juce::Line<float> (from, to), big ? 3.4f : 2.1f);
    g.setColour (juce::Colour (0xfff4efe4));
    g.drawLine (juce::Line<float> (from, to), big ? 1.6f : 1.0f);
}

// The cap radius is a fraction of the knob radius; the skirt is 1.1 times it. For example, radius
// 40 on "amount" gives a cap of 30.4 inside a skirt of 44.
float PanelArt::capRadius (const Part& p)
{
    return p.radius * (p.name == "amount" ? 0.76f : 0.74f);
}

// The cap's brushed-by-turning look, shaded pixel by pixel at the output
// resolution so that its angular sheen is perfectly smooth.
juce::Image PanelArt::knobCap (const Part& p, int scale, bool skirtSheen)
{
    // The image covers p.box at the output scale, so every pixel is shaded once at its final size.
    const auto w = juce::roundToInt (p.box.getWidth()) * scale, h = juce::roundToInt (p.box.getHeight()) * scale;
    auto image = makeImage (w, h, true);
    const auto s = (float) scale;
    const auto inner = skirtSheen ? (capRadius (p) + 1.0f) * s : 0.0f;
    // In sheen mode the image is a ring from just outside the cap to 1.6 units inside the skirt's
    // edge; otherwise it is the disc of the cap.
    const auto outer = skirtSheen ? (p.radius * 1.1f - 1.6f) * s : capRadius (p) * s;
    const auto cx = (p.centre.x - p.box.getX()) * s, cy = (p.centre.y - p.box.getY()) * s;
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    // Whole steps of the sheen keep the 128 frames of a strip compact.
    constexpr float sheenSteps = 56.0f;
    // The sheen is rounded to 56 levels and clamped to 0..1.
    auto quantise = [] (float v) { return juce::jlimit (0.0f, 1.0f, std::round (v * sheenSteps) / sheenSteps); };

    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            const auto dx = (float) x + 0.5f - cx, dy = (float) y + 0.5f - cy;
            const auto dist = std::sqrt (dx * dx + dy * dy);
            // Coverage gives a one-pixel soft edge. A pixel whose centre lies exactly on outer
            // gets 0.5; with outer = 20, dist 19.7 gives 0.8 and dist 20.6 gives 0.
            auto coverage = juce::jlimit (0.0f, 1.0f, outer - dist + 0.5f);
            if (skirtSheen)
                coverage *= juce::jlimit (0.0f, 1.0f, dist - inner + 0.5f);
            if (coverage <= 0.0f)
                continue;

            // atan2(dx, -dy) measures clockwise from straight up, the same convention as polar.
            const auto a = std::atan2 (dx, -dy);
            // The doubled angle gives two bright and two dark lobes around the circle, and the
            // 0.55 offset turns them.
            const auto sheen = std::cos (2.0f * (a + 0.55f));
            juce::Colour colour;

            if (skirtSheen)
            {
                colour = juce::Colours::white.withAlpha (quantise (0.03f + 0.06f * sheen + 0.03f * std::cos (a + 0.9f)));
            }
            else
            {
                const auto l = quantise (0.68f + 0.15f * sheen + 0.07f * std::cos (a + 0.9f));
                // Red and green are pulled slightly below blue, giving the grey a faint cool tint.
                colour = juce::Colour::fromFloatRGBA (l * 0.965f, l * 0.975f, l, 1.0f);
            }
            pixels.setPixelColour (x, y, colour.withMultipliedAlpha (coverage));
        }
    }
    return image;
}

void PanelArt::drawLamp (juce::Graphics& g, const Part& p, bool lit) const
{
    const auto colour = lampColour (p.name);
    const auto bezel = p.radius + (p.name == "power" ? 4.0f : 3.2f);

    // The glow reaches half the box width, so it fades out exactly at the box edge, which strip
    // clips to.
    if (lit)
        drawGlow (g, p.centre, p.radius, p.box.getWidth() * 0.5f, colour, 0.55f);

    drawBezel (g, p.centre, p.radius, bezel);
    drawLens (g, p.centre, p.radius, colour, lit);
}

void PanelArt::drawLed (juce::Graphics& g, const Part& p, bool lit) const
{
    const auto colour = ledColour (p.name);

    if (lit)
        drawGlow (g, p.centre, p.radius, p.box.getWidth() * 0.5f, colour, 0.6f);

    // A dark socket 1.5 units wider than the lens, with a faint light rim 0.4 units lower, seats
    // the LED in the plate.
    g.setColour (juce::Colour (0xff060607));
    fillCircle (g, p.centre, p.radius + 1.5f);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    strokeCircle (g, p.centre.translated (0.0f, 0.4f), p.radius + 1.6f, 0.5f);
    drawLens (g, p.centre, p.radius, colour, lit);
}

// The image is RGB without alpha, which is the layer the preview reads back as a JPEG. Knobs are
// left off the plate, since they come only from their strips.
juce::Image PanelArt::background (int scale) const
{
    auto image = makeImage (canvasW * scale, canvasH * scale, false);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) scale));
    drawPlate (g);
    drawPrint (g);

    // The dark state of every lamp and LED is part of the plate.
    for (const auto& p : parts)
    {
        if (p.kind == "lamp")
            drawLamp (g, p, false);
        else if (p.kind == "led")
            drawLed (g, p, false);
    }
    return image;
}

juce::Image PanelArt::strip (const Part& p, int scale) const
{
    const auto w = juce::roundToInt (p.box.getWidth()), h = juce::roundToInt (p.box.getHeight());
    // Frames are stacked vertically, each one box tall, so a strip is w wide and h * frames tall
    // before scaling.
    auto image = makeImage (w * scale, h * p.frames * scale, true);
    // The cap and sheen images are shaded once and reused for every frame.
    const auto cap = p.kind == "knob" ? knobCap (p, scale, false) : juce::Image();
    const auto skirtSheen = p.kind == "knob" ? knobCap (p, scale, true) : juce::Image();
    juce::Graphics g (image);

    for (int frame = 0; frame < p.frames; ++frame)
    {
        juce::Graphics::ScopedSaveState state (g);
        // Moves the box's origin to the top of this frame's slot, then scales. The clip in canvas
        // units keeps glows and edges from spilling into the neighbouring frames.
        g.addTransform (juce::AffineTransform::translation (-p.box.getX(), -p.box.getY() + (float) (frame * h))
                            .scaled ((float) scale));
        g.reduceClipRegion (p.box.toNearestInt());

        if (p.kind == "knob")
            drawKnob (g, p, (float) frame / (float) (p.frames - 1), cap, skirtSheen);
        else if (p.kind == "lamp")
            drawLamp (g, p, frame == 1);
        else
            drawLed (g, p, frame == 1);
    }
    return image;
}

juce::Image PanelArt::shadow (const Part& p, int scale) const
{
    const auto box = p.shadowBox;
    auto image = makeImage (juce::roundToInt (box.getWidth()) * scale, juce::roundToInt (box.getHeight()) * scale, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::translation (-box.getX(), -box.getY()).scaled ((float) scale));

    // Light from the top left: the shadow falls down and to the right, as far as the box allows.
    const auto c = p.centre.translated (p.radius * 0.25f, p.radius * 0.14f);
    // reach is the distance to the nearest box edge, so the fade reaches zero inside the box
    // instead of being cut by it.
    const auto reach = juce::jmin (c.x - box.getX(), box.getRight() - c.x, c.y - box.getY(), box.getBottom() - c.y);
    // Converts a multiple of the radius into a gradient position, capped at 0.98 so it stays
    // before the end stop. For example, radius 40 and reach 80 put 1.05, 1.22 and 1.5 at 0.525,
    // 0.61 and 0.75.
    const auto at = [&] (float radii) { return juce::jmin (0.98f, p.radius * radii / reach); };
    juce::ColourGradient grad (juce::Colours::black.withAlpha (0.7f), c.x, c.y,
                               juce::Colours::black.withAlpha (0.0f), c.x + reach, c.y, true);
    grad.addColour (at (1.05f), juce::Colours::black.withAlpha (0.6f));
    grad.addColour (at (1.22f), juce::Colours::black.withAlpha (0.24f));
    grad.addColour (at (1.5f), juce::Colours::black.withAlpha (0.07f));
    g.setGradientFill (grad);
    fillCircle (g, c, reach);
    return image;
}

juce::Image PanelArt::preview (const Images& images, int scale) const
{
    auto image = [&] (const juce::String& name, const char* extension)
    {
        // Files are keyed as "<name>_<scale>x.<extension>", for example "bg_2x.jpg" or
        // "amount_shadow_2x.png"; a missing key gives an invalid image.
        const auto found = images.find (name + "_" + juce::String (scale) + "x." + extension);
        return found != images.end() ? found->second : juce::Image();
    };

    // A copy is taken, so drawing on it leaves the background image stored in images untouched.
    auto result = image ("bg", "jpg").createCopy();
    if (! result.isValid())
        return result;

    juce::Graphics g (result);
    // Part boxes are in canvas units, so they land on scaled pixel positions, while the source
    // rectangles below stay in the strip's own pixels.
    g.addTransform (juce::AffineTransform::scale ((float) scale));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    auto drawFrame = [&] (const Part& p, int frame)
    {
        const auto img = image (p.name, "png");
        // A strip holds frames slices of equal height; for example, 128 frames of an 80-unit box
        // at 2x are 160 pixels each.
        const auto fh = img.getHeight() / p.frames;
        const auto box = p.box.toNearestInt();
        g.drawImage (img, box.getX(), box.getY(), box.getWidth(), box.getHeight(), 0, frame * fh, img.getWidth(), fh);
    };

    // The plug-in's painting order: LEDs, then the controls.
    for (const auto& p : parts)
        if (p.kind == "led")
            drawFrame (p, 1);

    for (const auto& p : parts)
    {
        if (p.kind == "knob")
        {
            g.drawImage (image (p.name + "_shadow", "png"), p.shadowBox, juce::RectanglePlacement::stretchToFit);
            // Shows each knob at its default value: 0.15 of a 128-frame strip is 0.15 * 127 =
            // 19.05, which rounds to frame 19.
            drawFrame (p, juce::roundToInt (defaultValue (p.name) * (float) (p.frames - 1)));
        }
        else if (p.kind == "lamp")
        {
            // Lamps are shown lit, in frame 1.
            drawFrame (p, 1);
        }
    }
    return result;
}
} // namespace artgen
