#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace kest
{
// Tooltips inside popup menus. A tooltip window that belongs to an editor only
// shows tips for components in the editor's own window, and every menu is a
// window of its own. While one of the owner's menus is open and tips are wanted,
// this keeps a second tooltip window that belongs to no component; it goes when
// the last such menu closes, or with this object.
class MenuTooltips
{
public:
    explicit MenuTooltips (juce::LookAndFeel& tooltipLook, int delayMs = 700);
    ~MenuTooltips();

    // Wraps a menu's result callback (which may be empty) for showMenuAsync: with
    // on set, menu tips show from now until that menu has closed.
    std::function<void (int)> whileOpen (bool on, std::function<void (int)> onResult = {});

    juce::TooltipWindow* getWindow() const noexcept { return window.get(); }

private:
    void menuClosed();

    juce::LookAndFeel& look;
    int delay;
    int openMenus = 0;
    std::unique_ptr<juce::TooltipWindow> window;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MenuTooltips)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuTooltips)
};
} // namespace kest
