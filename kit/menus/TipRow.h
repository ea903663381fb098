#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kest
{
// A menu row that looks and acts like its item and carries a tooltip.
class TipRow : public juce::PopupMenu::CustomComponent,
               public juce::SettableTooltipClient
{
public:
    TipRow (const juce::PopupMenu::Item& itemToShow, const juce::String& tooltip);
    ~TipRow() override;

    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void paint (juce::Graphics& g) override;
    void parentSizeChanged() override;

private:
    juce::PopupMenu::Item shown; // without a custom component of its own

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TipRow)
};

// The item with a TipRow standing in for it, so the menu shows the tooltip.
juce::PopupMenu::Item withTooltip (juce::PopupMenu::Item item, const juce::String& tooltip);
} // namespace kest
