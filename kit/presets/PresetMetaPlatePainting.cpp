/*
 * Paints the metadata plate in two kinds of layer: parts fixed while it is open (backdrop,
 * dimming, card shadow, card face, outlines, screws, title, labels, field wells and key shadows)
 * and live parts (field frames, category, tag chips, problem line and keys). paint keeps the fixed
 * parts in staticLayer, built by makeStaticLayer at the context's physical pixel scale and shown
 * scaled back down, then draws the live parts over it. Inside makeStaticLayer, stretchInto and
 * paintBackgroundInPixels draw the background straight in layer pixels, then paintCardFace and
 * paintCardDetails draw under a scaling transform. paintUncached and a context with no pixel scale
 * draw every part directly instead.
 */
#include "kit/graphics/DrawingHelpers.h"
#include "kit/graphics/Fonts.h"
#include "kit/graphics/Palette.h"
#include "kit/presets/PresetMetaPlate.h"
#include "kit/presets/PresetMetaPlateBackdrop.h"
#include "kit/presets/PresetMetaPlateLayout.h"

#include <cmath>

// How the plate is painted. Every keystroke and hover change repaints it, but
// all of it up to the fields' wells and the keys' shadows stays the same while
// it is open: that part is drawn once, at the pixel scale of the window, into
// a layer that later paints only copy.
namespace kest
{
namespace
{
using namespace plateLayout;

const juce::String dropDownMark (juce::String::fromUTF8 ("\xe2\x96\xbe"));   // U+25BE
const juce::String removeMark (juce::String::fromUTF8 ("\xc3\x97"));        // U+00D7
const juce::String completionMark (juce::String::fromUTF8 ("\xe2\x87\xa5")); // U+21E5

juce::Path roundedBox (juce::Rectangle<float> r, float corner)
{
    juce::Path path;
    path.addRoundedRectangle (r, corner);
    return path;
}

// The whole pixels inside `area` scaled by `scale`.
juce::Rectangle<int> pixelsInside (juce::Rectangle<int> area, float scale)
{
    // Left and top round up, right and bottom round down, so only pixels wholly inside are kept: x
    // from 3 to 8 at scale 1.5 is 4.5 to 12, giving pixels 5 to 12.
    const auto r = area.toFloat() * scale;
    return juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (r.getX()), (int) std::ceil (r.getY()),
                                                     (int) std::floor (r.getRight()), (int) std::floor (r.getBottom()));
}
} // namespace

void PresetMetaPlate::paint (juce::Graphics& g)
{
    // A scale of zero or less cannot size a layer, so that case draws the fixed parts directly.
    const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();

    if (pixelScale > 0.0f)
    {
        // Only a null layer or a change of scale or bounds rebuilds it here; a change to anything
        // else the layer holds, such as the title or the backdrop, shows only once staticLayer is
        // nulled.
        if (staticLayer.isNull() || staticLayerScale != pixelScale || staticLayerArea != getLocalBounds())
            makeStaticLayer (pixelScale);

        // An image is drawn at the current colour's opacity, so it is reset to draw the layer
        // whole.
        g.setOpacity (1.0f);
        // Maps layer pixels back to component units: at scale 2 a 960-pixel-wide layer covers 480
        // units.
        g.drawImageTransformed (staticLayer, juce::AffineTransform::scale (1.0f / pixelScale));
    }
    else
    {
        paintBackground (g);
        paintCardDetails (g);
    }

    // Drawn on every paint, over either path, since focus, hover and text change them.
    paintLiveParts (g);
}

void PresetMetaPlate::paintUncached (juce::Graphics& g)
{
    // The same picture paint gives, without reading or building the layer.
    paintBackground (g);
    paintCardDetails (g);
    paintLiveParts (g);
}

void PresetMetaPlate::paintBackground (juce::Graphics& g)
{
    const auto card = getCardBounds();
    const auto cardPath = roundedBox (card.toFloat(), cardCorner);
    const auto whole = getLocalBounds().toFloat();

    // An image is drawn at the opacity of the current colour, which the
    // shadow leaves at its own: the backdrop is wanted whole both times.
    const auto drawBackdrop = [&]
    {
        g.setOpacity (1.0f);
        if (backdrop.isValid())
            g.drawImage (backdrop, whole, juce::RectanglePlacement::stretchToFit);
    };

    // The backdrop goes under the dimming and the shadow so both darken it outside the card.
    drawBackdrop();
    g.fillAll (palette::ember950.withAlpha (0.6f));
    cardShadow.drawForPath (g, cardPath);

    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (cardPath);
        // Drawn again inside the card, over the dimming and shadow, so the card shows the backdrop
        // undimmed.
        drawBackdrop();
    }

    paintCardFace (g);
}

void PresetMetaPlate::makeStaticLayer (float pixelScale)
{
    // The layer's size in physical pixels: bounds of 800 x 600 at scale 1.5 give 1200 x 900; the
    // jmax keeps an empty component's layer a valid 1 x 1 image.
    const auto size = getLocalBounds().toFloat().getBottomRight() * pixelScale;
    // Recorded so that paint can tell when the layer no longer matches.
    staticLayerScale = pixelScale;
    staticLayerArea = getLocalBounds();
    // Cleared, so pixels stretchInto leaves untouched start transparent.
    staticLayer = juce::Image (juce::Image::ARGB, juce::jmax (1, (int) std::ceil (size.x)), juce::jmax (1, (int) std::ceil (size.y)),
                               true, juce::SoftwareImageType());

    // The backdrop goes first, over nothing: stretched straight into the layer.
    stretchInto (backdrop, staticLayer, size);

    {
        // This context draws untransformed, in layer pixels; its scope ends before the scaled
        // context below is made on the same image.
        juce::Graphics pixels (staticLayer);
        paintBackgroundInPixels (pixels, pixelScale);
    }

    juce::Graphics g (staticLayer);
    // From here on drawing is in component units, as in paintBackground.
    g.addTransform (juce::AffineTransform::scale (pixelScale));
    paintCardFace (g);
    paintCardDetails (g);
}

void PresetMetaPlate::paintBackgroundInPixels (juce::Graphics& g, float pixelScale)
{
    // paintBackground's dimming, shadow and second backdrop, in the layer's
    // pixels. Inside the card the backdrop is drawn again over the dimming and
    // the shadow; where it is opaque it hides them wholly, so those pixels get
    // neither, nor the backdrop twice. Whole pixels, so no seam shows.
    const auto card = getCardBounds();
    const auto cardPath = roundedBox (card.toFloat(), cardCorner);
    // Only where the card, inset by 2, lies under opaque backdrop can the second backdrop draw
    // hide what is below it.
    const auto interior = card.reduced (2).getIntersection (opaqueArea (backdrop, getLocalBounds()));
    juce::RectangleList<int> hidden;

    if (! interior.isEmpty())
    {
        // Two rectangles, narrowed across and then down by the corner radius, form a cross that
        // stays clear of the rounded corners, where the card clip lets the dimming and shadow show
        // through.
        hidden.add (pixelsInside (interior.reduced (juce::roundToInt (cardCorner), 0), pixelScale));
        hidden.add (pixelsInside (interior.reduced (0, juce::roundToInt (cardCorner)), pixelScale));
    }

    const auto excludeHidden = [&]
    {
        for (const auto& r : hidden)
            g.excludeClipRegion (r);
    };

    {
        juce::Graphics::ScopedSaveState state (g);
        excludeHidden();
        // The dimming covers every pixel the backdrop will not wholly hide.
        g.fillAll (palette::ember950.withAlpha (0.6f));
    }

    // The shadow as cardShadow.drawForPath draws it. The renderer makes a mask
    // over the whole extent of the clip, so it goes in strips.
    if (const auto& mask = cardShadow.maskFor (cardPath); mask.isValid())
    {
        const auto shadow = cardDropShadow();
        // The shadow reaches past the card by its offset (0, 18) and its radius 40, plus one unit
        // of margin.
        const auto maskArea = (card + shadow.offset).expanded (shadow.radius + 1);
        // Places the mask's origin at the mask area's top-left and scales it into layer pixels.
        const auto toPixels = juce::AffineTransform::translation ((float) maskArea.getX(), (float) maskArea.getY())
                                  .scaled (pixelScale);
        juce::RectangleList<int> strips (maskArea.toFloat().transformedBy (juce::AffineTransform::scale (pixelScale))
                                             .getSmallestIntegerContainer());
        // What remains is the mask area's pixels outside the hidden cross, split into strips, each
        // drawn under its own clip.
        strips.subtract (hidden);
        // drawImageTransformed with its last argument true fills the mask's alpha with this
        // colour.
        g.setColour (shadow.colour);

        for (const auto& strip : strips)
        {
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (strip);
            g.drawImageTransformed (mask, toPixels, true);
        }
    }

    if (backdrop.isValid())
    {
        const auto size = getLocalBounds().toFloat().getBottomRight() * pixelScale;
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (cardPath, juce::AffineTransform::scale (pixelScale));
        excludeHidden();
        g.setOpacity (1.0f);
        // Stretches the backdrop over the whole layer: a 400 x 300 backdrop under an 800 x 600
        // component at scale 2 is scaled by 4 on each axis.
        g.drawImageTransformed (backdrop, juce::AffineTransform::scale (size.x / (float) backdrop.getWidth(),
                                                                        size.y / (float) backdrop.getHeight()));
    }
}

void PresetMetaPlate::paintCardFace (juce::Graphics& g)
{
    const auto card = getCardBounds();
    const auto cardF = card.toFloat();
    juce::Graphics::ScopedSaveState state (g);
    // Keeps the rectangle fills and grain within the card's rounded corners.
    g.reduceClipRegion (roundedBox (cardF, cardCorner));

    g.setGradientFill (juce::ColourGradient::vertical (palette::ember800.withAlpha (0.72f), cardF.getY(),
                                                       palette::ember950.withAlpha (0.82f), cardF.getBottom()));
    g.fillRect (card);
    g.setGradientFill (juce::ColourGradient (palette::sheen.withAlpha (0.1f), cardF.getX(), cardF.getY(),
                                             palette::sheen.withAlpha (0.0f), cardF.getX() + 62.016f, cardF.getY() + 105.7312f,
                                             false));
    g.fillRect (card);

    // Brushed-metal grain.
    g.setColour (palette::sheen.withAlpha (0.015f));
    // One-unit columns every three units, across the card's full height.
    for (auto x = card.getX(); x < card.getRight(); x += 3)
        g.fillRect (x, card.getY(), 1, cardHeight);
}

void PresetMetaPlate::paintCardDetails (juce::Graphics& g)
{
    const auto card = getCardBounds();
    const auto cardF = card.toFloat();
    const auto cardPath = roundedBox (cardF, cardCorner);

    glowBox (g, cardPath, palette::sheen.withAlpha (0.28f), 0.0f, 1.0f, 0.0f);
    g.setColour (palette::sheen.withAlpha (0.12f));
    // The inner light edge, inset 1.5 and sized to the card less 3, so its one-unit stroke sits on
    // whole pixels at scale 1.
    g.drawRoundedRectangle (cardF.getX() + 1.5f, cardF.getY() + 1.5f, 477.0f, 293.0f, 9.0f, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    // The outer dark edge, inset half a unit and sized to the card less 1, so it covers the card's
    // outermost pixel ring.
    g.drawRoundedRectangle (cardF.getX() + 0.5f, cardF.getY() + 0.5f, 479.0f, 295.0f, 10.0f, 1.0f);

    // Each screw is 17 units in from its two nearest card edges: 480 - 17 = 463 and 296 - 17 =
    // 279.
    for (const auto corner : { juce::Point<float> (17.0f, 17.0f), { 463.0f, 17.0f }, { 17.0f, 279.0f }, { 463.0f, 279.0f } })
        drawScrew (g, cardF.getPosition() + corner);

    drawAnchoredText (g, title.toUpperCase(), cardF.getX() + 34.0f, cardF.getY() + 24.0f, 18.0f, 0,
                      makeFont (2, 15.0f, 0.16f), palette::ember50);

    {
        const auto left = cardF.getX() + 34.0f;
        const auto right = cardF.getX() + 446.0f;
        // Transparent at both ends and brightest at the middle, between the same left and right as
        // the fill below.
        juce::ColourGradient divider (palette::sheen.withAlpha (0.0f), left, 0.0f, palette::sheen.withAlpha (0.0f), right, 0.0f, false);
        divider.addColour (0.5, palette::sheen.withAlpha (0.22f));
        g.setGradientFill (divider);
        g.fillRect (card.getX() + 34, card.getY() + 50, 412, 1);
    }

    const auto labelFont = makeFont (1, 9.0f, 0.3f);
    const auto label = [&] (const char* text, int x, int y)
    { drawAnchoredText (g, text, cardF.getX() + (float) x, cardF.getY() + (float) y, 12.0f, 0, labelFont, palette::ember300); };
    // Each label sits 17 units above the top of its field: 81 - 64, 139 - 122 and 197 - 180.
    label ("NAME", 34, 64);
    label ("CATEGORY", 298, 64);
    label ("TAGS", 34, 122);
    label ("DESCRIPTION", 34, 180);

    // The parts of the fields and keys that neither focus nor hover change,
    // each under a clip no larger than its shadow: the renderer makes a shadow's
    // mask over the whole extent of the clip.
    for (const auto field : { nameField (card), categoryField (card), tagsField (card), descriptionField (card) })
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (field.expanded (1));
        drawFieldWell (g, field);
    }

    for (const auto key : { cancelKey (card), saveKey (card) })
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (key.expanded (12));
        // Only the shadow is cached here; drawPlateKey draws the key itself over it on each paint.
        glowPath (g, roundedBox (key.toFloat(), 5.0f), juce::Colours::black.withAlpha ((juce::uint8) 0x73), 0.0f, 2.0f, 6.0f);
    }
}

void PresetMetaPlate::paintLiveParts (juce::Graphics& g)
{
    const auto card = getCardBounds();

    // The name frame lights only when the name is editable as well as focused.
    drawFieldFrame (g, nameField (card), nameEditable && nameBox.hasKeyboardFocus (true));
    // The category has no text box, so its frame lights on hover.
    drawFieldFrame (g, categoryField (card), hoverTarget == hoverCategory);
    drawFieldFrame (g, tagsField (card), tagBox.hasKeyboardFocus (true));
    drawFieldFrame (g, descriptionField (card), descriptionBox.hasKeyboardFocus (true));

    {
        const auto field = categoryField (card).toFloat();
        g.setColour (palette::ember50);
        g.setFont (makeFont (2, 15.0f, 0.02f));
        // Stops short of the mark, so a long category the caller passes ends in an ellipsis.
        g.drawText (options.categories[categoryIndex], field.withTrimmedLeft (10.0f).withTrimmedRight (24.0f),
                    juce::Justification::centredLeft, true);
        // The kit's faces carry the triangle (borrowed when they are loaded).
        g.setColour (palette::paleGold);
        g.setFont (makeFont (4, 13.0f, 0.0f));
        // The mark fills the right 24 units that the category text leaves free.
        g.drawText (dropDownMark, juce::Rectangle<float> (field.getRight() - 24.0f, field.getY(), 24.0f, field.getHeight()),
                    juce::Justification::centred, false);
    }

    paintTagRow (g);

    if (problem.isNotEmpty())
    {
        g.setColour (palette::paleGold);
        g.setFont (problemFont());
        // Up to two lines, never squeezed across, to the left of the cancel key.
        g.drawFittedText (problem, problemArea (card), juce::Justification::centredLeft, 2, 1.0f);
    }

    drawPlateKey (g, cancelKey (card), "CANCEL", hoverTarget == hoverCancel, false);
    // Only the primary key gets the gold border and pale gold text.
    drawPlateKey (g, saveKey (card), "SAVE", hoverTarget == hoverSave, true);
}

void PresetMetaPlate::paintTagRow (juce::Graphics& g)
{
    const auto layout = chipLayout();
    const auto font = tagFont();

    // Only the chips that fit are drawn; tags beyond them are counted below.
    for (int i = 0; i < layout.fitted; ++i)
    {
        const auto chip = layout.rects[(size_t) i].toFloat();
        // Each chip has its own hover value, hoverChip plus its index.
        const auto hovered = hoverTarget == hoverChip + i;
        const auto fill = palette::sheen.withAlpha (hovered ? 0.24f : 0.12f);

        // A dark base under the translucent fill keeps each chip's tone alike over any backdrop.
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x4c));
        g.fillRoundedRectangle (chip, 4.0f);
        g.setColour (fill);
        g.fillRoundedRectangle (chip, 4.0f);
        g.drawRoundedRectangle (chip.reduced (0.5f), 4.0f, 1.0f);

        drawAnchoredText (g, tags[i].toUpperCase(), chip.getX() + 8.0f, chip.getY(), chip.getHeight(), 0, font,
                          palette::ember200);
        drawAnchoredText (g, removeMark, chip.getRight() - 9.0f, chip.getY(), chip.getHeight(), 1, makeFont (4, 12.0f, 0.0f),
                          hovered ? palette::paleGold : palette::ember300);
    }

    if (layout.fitted < tags.size())
    {
        g.setColour (palette::ember300);
        g.setFont (font);
        // With 7 tags and 5 fitted, "+2" goes in the rectangle after the fifth chip.
        g.drawText ("+" + juce::String (tags.size() - layout.fitted), layout.rects[(size_t) layout.fitted].toFloat(),
                    juce::Justification::centred, false);
    }

    // The last rectangle is the slot for the tag input or the add-tag mark.
    const auto last = layout.rects.back().toFloat();

    if (tagInputOpen)
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x4c));
        g.fillRoundedRectangle (last, 4.0f);
        g.setColour (palette::gold.withAlpha ((juce::uint8) 0x73));
        g.drawRoundedRectangle (last.reduced (0.5f), 4.0f, 1.0f);

        if (const auto completion = completeTag(); completion.isNotEmpty())
        {
            // The kit's faces carry the tab arrow (borrowed when they are loaded).
            const auto x = last.getRight() + 8.0f;
            g.setColour (palette::ember300);
            g.setFont (font);
            // The completion hint runs from 8 units right of the slot to the plate's right edge.
            g.drawText (completionMark + " " + completion.toUpperCase(),
                        juce::Rectangle<float> (x, last.getY(), (float) getWidth() - x, last.getHeight()),
                        juce::Justification::centredLeft, false);
        }
    }
    else
    {
        const auto hovered = hoverTarget == hoverAddTag;
        juce::Path dashed;
        const float dashes[] = { 3.0f, 2.0f };
        // A dashed outline, 3 units on and 2 off, marks the slot while no input is open.
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, roundedBox (last.reduced (0.5f), 4.0f), dashes, 2);
        g.setColour (palette::sheen.withAlpha (hovered ? 0.35f : 0.2f));
        g.fillPath (dashed);

        g.setColour (hovered ? palette::ember200 : palette::ember300);
        g.setFont (font);
        g.drawText (addTagText, last, juce::Justification::centred, false);
    }
}

void PresetMetaPlate::drawFieldWell (juce::Graphics& g, juce::Rectangle<int> field)
{
    const auto path = roundedBox (field.toFloat(), 5.0f);
    g.setColour (palette::ember950.withAlpha ((juce::uint8) 0x8c));
    g.fillPath (path);
    // Drawn once into the layer; drawFieldFrame adds the changing outline on each paint.
    glowBox (g, path, juce::Colours::black.withAlpha ((juce::uint8) 0x73), 0.0f, 1.0f, 3.0f);
}

void PresetMetaPlate::drawFieldFrame (juce::Graphics& g, juce::Rectangle<int> field, bool focused)
{
    const auto r = field.toFloat();

    if (focused)
    {
        g.setColour (palette::gold.withAlpha ((juce::uint8) 0x1f));
        // A faint wider ring just outside the field marks focus, around the brighter frame below.
        g.drawRoundedRectangle (r.expanded (1.0f), 6.0f, 2.0f);
    }

    g.setColour (focused ? palette::gold.withAlpha ((juce::uint8) 0x8c) : palette::sheen.withAlpha ((juce::uint8) 0x17));
    g.drawRoundedRectangle (r.reduced (0.5f), 5.0f, 1.0f);
}

void PresetMetaPlate::drawPlateKey (juce::Graphics& g, juce::Rectangle<int> key, const juce::String& text, bool hovered,
                                    bool primary)
{
    const auto r = key.toFloat();
    const auto path = roundedBox (r, 5.0f);
    // Hover lifts both stops of the key's gradient by 0.06.
    const auto d = hovered ? 0.06f : 0.0f;

    g.setGradientFill (juce::ColourGradient::vertical (palette::sheen.withAlpha (0.16f + d), r.getY(),
                                                       palette::sheen.withAlpha (0.04f + d), r.getBottom()));
    g.fillPath (path);
    glowBox (g, path, palette::sheen.withAlpha ((juce::uint8) 0x40), 0.0f, 1.0f, 0.0f);

    g.setColour (primary ? palette::gold.withAlpha ((juce::uint8) 0x73) : palette::sheen.withAlpha ((juce::uint8) 0x2e));
    g.drawRoundedRectangle (r.reduced (0.5f), 5.0f, 1.0f);

    g.setColour (primary ? palette::paleGold : palette::ember50);
    g.setFont (keyFont());
    g.drawText (text, r, juce::Justification::centred, false);
}

void PresetMetaPlate::drawScrew (juce::Graphics& g, juce::Point<float> c)
{
    const auto circle = [c] (float diameter) { return juce::Rectangle<float> (diameter, diameter).withCentre (c); };

    g.setColour (palette::sheen.withAlpha ((juce::uint8) 0x0f));
    g.fillEllipse (circle (18.0f));
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x99));
    // A dark disc centred 2 units below the screw, showing under the head as its shadow.
    g.fillEllipse (c.x - 6.5f, c.y - 4.5f, 13.0f, 13.0f);

    const juce::Point<float> light (c.x - 1.8f, c.y - 2.4f);
    // A radial gradient from a light point up and left of centre, reaching 9.6 units.
    juce::ColourGradient head (palette::ember100, light, palette::ember600, light.translated (9.6f, 0.0f), true);
    head.addColour (0.5625, palette::ember300);
    g.setGradientFill (head);
    g.fillEllipse (circle (12.0f));

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
    g.drawEllipse (circle (11.0f), 1.0f);
}
} // namespace kest
