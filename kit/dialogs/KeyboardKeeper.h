#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kest
{
// Keeps the keyboard inside a component that covers its siblings (a card over
// the window). A window that gets the focus back from a menu hands it to the
// component that had it before the menu opened, which can be one behind the
// cover that the cover has just taken it from; the keeper takes it back.
// Focus given to the cover's parent itself, or to components in front of the
// cover, is left alone.
class KeyboardKeeper : private juce::FocusChangeListener
{
public:
    KeyboardKeeper (juce::Component& cover, std::function<void()> takeFocus);
    ~KeyboardKeeper() override;

private:
    void globalFocusChanged (juce::Component* focused) override;

    juce::Component& cover;
    std::function<void()> takeFocus;

    JUCE_DECLARE_NON_COPYABLE (KeyboardKeeper)
};
} // namespace kest
