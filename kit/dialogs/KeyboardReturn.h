#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kest
{
// Where the keyboard goes when a window that took it closes. A modal window
// takes the focus when it opens, and the framework gives it to nobody when the
// window goes: keys then reach nothing until the user clicks. Made as the window
// opens, this notes what had the keyboard then; giveBack hands it back to that,
// if it still exists and shows, else to the nearest component at or above
// `fallback` that takes the keyboard (the editor under a dialog).
class KeyboardReturn
{
public:
    explicit KeyboardReturn (juce::Component* fallback);

    // Does nothing when something outside the closing window (null when it is
    // gone) has taken the keyboard since: that was a later choice.
    void giveBack (const juce::Component* closing) const;

private:
    juce::Component::SafePointer<juce::Component> holder;
    juce::Component::SafePointer<juce::Component> fallback;
};
} // namespace kest
