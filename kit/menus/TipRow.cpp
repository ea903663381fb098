#include "kit/menus/TipRow.h"

namespace kest
{
namespace
{
// What the framework measures for a plain item, so a row is as wide as its item.
juce::String measuredText (const juce::PopupMenu::Item& item)
{
    return item.shortcutKeyDescription.isNotEmpty() ? item.text + "   " + item.shortcutKeyDescription : item.text;
}
} // namespace

TipRow::TipRow (const juce::PopupMenu::Item& itemToShow, const juce::String& tooltip)
    : juce::PopupMenu::CustomComponent (true),
      shown (itemToShow)
{
    shown.customComponent = nullptr;
    setTooltip (tooltip);
}

TipRow::~TipRow() = default;

void TipRow::getIdealSize (int& idealWidth, int& idealHeight)
{
    getLookAndFeel().getIdealPopupMenuItemSizeWithOptions (measuredText (shown), false, -1, idealWidth, idealHeight, {});
}

void TipRow::paint (juce::Graphics& g)
{
    getLookAndFeel().drawPopupMenuItemWithOptions (g, getLocalBounds(), isItemHighlighted() && shown.isEnabled, shown, {});
}

void TipRow::parentSizeChanged()
{
    // The menu insets custom rows by its border; an ordinary item spans the
    // whole row, so take all of it back to line up with the other rows.
    if (auto* row = getParentComponent())
        setBounds (row->getLocalBounds());
}

juce::PopupMenu::Item withTooltip (juce::PopupMenu::Item item, const juce::String& tooltip)
{
    item.setCustomComponent (*new TipRow (item, tooltip));
    return item;
}
} // namespace kest
