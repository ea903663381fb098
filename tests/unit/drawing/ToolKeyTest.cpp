/*
 * Checks the ToolKey top-bar button by painting it in each button state into a fresh image and
 * comparing pixels: the hover outline, the pressed shift, the disabled look, the toggle fill and
 * glyph drawing.
 */
#include "kit/graphics/Palette.h"
#include "kit/topbar/ToolKey.h"

#include "DrawingTestSupport.h"

#include <gtest/gtest.h>

using vamor::test::inkBounds;
using vamor::test::samePixels;

namespace
{
// Paints the key as it looks in the given state into a cleared image of its size, so unpainted
// pixels have zero alpha.
juce::Image render (kest::parts::ToolKey& key, juce::Button::ButtonState state)
{
    key.setState (state);
    juce::Image image (juce::Image::ARGB, key.getWidth(), key.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    key.paintEntireComponent (g, false);
    return image;
}
} // namespace

TEST (ToolKey, ConstructsWithItsNameAsTextAndAPointingHand)
{
    // The second constructor argument sets toggleStyle.
    kest::parts::ToolKey key ("SAVE", false);
    EXPECT_EQ (key.getButtonText(), "SAVE");
    EXPECT_EQ (key.glyph, nullptr);
    EXPECT_FLOAT_EQ (key.glyphSize, 15.0f);
    EXPECT_FALSE (key.toggleStyle);
    EXPECT_EQ (key.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_FALSE (key.getClickingTogglesState()); // only the owner toggles it
}

TEST (ToolKey, HoverOutlinesAndPressShiftsAnEnabledKeyOnly)
{
    kest::parts::ToolKey key ("SAVE", false);
    key.setSize (40, 23);

    const auto normal = render (key, juce::Button::buttonNormal);
    const auto over = render (key, juce::Button::buttonOver);
    const auto down = render (key, juce::Button::buttonDown);

    EXPECT_EQ (over.getPixelAt (20, 0), kest::palette::ember700) << "hover outline along the top";
    EXPECT_EQ (normal.getPixelAt (20, 0).getAlpha(), 0);
    EXPECT_EQ (down.getPixelAt (20, 0), kest::palette::ember700); // outline still there while down
    EXPECT_FALSE (samePixels (over, down)); // the text moved down by one pixel

    key.setEnabled (false);
    const auto disabledNormal = render (key, juce::Button::buttonNormal);
    // A disabled key ignores hover and press and draws the same as in the normal state.
    EXPECT_TRUE (samePixels (disabledNormal, render (key, juce::Button::buttonOver)));
    EXPECT_TRUE (samePixels (disabledNormal, render (key, juce::Button::buttonDown)));
    EXPECT_EQ (disabledNormal.getPixelAt (20, 0).getAlpha(), 0);
    EXPECT_FALSE (inkBounds (disabledNormal).isEmpty()); // dimmed, not hidden
}

TEST (ToolKey, OnlyAToggleStyleKeyFillsWhenToggledOn)
{
    kest::parts::ToolKey styled ("A", true), plain ("A", false);
    for (auto* key : { &styled, &plain })
    {
        key->setSize (24, 23);
        key->setToggleState (true, juce::dontSendNotification);
    }

    // Only the toggle-style key fills with ember50 when on; the plain key draws the same on and
    // off.
    EXPECT_EQ (render (styled, juce::Button::buttonNormal).getPixelAt (2, 11), kest::palette::ember50);

    plain.setToggleState (false, juce::dontSendNotification);
    const auto off = render (plain, juce::Button::buttonNormal);
    plain.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (samePixels (off, render (plain, juce::Button::buttonNormal)));
}

TEST (ToolKey, DrawsItsGlyphInsteadOfTheText)
{
    kest::parts::ToolKey key ("undo", false);
    key.setSize (28, 24);
    const auto asText = render (key, juce::Button::buttonNormal);
    // Setting a glyph makes the key draw it in place of its button text.
    key.glyph = "↶";
    const auto asGlyph = render (key, juce::Button::buttonNormal);

    EXPECT_FALSE (inkBounds (asGlyph).isEmpty());
    EXPECT_FALSE (samePixels (asText, asGlyph));
}
