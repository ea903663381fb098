#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kest
{
// The kit's base look: the palette's colour scheme and gold controls.
class KestLookAndFeel : public juce::LookAndFeel_V4
{
public:
    KestLookAndFeel();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestLookAndFeel)
};
} // namespace kest
