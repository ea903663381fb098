/*
 * Colours the framework's tooltip window from the kit palette, its outline fully transparent so
 * none shows.
 */
#include "kit/look/TooltipLook.h"
#include "kit/graphics/Palette.h"

namespace kest
{
TooltipLook::TooltipLook()
{
    setColour (juce::TooltipWindow::backgroundColourId, palette::tooltipFill);
    setColour (juce::TooltipWindow::textColourId, palette::tooltipText);
    setColour (juce::TooltipWindow::outlineColourId, juce::Colours::transparentBlack);
}
} // namespace kest
