/*
 * Checks the kit's colour palette and its look-and-feel classes against ordering and contrast
 * rules. The palette tests read the named colour constants directly: each ramp must lighten step
 * by step, the ember ramp must equal the slate ramp passed through tintTowardAccent, and chip and
 * tooltip text must reach readableText on its fill. The look tests go through findColour instead.
 * textPairs lists which colour ids each component draws its text over, and asSeen layers them onto
 * the window background, so translucent backgrounds are judged as they reach the screen.
 * TooltipLook is compared with a stock LookAndFeel_V4 to show that it changes only the tooltip.
 */
#include "kit/graphics/Palette.h"
#include "kit/look/KestLookAndFeel.h"
#include "kit/look/TooltipLook.h"
#include "tests/support/Contrast.h"

#include <gtest/gtest.h>

namespace p = kest::palette;

namespace
{
using vamor::test::contrast;
using vamor::test::luminance;
using vamor::test::readableText;
using vamor::test::visibleControl;

// A text colour drawn on a component's background (and on a highlight over
// that), which is itself drawn on the window: the colours as they reach the
// screen.
struct TextOnBackground
{
    // Name printed in failure messages.
    const char* what;
    // A LookAndFeel colour id, resolved with findColour in asSeen.
    int text;
    int background;    // 0: straight on the window
    int highlight = 0; // drawn over the background, under the text
};

// A background of 0 judges the text straight on the window, as for the toggle button. Only the
// selected text editor row uses the highlight layer.
const TextOnBackground textPairs[] = {
    { "label", juce::Label::textColourId, juce::Label::backgroundColourId },
    { "toggle button", juce::ToggleButton::textColourId, 0 },
    { "text button", juce::TextButton::textColourOffId, juce::TextButton::buttonColourId },
    { "text button, on", juce::TextButton::textColourOnId, juce::TextButton::buttonOnColourId },
    { "combo box", juce::ComboBox::textColourId, juce::ComboBox::backgroundColourId },
    { "text editor", juce::TextEditor::textColourId, juce::TextEditor::backgroundColourId },
    { "text editor, selected", juce::TextEditor::highlightedTextColourId, juce::TextEditor::backgroundColourId,
      juce::TextEditor::highlightColourId },
    { "list", juce::ListBox::textColourId, juce::ListBox::backgroundColourId },
    { "menu", juce::PopupMenu::textColourId, juce::PopupMenu::backgroundColourId },
    { "menu, highlighted", juce::PopupMenu::highlightedTextColourId, juce::PopupMenu::highlightedBackgroundColourId },
    { "slider value", juce::Slider::textBoxTextColourId, juce::Slider::textBoxBackgroundColourId },
    { "alert", juce::AlertWindow::textColourId, juce::AlertWindow::backgroundColourId },
    { "tooltip", juce::TooltipWindow::textColourId, juce::TooltipWindow::backgroundColourId },
};

// Both colours already layered onto the window, ready for contrast.
struct SeenColours
{
    juce::Colour text, background;
};

// Builds the stack bottom-up: the window colour, then the component background over it, then the
// optional highlight, then the text. overlaidWith blends by the upper colour's alpha, so a fully
// transparent background leaves the window colour showing.
SeenColours asSeen (const juce::LookAndFeel& look, const TextOnBackground& pair)
{
    const auto window = look.findColour (juce::ResizableWindow::backgroundColourId);
    auto background = pair.background == 0 ? window : window.overlaidWith (look.findColour (pair.background));
    if (pair.highlight != 0)
        background = background.overlaidWith (look.findColour (pair.highlight));
    // The text is layered onto the same background that is returned beside it, so the contrast
    // check compares exactly the two colours a viewer sees.
    return { background.overlaidWith (look.findColour (pair.text)), background };
}
} // namespace

TEST (Palette, RampsGetLighterStepByStep)
{
    const juce::Colour slate[] = { p::slate950, p::slate900, p::slate800, p::slate700, p::slate600, p::slate500,
                                   p::slate400, p::slate300, p::slate200, p::slate100, p::slate50 };
    const juce::Colour ember[] = { p::ember950, p::ember900, p::ember800, p::ember700, p::ember600, p::ember500,
                                   p::ember400, p::ember300, p::ember200, p::ember100, p::ember50 };

    // Luminance must rise strictly from the 950 step to the 50 step. std::size (slate) bounds both
    // loops, which works because both ramps list 11 steps.
    for (const auto* ramp : { slate, ember })
        for (size_t i = 1; i < std::size (slate); ++i)
            EXPECT_GT (luminance (ramp[i]), luminance (ramp[i - 1])) << ramp[i].toString();
}

TEST (Palette, EmberRampIsTheSlateRampTintedTowardTheAccent)
{
    const std::pair<juce::Colour, juce::Colour> steps[] = {
        { p::slate950, p::ember950 }, { p::slate900, p::ember900 }, { p::slate800, p::ember800 },
        { p::slate700, p::ember700 }, { p::slate600, p::ember600 }, { p::slate500, p::ember500 },
        { p::slate400, p::ember400 }, { p::slate300, p::ember300 }, { p::slate200, p::ember200 },
        { p::slate100, p::ember100 }, { p::slate50, p::ember50 },
    };

    for (const auto& [slate, ember] : steps)
    {
        // Every slate step, passed through tintTowardAccent, must give the ember step of the same
        // number.
        const auto tinted = kest::tintTowardAccent (slate);
        // Compared as full ARGB, so the tint must reproduce each channel exactly, not only come
        // close.
        EXPECT_EQ (tinted.getARGB(), ember.getARGB()) << slate.toString();
        EXPECT_EQ (tinted.getAlpha(), 0xff);
    }
}

TEST (Palette, ChipAndTooltipTextIsReadableOnItsFill)
{
    const std::tuple<const char*, juce::Colour, juce::Colour> pairs[] = {
        { "SLAM chip", p::chipSlamText, p::chipSlamFill },
        { "EXPAND chip", p::chipExpandText, p::chipExpandFill },
        { "GATE chip", p::chipGateText, p::chipGateFill },
        { "tooltip", p::tooltipText, p::tooltipFill },
    };

    // These are palette constants, not colours from a look, so they are checked without any window
    // underneath.
    for (const auto& [what, text, fill] : pairs)
        EXPECT_GE (contrast (text, fill), readableText) << what;
}

TEST (KestLookAndFeel, TextIsReadableOnTheBackgroundItIsDrawnOn)
{
    kest::KestLookAndFeel look;

    for (const auto& pair : textPairs)
    {
        // Set by the look itself, not left to a component's own default.
        EXPECT_TRUE (look.isColourSpecified (pair.text)) << pair.what;
        // Measures the composited text against the composited background, not the raw colour ids.
        const auto seen = asSeen (look, pair);
        EXPECT_GE (contrast (seen.text, seen.background), readableText)
            << pair.what << ": " << seen.text.toString() << " on " << seen.background.toString();
    }
}

TEST (KestLookAndFeel, GoldControlsStandOutFromTheWindow)
{
    kest::KestLookAndFeel look;
    // Every gold control is measured against this same window colour.
    const auto window = look.findColour (juce::ResizableWindow::backgroundColourId);

    const int goldIds[] = { juce::Slider::thumbColourId, juce::Slider::rotarySliderFillColourId,
                            juce::ToggleButton::tickColourId, juce::Slider::trackColourId };
    for (const auto id : goldIds)
    {
        const auto colour = look.findColour (id);
        // withAlpha (1.0f) lets the look use gold at any alpha, as long as the hue is the
        // palette's gold.
        EXPECT_EQ (colour.withAlpha (1.0f), p::gold) << juce::String::toHexString (id);
        // The colour is layered onto the window first, so a low alpha that fades into the
        // background fails the visibleControl threshold.
        EXPECT_GE (contrast (window.overlaidWith (colour), window), visibleControl) << juce::String::toHexString (id);
    }

}

TEST (TooltipLook, ChangesOnlyTheTooltipAndKeepsItReadable)
{
    kest::TooltipLook look;
    juce::LookAndFeel_V4 reference;

    const TextOnBackground tooltip { "tooltip", juce::TooltipWindow::textColourId, juce::TooltipWindow::backgroundColourId };
    // Goes through the same compositing as the full look's text pairs.
    const auto seen = asSeen (look, tooltip);
    EXPECT_GE (contrast (seen.text, seen.background), readableText);
    EXPECT_TRUE (look.findColour (juce::TooltipWindow::outlineColourId).isTransparent()) << "no outline";
    // Proves the tooltip background is actually changed, so the readability check above is not
    // just passing on the stock colours.
    EXPECT_NE (look.findColour (juce::TooltipWindow::backgroundColourId),
               reference.findColour (juce::TooltipWindow::backgroundColourId));

    // Colours from across the other components, each of which must match LookAndFeel_V4 exactly.
    const int untouched[] = {
        juce::ResizableWindow::backgroundColourId, juce::TextButton::buttonColourId, juce::TextButton::textColourOffId,
        juce::Label::textColourId, juce::Slider::thumbColourId, juce::Slider::trackColourId,
        juce::Slider::rotarySliderFillColourId, juce::ToggleButton::tickColourId, juce::PopupMenu::backgroundColourId,
        juce::PopupMenu::highlightedBackgroundColourId, juce::TextEditor::backgroundColourId,
        juce::ComboBox::backgroundColourId, juce::ScrollBar::thumbColourId, juce::AlertWindow::backgroundColourId,
    };

    for (const auto id : untouched)
        EXPECT_EQ (look.findColour (id), reference.findColour (id)) << juce::String::toHexString (id);
}
