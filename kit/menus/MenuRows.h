#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kest
{
// A row with right-hand text (shown in the shortcut column) and its own action.
juce::PopupMenu::Item menuItemWithShortcut (const juce::String& text, const juce::String& shortcut,
                                            std::function<void()> action, bool enabled, bool ticked);

// A submenu row with right-hand text before the arrow.
juce::PopupMenu::Item submenuItemWithShortcut (const juce::String& text, const juce::PopupMenu& subMenu,
                                               const juce::String& shortcut);
} // namespace kest
