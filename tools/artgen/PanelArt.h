#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <map>
#include <vector>

namespace artgen
{
struct Part
{
    juce::String name, kind;
    int frames = 1;
    juce::Point<float> centre;
    float radius = 0.0f;
    juce::Rectangle<float> box, shadowBox;
};

// The parts of ui_layout.json in document order; false (with a message) when unreadable.
bool readLayout (const juce::File& file, std::vector<Part>& parts, juce::String& error);

// The seven embedded faces, indexed as the plug-in indexes them.
class Typefaces
{
public:
    bool load (const juce::File& folder, juce::String& error);
    juce::Font font (int index, float size, float tracking) const;

private:
    std::array<juce::Typeface::Ptr, 7> faces;
};

// Draws the panel artwork at an integer scale; all geometry in canvas pixels.
class PanelArt
{
public:
    PanelArt (const std::vector<Part>& layoutParts, const Typefaces& typefaces);

    juce::Image background (int scale) const;
    juce::Image strip (const Part& part, int scale) const;
    juce::Image shadow (const Part& part, int scale) const;

    // Written images by file name ("mix_1x.png").
    using Images = std::map<juce::String, juce::Image>;

    // The whole panel as the plug-in paints it from the images at that scale:
    // knobs at their defaults, every lamp and LED lit.
    juce::Image preview (const Images&, int scale) const;

    static float defaultValue (const juce::String& knob);

private:
    void drawPlate (juce::Graphics&) const;
    void drawPrint (juce::Graphics&) const;
    void drawKnobScale (juce::Graphics&, const Part&) const;
    void drawScrew (juce::Graphics&, juce::Point<float> c, float angle) const;
    void drawKnob (juce::Graphics&, const Part&, float value, const juce::Image& cap, const juce::Image& skirtSheen) const;
    static float capRadius (const Part&);
    // The knob's still parts, shaded per pixel: the cap, or the sheen on the skirt's top face.
    static juce::Image knobCap (const Part&, int scale, bool skirtSheen);
    void drawLamp (juce::Graphics&, const Part&, bool lit) const;
    void drawLed (juce::Graphics&, const Part&, bool lit) const;
    void drawLabel (juce::Graphics&, const juce::String& text, juce::Font font, juce::Colour colour,
                    float centreX, float centreY, juce::Justification just = juce::Justification::centred) const;
    static juce::Rectangle<float> inkBounds (const juce::String& text, juce::Font font);
    static void drawInk (juce::Graphics&, const juce::String& text, juce::Font font, juce::Colour colour,
                         juce::Point<float> at, juce::Justification just = juce::Justification::centred);
    const Part* find (const juce::String& name) const;

    const std::vector<Part>& parts;
    const Typefaces& fonts;
};
} // namespace artgen
