/*
 * Builds the kit's base look from a V4 colour scheme made of palette colours plus a few colour
 * overrides, and sends message boxes to the alert helpers. Each button override checks isAlertKey
 * first. Alert keys get condensed lettering sized to the key, a glass background and no separate
 * text pass, while every other button falls through to the V4 drawing.
 */
#include "kit/look/KestLookAndFeel.h"
#include "kit/graphics/Fonts.h"
#include "kit/graphics/Palette.h"
#include "kit/look/AlertLook.h"

namespace kest
{
namespace
{
juce::LookAndFeel_V4::ColourScheme kestScheme()
{
    namespace p = palette;
    // The nine colours follow ColourScheme's order: window background, widget background, menu
    // background, outline, default text, default fill, highlighted text, highlighted fill, menu
    // text; gold is the highlighted fill.
    return { p::slate900, p::slate800, p::slate950, p::slate700, p::slate50,
             p::slate700, p::slate950, p::gold, p::slate50 };
}
} // namespace

KestLookAndFeel::KestLookAndFeel()
    : juce::LookAndFeel_V4 (kestScheme())
{
    setColour (juce::Slider::thumbColourId, palette::gold);
    // An alpha of 0x99 is about 60 percent opacity, so the track shows as a dimmer gold than the
    // thumb.
    setColour (juce::Slider::trackColourId, palette::gold.withAlpha ((juce::uint8) 0x99));
    setColour (juce::Slider::rotarySliderFillColourId, palette::gold);
    setColour (juce::ToggleButton::tickColourId, palette::gold);
    setColour (juce::TooltipWindow::backgroundColourId, palette::tooltipFill);
    setColour (juce::TooltipWindow::textColourId, palette::tooltipText);
    // A transparent outline leaves tooltips with no visible border.
    setColour (juce::TooltipWindow::outlineColourId, juce::Colours::transparentBlack);
    // The scheme's highlighted text is dark, for the gold menu highlight; on a
    // text editor's dark selection it would all but vanish.
    setColour (juce::TextEditor::highlightedTextColourId, palette::slate50);
}

juce::Font KestLookAndFeel::getAlertWindowTitleFont() { return alertTitleFont(); }
juce::Font KestLookAndFeel::getAlertWindowMessageFont() { return alertMessageFont(); }
juce::Font KestLookAndFeel::getAlertWindowFont() { return alertMessageFont(); }
int KestLookAndFeel::getAlertWindowButtonHeight() { return alertKeyHeight(); }

void KestLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                    juce::TextLayout& textLayout)
{
    drawAlertPanel (g, alert, textArea, textLayout);
}

// The key lettering's height is the smaller of 16 pixels and 60 percent of the key: a 30-pixel key
// gets 16, a 20-pixel key gets 12.
juce::Font KestLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    // Sizes the message-box keys for the glass key lettering.
    if (isAlertKey (button))
        return makeFont (2, 12.0f, 0.08f).withHeight (juce::jmin (16.0f, (float) buttonHeight * 0.6f));
    // Any other text button keeps the V4 font.
    return juce::LookAndFeel_V4::getTextButtonFont (button, buttonHeight);
}

void KestLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                            bool highlighted, bool down)
{
    if (isAlertKey (button))
        drawAlertKey (g, button, highlighted, down);
    else
        juce::LookAndFeel_V4::drawButtonBackground (g, button, backgroundColour, highlighted, down);
}

void KestLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    if (! isAlertKey (button)) // the glass key draws its own lettering
        juce::LookAndFeel_V4::drawButtonText (g, button, highlighted, down);
}
} // namespace kest
