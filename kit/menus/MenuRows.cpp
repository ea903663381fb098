#include "kit/menus/MenuRows.h"

namespace kest
{
juce::PopupMenu::Item menuItemWithShortcut (const juce::String& text, const juce::String& shortcut,
                                            std::function<void()> action, bool enabled, bool ticked)
{
    juce::PopupMenu::Item item (text);
    item.shortcutKeyDescription = shortcut;
    item.setAction (std::move (action));
    item.setEnabled (enabled);
    item.setTicked (ticked);
    return item;
}

juce::PopupMenu::Item submenuItemWithShortcut (const juce::String& text, const juce::PopupMenu& subMenu,
                                               const juce::String& shortcut)
{
    juce::PopupMenu::Item item (text);
    item.itemID = 0; // a row that only opens its submenu: a click on it must not choose it and close the menu
    item.subMenu = std::make_unique<juce::PopupMenu> (subMenu);
    item.shortcutKeyDescription = shortcut;
    return item;
}
} // namespace kest
