/*
 * Checks that tagging a popup-menu item with a tooltip keeps the item's text, right-hand text and
 * action, and installs a TipRow as its custom component. That row must measure and paint exactly
 * as the menu look would draw the plain item, and it must fill the whole row its parent gives it.
 * The MenuTooltips tests follow the tooltip window that whileOpen keeps: each call with tips on
 * counts one open menu, and each returned callback counts one closing and forwards its result. The
 * window goes when the last of those menus has closed, and a callback still reports its result
 * after its MenuTooltips has been destroyed.
 */
#include "kit/look/MenuLook.h"
#include "kit/look/TooltipLook.h"
#include "kit/menus/MenuRows.h"
#include "kit/menus/MenuTooltips.h"
#include "kit/menus/TipRow.h"

#include "tests/support/ImageCompare.h"
#include "tests/support/JuceTestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using vamor::test::samePixels;
// Fills a 240 by 21 image, the row size used below, with one fixed colour before drawing. Two
// drawings compared pixel by pixel can then differ only where their own painting differs.
juce::Image paintWith (const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::RGB, 240, 21, false, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff2a1414));
    draw (g);
    return image;
}

// Relies on the item carrying a TipRow as its custom component, since a failed dynamic_cast gives
// null. The first test asserts this before it calls the helper.
kest::TipRow& rowOf (const juce::PopupMenu::Item& item)
{
    return *dynamic_cast<kest::TipRow*> (item.customComponent.get());
}
} // namespace

TEST (TipRow, WrapsTheItemAndCarriesTheTip)
{
    int ran = 0;
    const auto item = kest::withTooltip (kest::menuItemWithShortcut ("Tooltips", "ON", [&] { ++ran; }, true, false),
                                         juce::String::fromUTF8 ("TOOLTIPS \xc2\xb7 show or hide these help balloons"));

    ASSERT_NE (dynamic_cast<kest::TipRow*> (item.customComponent.get()), nullptr);
    EXPECT_EQ (rowOf (item).getTooltip(), juce::String::fromUTF8 ("TOOLTIPS \xc2\xb7 show or hide these help balloons"));
    EXPECT_TRUE (rowOf (item).isTriggeredAutomatically()); // a click on it chooses the item
    EXPECT_EQ (item.text, "Tooltips");
    EXPECT_EQ (item.shortcutKeyDescription, "ON");
    ASSERT_TRUE (item.action != nullptr);
    // Running the wrapped item's action must run the original lambda exactly once, so the action
    // was carried across by the wrap.
    item.action();
    EXPECT_EQ (ran, 1);

    // Wrapping again replaces the row.
    const auto again = kest::withTooltip (item, "other");
    // The second wrap's row holds only the new tip, so wrapping an already wrapped item does not
    // stack rows.
    EXPECT_EQ (rowOf (again).getTooltip(), "other");
}

TEST (TipRow, IsSizedAndDrawnAsItsItem)
{
    kest::MenuLook look;

    // No right-hand text, some right-hand text, the first flag false, and the second flag true:
    // each variant must still match the look's own drawing.
    const juce::PopupMenu::Item items[] = {
        kest::menuItemWithShortcut ("Sidechain HPF", {}, [] {}, true, false),
        kest::menuItemWithShortcut ("Keep preset list open", "OFF", [] {}, true, false),
        kest::menuItemWithShortcut ("Smart release", "ON", [] {}, false, false),
        kest::menuItemWithShortcut ("75 %", {}, [] {}, true, true),
    };

    for (const auto& plain : items)
    {
        const auto wrapped = kest::withTooltip (plain, "tip");
        auto& tipRow = rowOf (wrapped);
        tipRow.setLookAndFeel (&look);
        tipRow.setBounds (0, 0, 240, 21);

        // The framework measures a plain item's text with its right-hand text.
        int plainW = 0, plainH = 0, rowW = 0, rowH = 0;
        // Joins with three spaces, so "Smart release" with "ON" is measured as "Smart release
        // ON". An empty right-hand text leaves only the item text.
        const auto measured = plain.shortcutKeyDescription.isEmpty() ? plain.text : plain.text + "   " + plain.shortcutKeyDescription;
        // Measured at height 17 with no options; getIdealSize on the row must give these same
        // width and height.
        look.getIdealPopupMenuItemSizeWithOptions (measured, false, 17, plainW, plainH, {});
        tipRow.getIdealSize (rowW, rowH);
        EXPECT_EQ (rowW, plainW) << plain.text;
        EXPECT_EQ (rowH, plainH) << plain.text;

        for (const bool highlighted : { false, true })
        {
            tipRow.setHighlighted (highlighted);
            const auto ours = paintWith ([&] (juce::Graphics& g) { tipRow.paint (g); });
            const auto theirs = paintWith ([&] (juce::Graphics& g)
                                           { look.drawPopupMenuItemWithOptions (g, { 0, 0, 240, 21 }, highlighted && plain.isEnabled, plain, {}); });
            EXPECT_TRUE (samePixels (ours, theirs)) << plain.text << " highlighted " << highlighted;
        }

        // Detaches the row from the local look before the wrapped item goes out of scope at the
        // end of this iteration.
        tipRow.setLookAndFeel (nullptr);
    }
}

TEST (TipRow, TakesTheWholeRowItsMenuGivesIt)
{
    const auto item = kest::withTooltip (juce::PopupMenu::Item ("Delta"), "tip");
    auto& tipRow = rowOf (item);
    juce::Component menuRow;
    menuRow.addAndMakeVisible (tipRow);
    // Inset at x 10 and 180 wide; after the parent is resized to 200 by 21 the row must cover it
    // fully from 0,0.
    tipRow.setBounds (10, 0, 180, 21); // the menu's inset by its border
    menuRow.setBounds (0, 0, 200, 21);
    EXPECT_EQ (tipRow.getBounds(), juce::Rectangle<int> (0, 0, 200, 21));
    // Takes the row out of the stack-local parent before that parent is destroyed.
    menuRow.removeChildComponent (&tipRow);
}

TEST (MenuTooltips, KeepsATooltipWindowWhileItsMenusAreOpen)
{
    kest::TooltipLook look;
    kest::MenuTooltips tips (look);
    std::vector<int> results;
    const auto record = [&] (int r) { results.push_back (r); };

    // Tips off: the callback passes through and no window is made.
    auto plain = tips.whileOpen (false, record);
    EXPECT_EQ (tips.getWindow(), nullptr);
    plain (3);
    EXPECT_EQ (results, std::vector<int> { 3 });

    auto first = tips.whileOpen (true, record);
    // With tips on, a window is made. It sits on the desktop with no parent component and uses the
    // look passed to MenuTooltips.
    ASSERT_NE (tips.getWindow(), nullptr);
    EXPECT_EQ (tips.getWindow()->getParentComponent(), nullptr);
    EXPECT_EQ (&tips.getWindow()->getLookAndFeel(), &look);

    // A second open menu with an empty callback, so two menus are now counted.
    auto second = tips.whileOpen (true, {});
    first (0);
    EXPECT_NE (tips.getWindow(), nullptr); // one menu still open
    second (5);
    // Closing the last counted menu removes the window. The empty callback adds nothing, so
    // results hold 3 from the pass-through and 0 from the first menu.
    EXPECT_EQ (tips.getWindow(), nullptr);
    EXPECT_EQ (results, (std::vector<int> { 3, 0 }));
}

TEST (MenuTooltips, AMenuClosingAfterItsOwnerStillReportsItsResult)
{
    kest::TooltipLook look;
    std::function<void (int)> callback;
    int result = -1;
    {
        kest::MenuTooltips tips (look);
        callback = tips.whileOpen (true, [&] (int r) { result = r; });
    }
    // tips was destroyed at the closing brace, yet the callback still forwards 7 to the wrapped
    // function.
    callback (7);
    EXPECT_EQ (result, 7);
}
