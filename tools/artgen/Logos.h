#pragma once

#include "PanelArt.h"

namespace artgen
{
// The SVG text of one of the six logos, in the order the plug-in embeds them.
const juce::StringArray& logoFileNames();
juce::String makeLogo (const juce::String& fileName, const Typefaces& fonts);
} // namespace artgen
