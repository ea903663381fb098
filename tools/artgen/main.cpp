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

    for (const auto& logo : artgen::logoFileNames())
        if (! outFolder.getChildFile (logo).replaceWithText (artgen::makeLogo (logo, fonts), false, false, "\n"))
            return fail ("cannot write " + logo);

    return 0;
}
