/*
 * Tests kest::typefaceLacks and kest::drawTextWithFallback by rendering into small images and
 * comparing their pixels. drawn gives every drawing the same black 120×30 RGB canvas with white
 * set as the colour, so two drawings can be compared exactly with samePixels. The tests check
 * which characters the face the tests call barlow lacks, that a lacked symbol comes out identical
 * to the fallback font and unlike that face's own missing-glyph box, that text the face has is
 * drawn exactly as drawText draws it, and that mixed text keeps its order when right-aligned.
 */
#include "kit/FallbackText.h"
#include "kit/Fonts.h"

#include "ImageCompare.h"
#include "tests/support/JuceTestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using vamor::test::samePixels;
// Fresh canvas for each call. The callback only draws; the background and colour are fixed here,
// so any pixel difference between two images comes from the drawing alone.
juce::Image drawn (const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::RGB, 120, 30, false, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    g.setColour (juce::Colours::white);
    draw (g);
    return image;
}

// Inset 4 pixels on the sides and 2 on the top and bottom inside the 120×30 canvas, so
// right-aligned glyphs end near x = 116.
const juce::Rectangle<float> area { 4.0f, 2.0f, 112.0f, 26.0f };
} // namespace

TEST (FallbackText, KnowsWhichCharactersBarlowLacks)
{
    // The same face arguments as the menu font in MenuLookTest, so these cases describe menu text.
    const auto barlow = kest::makeFont (2, 11.5f, 0.12f);
    const std::pair<juce::juce_wchar, bool> cases[] = {
        { 'A', false }, { '%', false }, { 0x00e9, false }, { 0x00b7, false }, // é and the middle dot are Barlow's
        { 0x2630, true }, { 0x21b6, true }, { 0x27f2, true },                 // menu and undo marks are not
        // The kit's faces carry the arrows, triangles and stars of its own texts.
        { 0x25b8, false }, { 0x25be, false }, { 0x2192, false }, { 0x2605, false },
    };

    for (const auto& [c, lacks] : cases)
        EXPECT_EQ (kest::typefaceLacks (barlow, c), lacks) << juce::String::toHexString ((int) c);
}

TEST (FallbackText, DrawsMissingSymbolsFromTheFallbackFont)
{
    const auto barlow = kest::makeFont (2, 14.0f, 0.0f);
    const auto arrow = juce::String::charToString ((juce::juce_wchar) 0x2630);
    // The fallback font at the same height, so its drawing lines up pixel for pixel with what
    // drawTextWithFallback should produce.
    const juce::Font fallback (juce::Font::getFallbackFontName(), barlow.getHeight(), juce::Font::plain);

    const auto ours = drawn ([&] (juce::Graphics& g) { kest::drawTextWithFallback (g, arrow, barlow, area, juce::Justification::centred, true); });
    const auto inFallback = drawn ([&] (juce::Graphics& g)
                                   {
                                       g.setFont (fallback);
                                       g.drawText (arrow, area, juce::Justification::centred, false);
                                   });
    const auto box = drawn ([&] (juce::Graphics& g)
                            {
                                g.setFont (barlow);
                                g.drawText (arrow, area, juce::Justification::centred, false);
                            });

    // The symbol must come from the fallback font alone, drawn in the same place.
    EXPECT_TRUE (samePixels (ours, inFallback));
    EXPECT_FALSE (samePixels (ours, box)) << "Barlow's own missing-glyph box";

    // Text Barlow has is drawn exactly as drawText draws it, ellipsis included.
    const auto text = juce::String ("A LONG RIGHT-HAND TEXT THAT DOES NOT FIT");
    // The last argument true asks for an ellipsis on both sides, so truncation of the over-long
    // text must match as well.
    EXPECT_TRUE (samePixels (drawn ([&] (juce::Graphics& g) { kest::drawTextWithFallback (g, text, barlow, area, juce::Justification::centredRight, true); }),
                             drawn ([&] (juce::Graphics& g)
                                    {
                                        g.setFont (barlow);
                                        g.drawText (text, area, juce::Justification::centredRight, true);
                                    })));
}

TEST (FallbackText, MixedTextKeepsItsOrderOnOneBaseline)
{
    const auto barlow = kest::makeFont (2, 14.0f, 0.0f);
    const auto mixed = juce::String ("ON ") + juce::String::charToString ((juce::juce_wchar) 0x25b8);
    const auto image = drawn ([&] (juce::Graphics& g) { kest::drawTextWithFallback (g, mixed, barlow, area, juce::Justification::centredRight, true); });

    // Right-aligned: the arrow ends at the area's right edge, the text stands before it.
    int right = 0, left = 1000;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) != juce::Colours::black)
            {
                right = juce::jmax (right, x);
                left = juce::jmin (left, x);
            }

    // The rightmost lit pixel lies within 3 pixels of the area's right edge (116), that is, at x
    // 113 or more.
    EXPECT_GE (right, (int) area.getRight() - 3);
    // Lit pixels reach more than 20 pixels left of that edge, so "ON " was drawn before the symbol
    // rather than on top of it.
    EXPECT_LT (left, (int) area.getRight() - 20);
}
