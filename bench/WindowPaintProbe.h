#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// What the window benchmarks share: a clock, a message loop run until
// something holds, and a window with a probe that tells when it has been
// painted whole.
namespace vamor::bench
{
inline double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

// Runs the message loop until `condition` holds (true) or the time is up (false).
inline bool runUntil (const std::function<bool()>& condition, double timeoutMs = 10000.0)
{
    const auto end = nowMs() + timeoutMs;
    while (! condition())
    {
        if (nowMs() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    return true;
}

// Runs the message loop for a while.
inline void runFor (double ms)
{
    runUntil ([] { return false; }, ms);
}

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

// A window on the desktop showing `content` under a probe, both given its whole area.
struct ProbedWindow : juce::Component
{
    explicit ProbedWindow (juce::Component& content)
    {
        addAndMakeVisible (content);
        addAndMakeVisible (probe);
        setBounds (40, 40, content.getWidth(), content.getHeight());
        addToDesktop (0);
        setVisible (true);
    }

    void resized() override
    {
        for (auto* child : getChildren())
            child->setBounds (getLocalBounds());
    }

    PaintProbe probe;
};
} // namespace vamor::bench
