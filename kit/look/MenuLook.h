#pragma once

#include "kit/look/KestLookAndFeel.h"

namespace kest
{
// The look of every popup menu: a translucent warm panel, upper-case condensed
// rows, a gold bar on ticked rows and a right-hand column for short texts
// ("ON"/"OFF", a value, the submenu arrow). A disabled row with nothing it
// could do (a help text, "No mappings yet") is a note to read: it is drawn
// readable, not dimmed like a command out of reach.
class MenuLook : public KestLookAndFeel
{
public:
    MenuLook();

    void preparePopupMenuWindow (juce::Component& window) override;
    void drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                             const juce::PopupMenu::Options& options) override;
    void drawPopupMenuItemWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area, bool isHighlighted,
                                       const juce::PopupMenu::Item& item, const juce::PopupMenu::Options& options) override;
    void drawPopupMenuSectionHeaderWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                const juce::String& sectionName,
                                                const juce::PopupMenu::Options& options) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                               int& idealWidth, int& idealHeight,
                                               const juce::PopupMenu::Options& options) override;
    int getPopupMenuBorderSizeWithOptions (const juce::PopupMenu::Options& options) override;

private:
    // Noted as each menu window opens, for its paints. One note serves every
    // open window (a submenu too): each is decided from this look's colour and
    // the desktop, the same for all of them.
    bool menuWindowIsOpaque = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuLook)
};
} // namespace kest
