#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane::ui
{
// The window's corner grip: the framework's corner resizer, grown and shrunk
// with the window's scale (the framework's own stays 18 pixels and so covers
// the artwork's corner screw below 200 %), drawn as grooves cut into the plate
// inside the corner the screw leaves free.
class ResizeGrip : public juce::ResizableCornerComponent
{
public:
    ResizeGrip (juce::Component& window, juce::ComponentBoundsConstrainer* windowConstrainer);

    // The grip in the bottom-right corner of a window of this size, drawn at this scale.
    void place (juce::Rectangle<int> windowBounds, float scale);

    void paint (juce::Graphics& g) override;

    // The grab area's edge on the 960 x 340 canvas, as the framework's grip.
    static constexpr float canvasSize = 18.0f;

private:
    float scale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResizeGrip)
};
} // namespace corvane::ui
