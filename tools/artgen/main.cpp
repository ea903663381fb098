// vamor_artgen LAYOUT FONTS OUT PREVIEW
// Draws every panel image listed in LAYOUT (ui_layout.json) at 2x and reduces it to
// 1x, writes the six logos into OUT, and the whole-panel review pictures into PREVIEW.
#include "HalfSize.h"
#include "JpegFile.h"
#include "Logos.h"
#include "PanelArt.h"

#include <cstdio>

namespace
{
// The background's print is the smallest type on the panel, in part coloured:
// every pixel keeps its own colour at both scales, and the 1x file's quality
// stays high enough that the compression's ringing leaves the gaps inside its
// figures open.
constexpr bool backgroundFullChroma = true;
int backgroundQuality (int scale) { return scale == 1 ? 95 : 90; }

bool writePng (const juce::Image& image, const juce::File& file)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat format;
    return format.writeImageToStream (image, out) && file.replaceWithData (out.getData(), out.getDataSize());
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
    artgen::PanelArt::Images images; // what was written, for the review pictures

    // Each image is drawn once, at 2x; its 1x file is that drawing reduced.
    auto writeBoth = [&] (const juce::String& name, const juce::Image& large, int frames)
    {
        const juce::Image sizes[] = { artgen::halfSize (large, frames), large };

        for (const int scale : { 1, 2 })
        {
            const auto file = name + "_" + juce::String (scale) + "x.png";
            if (! writePng (sizes[scale - 1], outFolder.getChildFile (file)))
                return false;
            images[file] = sizes[scale - 1];
        }
        return true;
    };

    for (const auto& part : parts)
    {
        if (! writeBoth (part.name, art.strip (part, 2), part.frames))
            return fail ("cannot write " + part.name);

        if (part.kind == "knob" && ! writeBoth (part.name + "_shadow", art.shadow (part, 2), 1))
            return fail ("cannot write the shadow of " + part.name);
    }

    const auto background = art.background (2);
    const juce::Image backgrounds[] = { artgen::halfSize (background, 1), background };

    for (const int scale : { 1, 2 })
    {
        const auto file = "bg_" + juce::String (scale) + "x.jpg";
        const auto jpeg = artgen::encodeJpeg (backgrounds[scale - 1], backgroundQuality (scale), backgroundFullChroma);
        if (! outFolder.getChildFile (file).replaceWithData (jpeg.getData(), jpeg.getSize()))
            return fail ("cannot write the background");

        // The review shows the background as the plug-in decodes it, artefacts and all.
        images[file] = juce::ImageFileFormat::loadFrom (jpeg.getData(), jpeg.getSize());
    }

    for (const int scale : { 1, 2 })
        if (! writePng (art.preview (images, scale), previewFolder.getChildFile ("panel_preview_" + juce::String (scale) + "x.png")))
            return fail ("cannot write the preview");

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

    if (! writePng (sheet, previewFolder.getChildFile ("logos_preview.png")))
        return fail ("cannot write the logo sheet");

    return 0;
}
