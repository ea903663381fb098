#include "kit/KestLookAndFeel.h"
#include "kit/Palette.h"

namespace kest
{
namespace
{
juce::LookAndFeel_V4::ColourScheme kestScheme()
{
    namespace p = palette;
    return { p::slate900, p::slate800, p::slate950, p::slate700, p::slate50,
             p::slate700, p::slate950, p::gold, p::slate50 };
}
} // namespace

KestLookAndFeel::KestLookAndFeel()
    : juce::LookAndFeel_V4 (kestScheme())
{
    setColour (juce::Slider::thumbColourId, palette::gold);
    setColour (juce::Slider::trackColourId, palette::gold.withAlpha ((juce::uint8) 0x99));
    setColour (juce::Slider::rotarySliderFillColourId, palette::gold);
    setColour (juce::ToggleButton::tickColourId, palette::gold);
    setColour (juce::TooltipWindow::backgroundColourId, palette::tooltipFill);
    setColour (juce::TooltipWindow::textColourId, palette::tooltipText);
    setColour (juce::TooltipWindow::outlineColourId, juce::Colours::transparentBlack);
    // The scheme's highlighted text is dark, for the gold menu highlight; on a
    // text editor's dark selection it would all but vanish.
    setColour (juce::TextEditor::highlightedTextColourId, palette::slate50);
}
} // namespace kest
