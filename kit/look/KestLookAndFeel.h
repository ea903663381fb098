/*
 * Declares the kit's base look and feel. The constructor applies the palette's colour scheme, and
 * the overrides hand message-box fonts, panel drawing and key drawing to the alert helpers while
 * other buttons keep the V4 look.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kest
{
// The kit's base look: the palette's colour scheme and gold controls.
class KestLookAndFeel : public juce::LookAndFeel_V4
{
public:
    KestLookAndFeel();

    // Message boxes (kit/look/AlertLook.h).
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;
    int getAlertWindowButtonHeight() override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

private:
    // Copying is disabled, and the leak detector counts live instances in debug builds.
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestLookAndFeel)
};
} // namespace kest
