#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What the window benchmarks share: a clock, and a probe that tells when the
// window has been painted whole.
namespace vamor::bench
{
inline double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

// Lies over the editor in the window and is painted after it in the same pass:
// a paint of its whole area ends a complete paint of the window.
struct PaintProbe : juce::Component
{
    PaintProbe() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics& g) override
    {
        if (g.getClipBounds() != getLocalBounds())
            return;
        lastCompleteAt = nowMs();
        if (firstCompleteAt == 0.0)
            firstCompleteAt = lastCompleteAt;
    }
    double firstCompleteAt = 0.0, lastCompleteAt = 0.0;
};

// Gives every child (the editor, the probe over it) its whole area.
struct Holder : juce::Component
{
    void resized() override
    {
        for (auto* child : getChildren())
            child->setBounds (getLocalBounds());
    }
};
} // namespace vamor::bench
