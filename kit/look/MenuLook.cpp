/*
 * Draws popup menus in the ember palette over the shared menu window background.
 * preparePopupMenuWindow records whether the framework made the window opaque, and every
 * background paint reuses that flag, so it must run before a menu window's first paint. Each item
 * is drawn in one style chosen from separator, ticked, highlighted and note. The size method
 * measures the upper-cased text in the condensed menu font and adds room for margins and the
 * right-hand label.
 */
#include "kit/look/MenuLook.h"
#include "kit/graphics/Fonts.h"
#include "kit/graphics/Palette.h"
#include "kit/menus/MenuDrawing.h"

namespace kest
{
namespace
{
const juce::String submenuArrow = juce::String::fromUTF8 ("\xe2\x96\xb8"); // ▸

// A disabled row without an action, submenu or callback: nothing it could ever do.
bool isNote (const juce::PopupMenu::Item& item)
{
    // commandManager is checked too, since an item bound to a command can act without an action or
    // callback of its own.
    return ! item.isEnabled && ! item.isSeparator && item.action == nullptr && item.subMenu == nullptr
        && item.customCallback == nullptr && item.commandManager == nullptr;
}
} // namespace

MenuLook::MenuLook()
{
    // An alpha of 0xe6 (about 90 percent) makes the background translucent, which is what allows
    // the framework to give the window a non-opaque surface under a compositor.
    setColour (juce::PopupMenu::backgroundColourId, palette::ember800.withAlpha ((juce::uint8) 0xe6));
    setColour (juce::PopupMenu::textColourId, palette::ember50);
    setColour (juce::PopupMenu::highlightedTextColourId, palette::paleGold);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, palette::sheen.withAlpha ((juce::uint8) 0x0d));
}

void MenuLook::preparePopupMenuWindow (juce::Component& window)
{
    // The framework has just decided the window: opaque unless this look's
    // background is translucent and the desktop can show through (a compositor).
    // Asking the desktop again on every paint is a round trip to the X server.
    menuWindowIsOpaque = window.isOpaque();
}

void MenuLook::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                   const juce::PopupMenu::Options&)
{
    drawMenuWindow (g, { 0.0f, 0.0f, (float) width, (float) height }, menuWindowIsOpaque);
}

void MenuLook::drawPopupMenuItemWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area, bool isHighlighted,
                                             const juce::PopupMenu::Item& item, const juce::PopupMenu::Options&)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    if (item.isSeparator)
    {
        // Separators are a dark one-pixel line with a faint light line just below, inset 6 pixels
        // at each side; in a 9-pixel row at y = 0 they land on rows 4 and 5.
        const auto middle = (int) std::floor ((float) y + (float) h * 0.5f);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x87));
        g.fillRect (x + 6, middle, w - 12, 1);
        g.setColour (palette::sheen.withAlpha ((juce::uint8) 0x12));
        g.fillRect (x + 6, middle + 1, w - 12, 1);
        return;
    }

    // A ticked row gets a darkened fill and a 2-pixel gold bar at its left edge, and the tick
    // takes precedence over the hover highlight.
    if (item.isTicked)
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x38));
        g.fillRect (area);
        g.setColour (palette::gold);
        g.fillRect (x, y, 2, h);
    }
    else if (isHighlighted && item.isEnabled)
    {
        g.setColour (palette::sheen.withAlpha ((juce::uint8) 0x0d));
        g.fillRect (area);
    }

    // Notes keep full ember300, while other disabled items fade to about 40 percent alpha (0x66),
    // so a note reads as text rather than as a dead command.
    const auto textColour = isNote (item)     ? palette::ember300
                            : ! item.isEnabled ? palette::ember300.withAlpha ((juce::uint8) 0x66)
                            : item.isTicked    ? palette::paleGold
                                               : palette::ember50;
    // The text is inset 9 pixels at each side; jmax keeps the box from getting a negative width on
    // a row narrower than 18 pixels.
    const juce::Rectangle<float> textBox ((float) x + 9.0f, (float) y, (float) juce::jmax (0, w - 18), (float) juce::jmax (0, h));
    drawMenuText (g, item.text, textBox, juce::Justification::centredLeft, textColour, 11.5f);

    auto right = item.shortcutKeyDescription;

    // A submenu row shows the arrow after any shortcut text, with a space between them.
    if (item.subMenu != nullptr)
        right = right.isEmpty() ? submenuArrow : right + " " + submenuArrow;

    // A right-hand label of exactly "ON" is drawn in pale gold; any other label is a dimmed
    // ember300.
    if (right.isNotEmpty())
        drawMenuText (g, right, textBox, juce::Justification::centredRight,
                      right == "ON" ? palette::paleGold : palette::ember300.withAlpha ((juce::uint8) 0x8c), 10.0f);
}

void MenuLook::drawPopupMenuSectionHeaderWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                      const juce::String& sectionName, const juce::PopupMenu::Options&)
{
    drawMenuText (g, sectionName,
                  { (float) area.getX() + 9.0f, (float) area.getY(), (float) juce::jmax (0, area.getWidth() - 18), (float) juce::jmax (0, area.getHeight()) },
                  juce::Justification::centredLeft, palette::ember300, 9.0f);
}

juce::Font MenuLook::getPopupMenuFont()
{
    return makeFont (2, 11.5f, 0.12f);
}

void MenuLook::getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int,
                                                     int& idealWidth, int& idealHeight, const juce::PopupMenu::Options&)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = 9;
        return;
    }

    // The ideal width is the measured text plus 90 pixels for the insets and the right-hand label:
    // text measuring 60 pixels gives 150.
    idealWidth = juce::roundToInt (getPopupMenuFont().getStringWidthFloat (text.toUpperCase())) + 90;
    idealHeight = 21;
}

int MenuLook::getPopupMenuBorderSizeWithOptions (const juce::PopupMenu::Options&)
{
    // The same 10-pixel border is used whatever options the menu was opened with.
    return 10;
}
} // namespace kest
