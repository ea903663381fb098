/*
 * Tests kest::MenuLook, the menu drawing helpers and the menu row builders by drawing into
 * software images and measuring pixels. Most tests draw one row with drawRow onto a fixed
 * background colour, then check the right third of the row with drawnArea, closestTo or
 * samePixels, using distance as a tolerant colour metric. Later tests draw whole opaque menu
 * windows through drawMenuWithRow at four times the size and measure text contrast by comparing a
 * drawing with its text against one without. The expected colours come either from literal ARGB
 * values or from palette constants layered onto the background the same way the look layers them.
 */
#include "kit/graphics/Fonts.h"
#include "kit/graphics/Palette.h"
#include "kit/look/MenuLook.h"
#include "kit/menus/MenuDrawing.h"
#include "kit/menus/MenuRows.h"

#include "tests/support/ImageCompare.h"
#include "tests/support/Contrast.h"
#include "tests/support/JuceTestEnvironment.h"

#include <gtest/gtest.h>

namespace p = kest::palette;

namespace
{
using vamor::test::drawnArea;
using vamor::test::samePixels;
// An opaque, fixed colour, so the expected colours below can be worked out by overlaying
// translucent ones onto it.
const juce::Colour background { 0xff2a1414 };
constexpr int rowWidth = 260;
constexpr int rowHeight = 21;

// Draws the item alone into a 260×21 image, with the row filling the whole image.
juce::Image drawRow (kest::MenuLook& look, const juce::PopupMenu::Item& item, bool highlighted)
{
    juce::Image image (juce::Image::RGB, rowWidth, rowHeight, false, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (background);
    look.drawPopupMenuItemWithOptions (g, { 0, 0, rowWidth, rowHeight }, highlighted, item, {});
    return image;
}

// By default the row is enabled, not ticked and has an action that does nothing.
juce::PopupMenu::Item row (const juce::String& text, const juce::String& right = {}, bool enabled = true, bool ticked = false)
{
    return kest::menuItemWithShortcut (text, right, [] {}, enabled, ticked);
}

juce::PopupMenu::Item submenuRow (const juce::String& right)
{
    juce::PopupMenu sub;
    sub.addItem ("one", [] {});
    // Built with a one-item submenu so that the item counts as a submenu row.
    return kest::submenuItemWithShortcut ("Range", sub, right);
}

// The right third of the row, where only the right-hand text is drawn.
juce::Rectangle<int> rightColumn() { return { rowWidth * 2 / 3, 0, rowWidth / 3, rowHeight }; }

// Sum of the absolute channel differences, ranging from 0 to 765 (white against black). Alpha is
// ignored, so it only makes sense for opaque pixels.
int distance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

// How close the drawn pixel nearest to the colour comes to it.
int closestTo (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    // 1000 is above the largest possible distance, 765, so any pixel lowers it. An empty area
    // returns 1000.
    int best = 1000;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            best = juce::jmin (best, distance (image.getPixelAt (x, y), colour));
    return best;
}

} // namespace

TEST (MenuLook, SetsThePopupColoursOverTheKitLook)
{
    kest::MenuLook look;
    // The first four are MenuLook's own popup colours; the track colour shows that ids it does not
    // set still come from the kit look beneath it.
    const std::pair<int, juce::uint32> ids[] = {
        { juce::PopupMenu::backgroundColourId, 0xe64a201f },
        { juce::PopupMenu::textColourId, 0xfff8eae5 },
        { juce::PopupMenu::highlightedTextColourId, 0xfff5deae },
        { juce::PopupMenu::highlightedBackgroundColourId, 0x0dfbe9e0 },
        { juce::Slider::trackColourId, 0x99e4a43c }, // from the kit look beneath
    };

    for (const auto& [id, argb] : ids)
        EXPECT_EQ (look.findColour (id).getARGB(), argb) << juce::String::toHexString (id);

    // 10 matches menuBorder, which is used further down to lay out whole menus.
    EXPECT_EQ (look.getPopupMenuBorderSizeWithOptions ({}), 10);
    EXPECT_FLOAT_EQ (look.getPopupMenuFont().getHeight(), kest::makeFont (2, 11.5f, 0.12f).getHeight());
    EXPECT_FLOAT_EQ (look.getPopupMenuFont().getExtraKerningFactor(), kest::makeFont (2, 11.5f, 0.12f).getExtraKerningFactor());
}

TEST (MenuLook, IdealSizesIgnoreTheStandardHeight)
{
    kest::MenuLook look;
    const auto upperWidth = juce::roundToInt (kest::makeFont (2, 11.5f, 0.12f).getStringWidthFloat ("SIDECHAIN HPF"));
    // Guards the test: if upper-casing did not widen the text, the cases below could not tell a
    // raw width from an upper-cased one.
    ASSERT_GT (upperWidth, juce::roundToInt (kest::makeFont (2, 11.5f, 0.12f).getStringWidthFloat ("Sidechain HPF")));

    // Each case is text, separator, standardHeight, expected width and expected height. Item width
    // is the upper-cased text width plus 90 whatever the case or standard height; separators are
    // always 50×9.
    const std::tuple<juce::String, bool, int, int, int> cases[] = {
        { "Sidechain HPF", false, -1, upperWidth + 90, 21 },
        { "Sidechain HPF", false, 40, upperWidth + 90, 21 },
        { "sidechain hpf", false, 12, upperWidth + 90, 21 },
        { {}, true, -1, 50, 9 },
        { "ignored", true, 30, 50, 9 },
    };

    for (const auto& [text, separator, standard, width, height] : cases)
    {
        int w = 0, h = 0;
        look.getIdealPopupMenuItemSizeWithOptions (text, separator, standard, w, h, {});
        EXPECT_EQ (w, width) << text << " separator " << separator;
        EXPECT_EQ (h, height) << text << " separator " << separator;
    }
}

TEST (MenuLook, RightHandTextIsGoldOnlyWhenItIsExactlyOn)
{
    kest::MenuLook look;
    // The dim right-hand colour: ember300 at alpha 0x8c.
    const auto dimRight = p::ember300.withAlpha ((juce::uint8) 0x8c);
    // The dim colour as it appears once layered onto the row background.
    const auto dimOnBackground = background.overlaidWith (dimRight);

    struct Case
    {
        const char* name;
        juce::PopupMenu::Item item;
        bool gold;
    };

    // Only a plain row whose right-hand text is exactly "ON" is gold, even when disabled; a
    // submenu row showing "ON" is not.
    const Case cases[] = {
        { "plain ON", row ("Smart release", "ON"), true },
        { "plain OFF", row ("Smart release", "OFF"), false },
        { "plain value", row ("UI size", "125 %"), false },
        { "submenu ON", submenuRow ("ON"), false },
        { "submenu value", submenuRow ("60 dB"), false },
        { "disabled ON", row ("Smart release", "ON", false), true },
    };

    for (const auto& c : cases)
    {
        const auto image = drawRow (look, c.item, false);
        // Fails the case early if nothing was drawn, since closestTo on a blank column would prove
        // nothing.
        ASSERT_FALSE (drawnArea (image, rightColumn(), background).isEmpty()) << c.name;

        if (c.gold)
            EXPECT_LE (closestTo (image, rightColumn(), p::paleGold), 6) << c.name;
        else
        {
            // Gold rows must land within 6 of paleGold; the others must stay more than 60 away
            // from it.
            EXPECT_GT (closestTo (image, rightColumn(), p::paleGold), 60) << c.name;
            EXPECT_LE (closestTo (image, rightColumn(), dimOnBackground), 20) << c.name; // thin glyphs rarely cover a pixel
        }
    }
}

TEST (MenuLook, SubmenuArrowStandsAloneOrFollowsTheText)
{
    kest::MenuLook look;
    // The arrow alone, the arrow after "ON", and "ON" alone on a plain row, all measured in the
    // right column.
    const auto arrowOnly = drawnArea (drawRow (look, submenuRow ({}), false), rightColumn(), background);
    const auto withText = drawnArea (drawRow (look, submenuRow ("ON"), false), rightColumn(), background);
    const auto textOnly = drawnArea (drawRow (look, row ("Range", "ON"), false), rightColumn(), background);

    // The arrow is drawn at the right edge of the text box (row width - 9).
    ASSERT_FALSE (arrowOnly.isEmpty());
    // With rowWidth 260, the arrow's right edge must fall from 249 to 252, and it must be narrower
    // than 12 pixels.
    EXPECT_LE (arrowOnly.getRight(), rowWidth - 9 + 1);
    EXPECT_GE (arrowOnly.getRight(), rowWidth - 9 - 2);
    EXPECT_LT (arrowOnly.getWidth(), 12);

    // "ON ▸" is wider than "ON" and ends where the arrow alone ends.
    EXPECT_LT (withText.getX(), textOnly.getX());
    // The text is put to the arrow's left, so adding "ON" leaves the right edge where it was.
    EXPECT_EQ (withText.getRight(), arrowOnly.getRight());
}

TEST (MenuLook, DisabledRowsKeepTheirRightHandColour)
{
    kest::MenuLook look;
    const auto enabled = drawRow (look, row ("Range", "OFF"), false);
    const auto disabled = drawRow (look, row ("Range", "OFF", false), false);

    // Compares only the right column, so dimming the row text does not affect this check.
    EXPECT_TRUE (samePixels (enabled, disabled, rightColumn()));
    EXPECT_FALSE (samePixels (enabled, disabled, { 0, 0, rowWidth / 3, rowHeight })); // the row text does dim
}

TEST (MenuLook, FillsByState)
{
    kest::MenuLook look;
    // The hover fill is sheen at alpha 0x0d on the background; the ticked fill is black at alpha
    // 0x38.
    const auto hover = background.overlaidWith (p::sheen.withAlpha ((juce::uint8) 0x0d));
    const auto tickedFill = background.overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 0x38));

    // (ticked, highlighted, enabled) -> the fill at a point free of text, and the left edge.
    const std::tuple<bool, bool, bool, juce::Colour, juce::Colour> cases[] = {
        { false, false, true, background, background },
        { false, true, true, hover, hover },
        { false, true, false, background, background }, // disabled rows take no hover
        { true, false, true, tickedFill, p::gold },
        { true, true, true, tickedFill, p::gold },      // ticked: no hover fill over the dark one
        { true, false, false, tickedFill, p::gold },
    };

    for (const auto& [ticked, highlighted, enabled, fill, edge] : cases)
    {
        const auto image = drawRow (look, row ("X", {}, enabled, ticked), highlighted);
        const auto what = juce::String ("ticked ") + (ticked ? "1" : "0") + " highlighted " + (highlighted ? "1" : "0")
                          + " enabled " + (enabled ? "1" : "0");
        // At x = 150 the one-letter text "X" cannot reach, so this pixel shows the bare fill.
        EXPECT_LE (distance (image.getPixelAt (150, 10), fill), 5) << what;
        // Pixel 1 lies inside the gold bar of a ticked row.
        EXPECT_LE (distance (image.getPixelAt (1, 10), edge), 5) << what;
        EXPECT_LE (distance (image.getPixelAt (2, 10), fill), 5) << what; // the gold bar is 2 pixels wide
    }

    // A ticked, highlighted row is pixel-identical to a ticked, unhighlighted one, so hovering
    // changes nothing.
    EXPECT_TRUE (samePixels (drawRow (look, row ("Tick", {}, true, true), true),
                             drawRow (look, row ("Tick", {}, true, true), false), { 0, 0, rowWidth, rowHeight }));
}

TEST (MenuLook, SeparatorIsADarkAndALightLine)
{
    kest::MenuLook look;
    juce::PopupMenu::Item separator;
    separator.isSeparator = true;

    // A 100×9 image, the same 9 pixel height the look reports for a separator.
    juce::Image image (juce::Image::RGB, 100, 9, false, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.fillAll (background);
        look.drawPopupMenuItemWithOptions (g, { 0, 0, 100, 9 }, true, separator, {});
    }

    const auto dark = background.overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 0x87));
    const auto light = background.overlaidWith (p::sheen.withAlpha ((juce::uint8) 0x12));
    // Row 4 is the dark line and row 5 the light one, each measured at x = 50 in the middle.
    EXPECT_LE (distance (image.getPixelAt (50, 4), dark), 3);
    EXPECT_LE (distance (image.getPixelAt (50, 5), light), 3);
    // The lines stop 6 pixels from each side, leaving x 5 and x 94 untouched.
    EXPECT_EQ (image.getPixelAt (5, 4), background);
    EXPECT_EQ (image.getPixelAt (94, 4), background);
    EXPECT_LE (distance (image.getPixelAt (6, 4), dark), 3);
    // Only a 88×2 block differs from the background: 100 minus 6 on each side, by the two lines.
    EXPECT_EQ (drawnArea (image, image.getBounds(), background), juce::Rectangle<int> (6, 4, 88, 2));
}

TEST (MenuText, IsUpperCasedWithAShadowAbove)
{
    // Draws onto a grey ground so that both a lighter glyph and a darker shadow can be detected.
    const auto draw = [] (const juce::String& text, juce::Colour colour)
    {
        juce::Image image (juce::Image::RGB, 200, 30, false, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (juce::Colours::grey);
        kest::drawMenuText (g, text, { 10.0f, 5.0f, 180.0f, 20.0f }, juce::Justification::centredLeft, colour, 11.5f);
        return image;
    };

    const auto lower = draw ("range", juce::Colours::white);
    // Lower-case input must draw exactly the pixels of the upper-case text.
    EXPECT_TRUE (samePixels (lower, draw ("RANGE", juce::Colours::white), lower.getBounds()));

    // The shadow is the text one pixel higher in black at 0.55 of the colour's alpha:
    // the topmost touched row is darker than the background, not lighter.
    const auto box = drawnArea (lower, lower.getBounds(), juce::Colours::grey);
    ASSERT_FALSE (box.isEmpty());
    // Scans the top row of the drawn box, where only the shadow, one pixel higher than the text,
    // can reach.
    int darkest = 255;
    for (int x = box.getX(); x < box.getRight(); ++x)
        darkest = juce::jmin (darkest, (int) lower.getPixelAt (x, box.getY()).getBrightness() * 255);
    EXPECT_LT (darkest, (int) (juce::Colours::grey.getBrightness() * 255));

    // A transparent colour draws nothing, shadow included.
    const auto none = draw ("range", juce::Colours::white.withAlpha (0.0f));
    // Nothing differs from grey, which shows the shadow's alpha follows the colour's alpha down to
    // zero.
    EXPECT_TRUE (drawnArea (none, none.getBounds(), juce::Colours::grey).isEmpty());
}

TEST (MenuText, DrawsTheMarksOfMenuTextsNotTheMissingGlyphBox)
{
    const auto draw = [] (juce::juce_wchar c)
    {
        juce::Image image (juce::Image::RGB, 40, 30, false, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        kest::drawMenuText (g, juce::String::charToString (c), { 4.0f, 4.0f, 32.0f, 22.0f },
                            juce::Justification::centred, juce::Colours::white, 14.0f);
        return image;
    };

    // U+FFFF is in no font: what the face draws for any character it lacks.
    const auto missingBox = draw (0xffff);
    // Guards the comparison below: an empty box would match any symbol that also drew nothing.
    ASSERT_FALSE (drawnArea (missingBox, missingBox.getBounds(), juce::Colours::black).isEmpty());

    // The submenu arrow, the tick, the ellipsis of "Type a value…", the help
    // line's dot, the copy arrow, the list marks and stars.
    for (const juce::juce_wchar c : { 0x25b8, 0x2713, 0x2026, 0x00b7, 0x2192, 0x25be, 0x21e5, 0x2605, 0x2606 })
    {
        const auto symbol = draw (c);
        EXPECT_FALSE (drawnArea (symbol, symbol.getBounds(), juce::Colours::black).isEmpty()) << juce::String::toHexString ((int) c);
        // A symbol that drew the same pixels as the missing-glyph box would be passing only
        // because the box is visible.
        EXPECT_FALSE (samePixels (symbol, missingBox)) << juce::String::toHexString ((int) c);
    }
}

TEST (MenuPanel, RoundedTranslucentPanelWithLitTopEdge)
{
    // ARGB and cleared to transparent, so alpha shows exactly where the panel covers.
    juce::Image image (juce::Image::ARGB, 120, 60, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        kest::drawMenuPanel (g, { 0.0f, 0.0f, 120.0f, 60.0f });
    }

    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0); // outside the rounded corner
    EXPECT_EQ (image.getPixelAt (119, 59).getAlpha(), 0);
    // The top-centre pixel is the rim, exactly ember950 at full alpha.
    EXPECT_EQ (image.getPixelAt (60, 0).getARGB(), p::ember950.getARGB()); // the outer rim

    // Inside, the fill is translucent and the scan lines (odd rows) are lighter.
    const auto even = image.getPixelAt (60, 30);
    const auto odd = image.getPixelAt (60, 31);
    EXPECT_GT (even.getAlpha(), 0xd0);
    EXPECT_LT (even.getAlpha(), 0xff);
    EXPECT_GT (odd.getPixelARGB().getRed(), even.getPixelARGB().getRed());
}

TEST (MenuPanel, AnOpaqueWindowShowsTheDarkestToneWhereTheFrameworkFilledWhite)
{
    const juce::Rectangle<float> area (0.0f, 0.0f, 120.0f, 60.0f);
    // Fills the ground first, standing in for whatever the window had under it, then draws the
    // menu window.
    const auto draw = [area] (juce::Colour ground, bool opaqueWindow)
    {
        juce::Image image (juce::Image::ARGB, 120, 60, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (ground);
        kest::drawMenuWindow (g, area, opaqueWindow);
        return image;
    };

    // Opaque: the framework's white never shows, in the corners or through the panel.
    const auto opaque = draw (juce::Colours::white, true);
    const auto onDarkest = draw (p::ember950, false);
    EXPECT_EQ (opaque.getPixelAt (0, 0), p::ember950);
    EXPECT_EQ (opaque.getPixelAt (119, 59), p::ember950);
    // In opaque mode the result is the same as drawing on ember950, so nothing of the white ground
    // survives anywhere.
    EXPECT_TRUE (samePixels (opaque, onDarkest));

    // Where the desktop shows through, the corners stay clear.
    const auto clear = draw (juce::Colours::transparentBlack, false);
    EXPECT_EQ (clear.getPixelAt (0, 0).getAlpha(), 0);
    // Without opaque mode, a transparent ground stays clear at the corners and the panel stays
    // translucent.
    EXPECT_LT (clear.getPixelAt (60, 30).getAlpha(), 0xff);
}

namespace
{
// Equal to the border size that MenuLook reports, so rows sit where a real menu would put them.
constexpr int menuBorder = 10;
constexpr int menuRows = 6;
// Strokes at zoom 4 cover whole pixels, so the with-text and without-text images differ only where
// glyphs are.
constexpr int zoom = 4; // large enough that strokes cover whole pixels

// A menu's opaque window with one row drawn into row place `index`, `zoom`
// times the size; `withText` false draws the row with an empty text.
using RowDrawer = std::function<void (kest::MenuLook&, juce::Graphics&, juce::Rectangle<int>, bool withText)>;

juce::Image drawMenuWithRow (kest::MenuLook& look, const RowDrawer& drawRowInto, int index, bool withText)
{
    // 280×146 in logical units (260 + 2×10 by 2×10 + 6×21), so 1120×584 pixels once zoomed.
    const juce::Rectangle<int> window (0, 0, rowWidth + 2 * menuBorder, 2 * menuBorder + menuRows * rowHeight);
    juce::Image image (juce::Image::RGB, window.getWidth() * zoom, window.getHeight() * zoom, false, juce::SoftwareImageType());
    juce::Graphics g (image);
    // The scale is added before anything is drawn, so every coordinate below stays in logical
    // units.
    g.addTransform (juce::AffineTransform::scale ((float) zoom));
    g.fillAll (juce::Colours::white);
    kest::drawMenuWindow (g, window.toFloat(), true);
    // Row place index sits menuBorder + index × rowHeight from the top: for example, 10 + 5 × 21 =
    // 115 for the last row.
    drawRowInto (look, g, { menuBorder, menuBorder + index * rowHeight, rowWidth, rowHeight }, withText);
    return image;
}

RowDrawer itemRow (juce::PopupMenu::Item item, bool highlighted)
{
    return [item, highlighted] (kest::MenuLook& look, juce::Graphics& g, juce::Rectangle<int> area, bool withText)
    {
        // Copies the captured item, so clearing the text leaves the stored item intact for the
        // next call.
        auto drawn = item;
        if (! withText)
            drawn.text.clear();
        look.drawPopupMenuItemWithOptions (g, area, highlighted, drawn, {});
    };
}
} // namespace

TEST (MenuLook, RowTextIsReadableOnThePanelAndACommandOutOfReachStaysDim)
{
    kest::MenuLook look;
    const auto help = juce::String::fromUTF8 ("RELEASE \xc2\xb7 how fast the gain comes back");
    // A disabled row with no action, drawn as a help note.
    const auto note = kest::menuItemWithShortcut (help, {}, nullptr, false, false);
    const RowDrawer header = [] (kest::MenuLook& l, juce::Graphics& g, juce::Rectangle<int> area, bool withText)
    {
        l.drawPopupMenuSectionHeaderWithOptions (g, area, withText ? "Sound" : "", {});
    };

    const std::pair<const char*, RowDrawer> readable[] = {
        { "row", itemRow (row ("Smart release"), false) },
        { "highlighted row", itemRow (row ("Smart release"), true) },
        { "ticked row", itemRow (row ("Smart release", {}, true, true), false) },
        { "section header", header },
        { "note", itemRow (note, false) },
    };

    // At the top of the panel (its lightest part) and at the bottom, where a help row sits.
    const auto contrastAt = [&look] (const RowDrawer& draw, int index)
    {
        const juce::Rectangle<int> rowPixels (menuBorder * zoom, (menuBorder + index * rowHeight) * zoom, rowWidth * zoom, rowHeight * zoom);
        // Takes the drawing with its text and the drawing without, so drawnTextContrast can find
        // the glyph pixels in the row.
        return vamor::test::drawnTextContrast (drawMenuWithRow (look, draw, index, true),
                                               drawMenuWithRow (look, draw, index, false), rowPixels);
    };

    // Every row kind is checked at the top of the panel (row 0) and at the bottom (row menuRows -
    // 1).
    for (const auto& [what, draw] : readable)
        for (const int index : { 0, menuRows - 1 })
            EXPECT_GE (contrastAt (draw, index), vamor::test::readableText) << what << " in row " << index;

    // A disabled command stays dimmer than a note, so the two read apart.
    const auto outOfReach = contrastAt (itemRow (row ("Clear all", {}, false), false), menuRows - 1);
    // The disabled command must come out at least 1.0 of contrast below the note, measured in the
    // same row place.
    EXPECT_LT (outOfReach, contrastAt (itemRow (note, false), menuRows - 1) - 1.0);
}

TEST (MenuRows, BuildItemsWithRightHandTextAndActions)
{
    int ran = 0;
    const auto item = kest::menuItemWithShortcut ("Tooltips", "ON", [&] { ++ran; }, false, true);
    EXPECT_EQ (item.text, "Tooltips");
    // -1 together with an action: choosing the row runs the lambda instead of reporting an id.
    EXPECT_EQ (item.itemID, -1);
    EXPECT_EQ (item.shortcutKeyDescription, "ON");
    EXPECT_FALSE (item.isEnabled);
    EXPECT_TRUE (item.isTicked);
    ASSERT_TRUE (item.action != nullptr);
    // The stored action is the lambda that was passed in, so calling it once increments ran.
    item.action();
    EXPECT_EQ (ran, 1);

    juce::PopupMenu sub;
    sub.addItem ("75 %", [] {});
    sub.addItem ("100 %", [] {});
    const auto submenu = kest::submenuItemWithShortcut ("UI size", sub, "100 %");
    EXPECT_EQ (submenu.text, "UI size");
    EXPECT_EQ (submenu.shortcutKeyDescription, "100 %");
    EXPECT_EQ (submenu.itemID, 0); // not a choice of its own: a click opens the submenu
    ASSERT_NE (submenu.subMenu, nullptr);
    EXPECT_EQ (submenu.subMenu->getNumItems(), 2);
    EXPECT_TRUE (submenu.isEnabled);
}
