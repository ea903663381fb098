#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kest
{
// The framework's default look with dark text on a cream, outline-free tooltip.
class TooltipLook : public juce::LookAndFeel_V4
{
public:
    TooltipLook();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TooltipLook)
};
} // namespace kest
