// vamor_artgen LAYOUT FONTS OUT PREVIEW
// Draws every panel image listed in LAYOUT (ui_layout.json) at 1x and 2x, and the six
// logos, into OUT; writes the whole-panel review pictures into PREVIEW.
#include "Logos.h"
#include "PanelArt.h"

#include <cstdio>

namespace
{
bool writeImage (const juce::Image& image, const juce::File& file, bool jpeg)
{
    juce::MemoryOutputStream out;
    auto ok = false;

    if (jpeg)
    {
        juce::JPEGImageFormat format;
        format.setQuality (0.9f);
        ok = format.writeImageToStream (image, out);
    }
    else
    {
        juce::PNGImageFormat format;
        ok = format.writeImageToStream (image, out);
    }

    return ok && file.replaceWithData (out.getData(), out.getDataSize());
}

int fail (const juce::String& message)
{
    std::fprintf (stderr, "vamor_artgen: %s\n", message.toRawUTF8());
    return 1;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 5)
        return fail ("usage: vamor_artgen LAYOUT FONTS OUT PREVIEW");

    const juce::File layoutFile (juce::String::fromUTF8 (argv[1]));
    const juce::File fontFolder (juce::String::fromUTF8 (argv[2]));
    const juce::File outFolder (juce::String::fromUTF8 (argv[3]));
    const juce::File previewFolder (juce::String::fromUTF8 (argv[4]));

    juce::String error;
    std::vector<artgen::Part> parts;
    if (! artgen::readLayout (layoutFile, parts, error))
        return fail (error);

    artgen::Typefaces fonts;
    if (! fonts.load (fontFolder, error))
        return fail (error);

    if (! outFolder.createDirectory() || ! previewFolder.createDirectory())
        return fail ("cannot create the output folders");

    const artgen::PanelArt art (parts, fonts);

    for (const int scale : { 1, 2 })
    {
        const auto suffix = "_" + juce::String (scale) + "x";

        if (! writeImage (art.background (scale), outFolder.getChildFile ("bg" + suffix + ".jpg"), true))
            return fail ("cannot write the background");

        for (const auto& part : parts)
        {
            if (! writeImage (art.strip (part, scale), outFolder.getChildFile (part.name + suffix + ".png"), false))
                return fail ("cannot write " + part.name);

            if (part.kind == "knob"
                && ! writeImage (art.shadow (part, scale), outFolder.getChildFile (part.name + "_shadow" + suffix + ".png"), false))
                return fail ("cannot write the shadow of " + part.name);
        }

        if (! writeImage (art.preview (scale), previewFolder.getChildFile ("panel_preview" + suffix + ".png"), false))
            return fail ("cannot write the preview");
    }

    // The logos, and a sheet of them on light and dark grounds for review.
    juce::Image sheet (juce::Image::RGB, 960, 400, true, juce::SoftwareImageType());
    juce::Graphics g (sheet);
    g.setColour (juce::Colour (0xff8a8f99));
    g.fillRect (0, 0, 960, 200);
    g.setColour (juce::Colour (0xff1b1e24));
    g.fillRect (0, 200, 960, 200);

    int index = 0;
    for (const auto& file : artgen::logoFileNames())
    {
        const auto logo = artgen::makeLogo (file, fonts);
        if (! outFolder.getChildFile (file).replaceWithText (artgen::toSvg (logo), false, false, "\n"))
            return fail ("cannot write " + file);

        const juce::Rectangle<float> cell ((float) (index % 3) * 320.0f, (float) (index / 3) * 100.0f, 320.0f, 100.0f);
        artgen::drawLogo (g, logo, cell.reduced (20.0f));
        artgen::drawLogo (g, logo, cell.translated (0.0f, 200.0f).reduced (20.0f));
        ++index;
    }

    if (! writeImage (sheet, previewFolder.getChildFile ("logos_preview.png"), false))
        return fail ("cannot write the logo sheet");

    return 0;
}
