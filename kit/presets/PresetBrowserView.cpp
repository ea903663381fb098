/*
 * Draws the preset browser, hit-tests it and handles the mouse, all from fixed pixel offsets
 * measured from the component's edges. Row k on screen shows visible entry scroll + k at listTop +
 * rowPitch * k. rowAt, inStarCell, paintRows and repaintHover all repeat that geometry, so a
 * change to one must be made in all of them. paint() draws the card, header, chips, rows,
 * scrollbar and footer, reading the cached filter through visibleIndices(). Each mouse handler
 * first calls followSearchText so the scroll matches the text the box already shows.
 */
#include "kit/presets/PresetBrowser.h"

#include "kit/glass/GlassDrawing.h"
#include "kit/glass/GlassOverlay.h"
#include "kit/graphics/AccentColour.h"
#include "kit/graphics/DrawingHelpers.h"
#include "kit/graphics/Fonts.h"
#include "kit/graphics/Palette.h"

// The browser's geometry, painting, mouse handling and row tooltips. Everything
// is placed from the component's own width and height at every use.
namespace kest
{
namespace
{
// Rows are 40 px apart but 38 px tall, which leaves a 2 px gap that hit testing treats as no row.
constexpr float listX = 262.0f;
constexpr float listTop = 140.0f;
constexpr int rowPitch = 40;
constexpr float rowHeight = 38.0f;
constexpr float starWidth = 34.0f;

juce::Colour alpha (juce::Colour c, int a)
{
    return c.withAlpha ((juce::uint8) a);
}

// Chips stack from y 108 every 31 px and are 29 px tall. For example, chip 3 spans y 201 to 230.
juce::Rectangle<float> chipArea (int i)
{
    return { 28.0f, 108.0f + 31.0f * (float) i, 210.0f, 29.0f };
}

struct Columns
{
    float nameX, nameW, categoryX, categoryW, extraX, extraW, settingsX, settingsW;
};

// The columns share the width minus 334 px by fixed fractions. For example, at width 1560 with no
// extra column, inner = 1226: the name gets 486.4 px from x 300, the category 245.2 px from x
// 786.4, and the settings 490.4 px from x 1031.6.
Columns columnsFor (float w, bool extraColumn)
{
    const float inner = w - 334.0f;
    const float n = extraColumn ? 0.34f : 0.4f;
    const float c = extraColumn ? 0.18f : 0.2f;
    const float x = extraColumn ? 0.14f : 0.0f;
    // The settings column takes whatever the other three leave: 0.4 without the extra column and
    // 0.34 with it.
    const float s = 1.0f - n - c - x;
    return { 300.0f, juce::jmax (0.0f, inner * n - 4.0f),
             296.0f + inner * n, juce::jmax (0.0f, inner * c),
             296.0f + inner * (n + c), juce::jmax (0.0f, inner * x),
             296.0f + inner * (n + c + x), juce::jmax (0.0f, inner * s) };
}

// "#drums  #bus": each tag trimmed and lower-cased, two spaces between them.
juce::String tagLine (const juce::StringArray& tags)
{
    juce::StringArray parts;
    for (const auto& tag : tags)
        if (const auto t = tag.trim(); t.isNotEmpty())
            parts.add ("#" + t.toLowerCase());
    // Joining with single spaces and then widening each " #" puts two spaces before every tag
    // after the first.
    return parts.joinIntoString (" ").replace (" #", "  #");
}

} // namespace

// The height minus 212 px, divided by the row pitch, with at least one row. For example, height
// 560 gives 348 / 40 = 8 rows.
int PresetBrowser::visibleRowCount() const
{
    return juce::jmax (1, (getHeight() - 212) / rowPitch);
}

// Returns an index into the visible list, not into items. Only rows that actually exist on screen
// are tested.
int PresetBrowser::rowAt (juce::Point<float> p) const
{
    const auto size = (int) visibleIndices().size();
    const float w = (float) getWidth();
    for (int k = 0; k < visibleRowCount() && scroll + k < size; ++k)
    {
        const float top = listTop + (float) (rowPitch * k);
        if (p.x >= listX && p.y >= top && p.x < listX + (w - 300.0f) && p.y < top + rowHeight)
            return scroll + k;
    }
    return -1;
}

// Assumes visibleIndex is a row on screen, as rowAt returns it; the star cell narrows with the row
// when the width is small.
bool PresetBrowser::inStarCell (juce::Point<float> p, int visibleIndex) const
{
    const float top = listTop + (float) (rowPitch * (visibleIndex - scroll));
    const float w = (float) getWidth();
    return p.x >= listX && p.y >= top && p.x < listX + juce::jmin (starWidth, w - 300.0f) && p.y < top + rowHeight;
}

void PresetBrowser::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    // The top keys are placed from the right edge inward, and the search box takes the rest of the
    // width.
    userKey.setBounds (w - 120, 58, 92, 34);
    factoryKey.setBounds (userKey.getX() - 100, 58, 92, 34);
    searchBox.setBounds (28, 58, factoryKey.getX() - 44, 34);

    // The footer keys are chained leftwards from LOAD.
    loadKey.setBounds (w - 138, h - 50, 110, 36);
    saveAsKey.setBounds (loadKey.getX() - 134, h - 50, 124, 36);
    deleteKey.setBounds (saveAsKey.getX() - 110, h - 50, 100, 36);
    keepOpenKey.setBounds (deleteKey.getX() - 134, h - 50, 124, 36);

    const auto& vis = visibleIndices();
    // Only the first sizing with a real height positions the scroll. Setting scroll = i - 2 puts
    // the selection on the third row, and the clamp below handles selections near either end.
    if (! laidOut && h > 0)
    {
        laidOut = true;
        // The selected row opens as the third row.
        for (size_t i = 0; i < vis.size(); ++i)
            if (items[(size_t) vis[i]].hasKey (selectionKey))
                scroll = (int) i - 2;
    }

    scroll = scroll < 0 ? 0 : juce::jmin (scroll, juce::jmax (0, (int) vis.size() - visibleRowCount()));
}

void PresetBrowser::paint (juce::Graphics& g)
{
    // Catches search text that changed before its listener ran, so the rows drawn start from the
    // top.
    followSearchText();
    const float w = (float) getWidth();
    const float h = (float) getHeight();

    // The card under the chips and the list; elsewhere the overlay's card shows through.
    const juce::Rectangle<float> card (18.0f, 98.0f, w - 36.0f, h - 168.0f);
    g.setColour (alpha (palette::ember950, 0xc2));
    g.fillRoundedRectangle (card, 8.0f);
    g.setGradientFill (juce::ColourGradient (alpha (palette::sheen, 0x0a), 0.0f, 98.0f,
                                             alpha (palette::sheen, 0x00), 0.0f, 218.0f, false));
    g.fillRoundedRectangle (card, 8.0f);
    g.setColour (alpha (palette::sheen, 0x14));
    g.drawRoundedRectangle ({ 18.5f, 98.5f, juce::jmax (0.0f, w - 37.0f), juce::jmax (0.0f, h - 169.0f) }, 8.0f, 1.0f);
    g.setColour (alpha (palette::sheen, 0x1a));
    g.fillRect (juce::Rectangle<float> (26.0f, 98.5f, w - 52.0f, 1.0f));

    g.setFont (makeFont (2, 16.0f, 0.3f));
    g.setColour (palette::ember300);
    g.drawText ("PRESETS", juce::Rectangle<float> (28.0f, 22.0f, 300.0f, 22.0f), juce::Justification::centredLeft, false);

    const auto box = searchBox.getBounds().toFloat();
    drawGlassPanel (g, box);
    // The magnifier is drawn at the left of the box, centred 1 px above the box's middle.
    const float cx = box.getX() + 17.0f;
    const float cy = box.getY() + box.getHeight() * 0.5f - 1.0f;
    g.setColour (palette::ember400);
    g.drawEllipse (cx - 6.0f, cy - 6.0f, 12.0f, 12.0f, 1.6f);
    g.drawLine (cx + 4.3f, cy + 4.3f, cx + 8.5f, cy + 8.5f, 1.8f);

    paintChips (g);

    g.setColour (alpha (palette::sheen, 0x14));
    g.fillRect (juce::Rectangle<float> (250.0f, 108.0f, 1.0f, h - 180.0f));

    // The extra column and its header appear only when the owner gives it a title.
    const bool extra = callbacks.extraColumnTitle.isNotEmpty();
    const auto cols = columnsFor (w, extra);
    g.setFont (makeFont (2, 14.0f, 0.2f));
    g.setColour (alpha (palette::ember300, 0xd9));
    const auto header = [&g] (const juce::String& text, float x, float width)
    { g.drawText (text, juce::Rectangle<float> (x, 108.0f, width, 26.0f), juce::Justification::centredLeft, false); };
    header ("NAME", cols.nameX, cols.nameW);
    header ("CATEGORY", cols.categoryX, cols.categoryW);
    if (extra)
        header (callbacks.extraColumnTitle, cols.extraX, cols.extraW);
    header ("SETTINGS", cols.settingsX, cols.settingsW);

    g.setColour (alpha (palette::sheen, 0x14));
    g.fillRect (juce::Rectangle<float> (listX, 136.0f, w - 300.0f, 1.0f));

    const auto& vis = visibleIndices();
    paintRows (g, vis);

    if (vis.empty())
    {
        // The empty-list message depends on the chip, with a generic one for search and category
        // misses.
        const juce::String text = selectedChip == "Favourites" ? "Click a star to add favourites"
                                : selectedChip == "User"       ? "Save a preset to see it here"
                                : selectedChip == "Recent"     ? "Presets you load show up here"
                                                               : "No presets match";
        g.setFont (makeFont (1, 17.0f, 0.0f));
        g.setColour (palette::ember300);
        g.drawText (text, juce::Rectangle<float> (listX, listTop, w - 300.0f, 80.0f), juce::Justification::centred, false);
    }

    const int n = (int) vis.size();
    const int r = visibleRowCount();
    // The scrollbar appears only when rows overflow. The thumb is the track length times r / n, at
    // least 24 px. For example, r = 8 and n = 32 give a 320 px track and an 80 px thumb that moves
    // over 240 px as the scroll goes from 0 to 24.
    if (n > r)
    {
        const float track = (float) (r * rowPitch);
        const float thumb = juce::jmax (24.0f, (float) r * (float) r * (float) rowPitch / (float) n);
        const float thumbY = listTop + (track - thumb) * (float) scroll / (float) juce::jmax (1, n - r);
        g.setColour (alpha (palette::sheen, 0x2e));
        g.fillRoundedRectangle ({ w - 32.0f, thumbY, 3.0f, thumb }, 1.5f);
    }

    g.setColour (alpha (palette::sheen, 0x14));
    g.fillRect (juce::Rectangle<float> (28.0f, h - 68.0f, w - 56.0f, 1.0f));
    paintFooter (g);
}

void PresetBrowser::paintChips (juce::Graphics& g)
{
    // The counts are cached, one per chip, at the same index as in chips.
    const auto& chipCount = chipCounts();
    const auto nameFont = makeFont (1, 18.0f, 0.03f);
    const auto countFont = makeFont (1, 16.0f, 0.0f);

    for (int i = 0; i < chips.size(); ++i)
    {
        const auto area = chipArea (i);
        const bool chosen = chips[i] == selectedChip;
        if (chosen || i == hoverChip)
        {
            g.setColour (alpha (palette::sheen, chosen ? 0x24 : 0x14));
            g.fillRoundedRectangle (area, 6.0f);
        }

        g.setFont (nameFont);
        g.setColour (chosen ? palette::ember50 : alpha (palette::ember50, 0xeb));
        g.drawText (chips[i], area.withX (40.0f).withWidth (198.0f), juce::Justification::centredLeft, false);

        g.setFont (countFont);
        g.setColour (alpha (palette::ember300, 0xcc));
        g.drawText (juce::String (chipCount[(size_t) i]), area.withWidth (198.0f), juce::Justification::centredRight, false);
    }
}

void PresetBrowser::paintRows (juce::Graphics& g, const std::vector<int>& vis)
{
    const float w = (float) getWidth();
    const bool extra = callbacks.extraColumnTitle.isNotEmpty();
    const auto cols = columnsFor (w, extra);
    const float settingsW = juce::jmax (0.0f, cols.settingsW - 8.0f);
    const float starHeight = makeFont (2, 19.0f, 0.0f).getHeight();
    const auto nameFont = makeFont (1, 19.0f, 0.02f);
    const auto textFont = makeFont (1, 17.0f, 0.03f);
    const auto chipFont = makeFont (2, 12.5f, 0.12f);

    // Stops at the screen's row count or the end of the list, whichever comes first.
    for (int k = 0; k < visibleRowCount() && scroll + k < (int) vis.size(); ++k)
    {
        const auto& item = items[(size_t) vis[(size_t) (scroll + k)]];
        const float top = listTop + (float) (rowPitch * k);
        const juce::Rectangle<float> row (listX, top, w - 300.0f, rowHeight);

        // The selection highlight takes precedence over the hover fill on the same row.
        if (item.hasKey (selectionKey))
        {
            g.setColour (accentColour().withAlpha ((juce::uint8) 0x4c));
            g.fillRoundedRectangle (row, 6.0f);
            g.setColour (accentColour().withAlpha ((juce::uint8) 0xd9));
            g.drawRoundedRectangle ({ 262.5f, top + 0.5f, juce::jmax (0.0f, w - 301.0f), 37.0f }, 6.0f, 1.0f);
        }
        else if (k == hoverRow)
        {
            g.setColour (alpha (palette::sheen, 0x17));
            g.fillRoundedRectangle (row, 6.0f);
        }

        // Barlow has no stars and the framework draws no missing glyph from
        // another face: the symbol face draws them, at the size of the row font.
        const bool star = isFavourite (item);
        // The symbol cell is clipped to the row width when the component is narrow.
        drawSymbol (g, row.withWidth (juce::jmin (w - 300.0f, starWidth)),
                    star ? palette::gold : alpha (palette::ember400, 0xcc), star ? "\xe2\x98\x85" : "\xe2\x98\x86", starHeight);

        g.setFont (nameFont);
        g.setColour (item.hidden ? alpha (palette::ember50, 0x80) : palette::ember50);
        g.drawText (item.name, juce::Rectangle<float> (cols.nameX, top, cols.nameW, rowHeight), juce::Justification::centredLeft, true);

        g.setFont (textFont);
        g.setColour (palette::ember200);
        g.drawText (item.category, juce::Rectangle<float> (cols.categoryX, top, cols.categoryW, rowHeight),
                    juce::Justification::centredLeft, true);

        // The badge is sized to its text plus 14 px, capped 4 px inside the column. Without a
        // chipLook callback a default fill and text colour are used.
        if (extra && item.chip.isNotEmpty())
        {
            const auto look = callbacks.chipLook ? callbacks.chipLook (item)
                                                 : ChipLook { alpha (palette::sheen, 0x1f), palette::ember50 };
            g.setFont (chipFont);
            const float chipW = juce::jmin (cols.extraW - 4.0f, chipFont.getStringWidthFloat (item.chip) + 14.0f);
            const juce::Rectangle<float> chipRect (cols.extraX, top + 9.0f, chipW, 20.0f);
            g.setColour (look.fill);
            g.fillRoundedRectangle (chipRect, 4.0f);
            g.setColour (look.text);
            g.drawText (item.chip, chipRect, juce::Justification::centred, false);
        }

        g.setFont (textFont);
        g.setColour (alpha (palette::ember200, 0xe6));
        g.drawText (item.summary, juce::Rectangle<float> (cols.settingsX, top, settingsW, rowHeight),
                    juce::Justification::centredLeft, true);
    }
}

void PresetBrowser::paintFooter (juce::Graphics& g)
{
    const float h = (float) getHeight();
    // The text stops 44 px short of the KEEP OPEN key when it is shown.
    const float width = keepOpenKey.isVisible() ? juce::jmin (520.0f, (float) keepOpenKey.getX() - 44.0f) : 520.0f;

    const auto* sel = selectedItem();
    // A selection with a description or tags shows them; with tags but no description, the name
    // stands in for the description.
    if (sel != nullptr && (sel->description.isNotEmpty() || ! sel->tags.isEmpty()))
    {
        g.setFont (makeFont (1, 16.0f, 0.03f));
        g.setColour (alpha (palette::ember50, 0xd9));
        g.drawText (sel->description.isNotEmpty() ? sel->description : sel->name,
                    juce::Rectangle<float> (28.0f, h - 66.0f, width, 34.0f), juce::Justification::bottomLeft, true);
        g.setFont (makeFont (1, 14.0f, 0.04f));
        g.setColour (palette::ember300);
        g.drawText (tagLine (sel->tags), juce::Rectangle<float> (28.0f, h - 34.0f, width, 34.0f), juce::Justification::topLeft, true);
        return;
    }

    // Counts every item, ignoring the chip, the search and the toggles.
    int factory = 0, user = 0;
    for (const auto& item : items)
        ++(item.isUser ? user : factory);

    g.setFont (makeFont (1, 16.0f, 0.03f));
    g.setColour (palette::ember300);
    g.drawText (juce::String (factory) + " factory" + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) + juce::String (user)
                    + " user" + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) + "Double-click to load",
                juce::Rectangle<float> (28.0f, h - 68.0f, width, 68.0f), juce::Justification::centredLeft, false);
}

// The hover row is stored relative to the scroll, as an on-screen row. If chip areas overlapped,
// the last chip hit would win.
void PresetBrowser::mouseMove (const juce::MouseEvent& e)
{
    followSearchText();
    int chip = -1;
    for (int i = 0; i < chips.size(); ++i)
        if (chipArea (i).contains (e.position))
            chip = i;

    const int idx = rowAt (e.position);
    const int row = idx < 0 ? -1 : idx - scroll;
    // Repaints the old hover area before the fields change and the new one after, so both are
    // redrawn.
    if (chip != hoverChip || row != hoverRow)
    {
        repaintHover();
        hoverChip = chip;
        hoverRow = row;
        repaintHover();
    }
}

void PresetBrowser::mouseExit (const juce::MouseEvent&)
{
    repaintHover();
    hoverChip = hoverRow = -1;
}

// A hover fill covers its chip or its row and nothing else: the rest of the
// browser, and the glass behind it, stay as they are.
void PresetBrowser::repaintHover()
{
    if (hoverChip >= 0)
        repaint (chipArea (hoverChip).getSmallestIntegerContainer().expanded (1));
    if (hoverRow >= 0)
        repaint (juce::Rectangle<float> (listX, listTop + (float) (rowPitch * hoverRow), (float) getWidth() - 300.0f, rowHeight)
                     .getSmallestIntegerContainer()
                     .expanded (1));
}

// A chip click only switches the chip. A right click selects and opens the menu, a star click
// toggles the favourite without selecting, and any other row click selects, loads, and closes
// unless keep-open is on.
void PresetBrowser::mouseDown (const juce::MouseEvent& e)
{
    followSearchText();
    for (int i = 0; i < chips.size(); ++i)
        if (chipArea (i).contains (e.position))
        {
            selectChip (chips[i]);
            return;
        }

    const int idx = rowAt (e.position);
    if (idx < 0)
        return;

    // Copied: a load or close may refresh the list underneath.
    const Item item = items[(size_t) visibleIndices()[(size_t) idx]];

    if (e.mods.isRightButtonDown())
    {
        select (item);
        auto menu = rowMenu (item);
        menu.setLookAndFeel (&getLookAndFeel());
        // Where the click was: the same point as the pointer's for a real click,
        // and right also for events that do not move the pointer.
        const auto at = e.getScreenPosition();
        juce::PopupMenu::Options options;
        // On a glass overlay the menu takes the scale of the window the overlay
        // covers (as that window's own menus do), not 1.
        if (auto* overlay = findParentComponentOfClass<GlassOverlay>(); overlay != nullptr && overlay->getParentComponent() != nullptr)
            options = options.withTargetComponent (overlay->getParentComponent());
        // The deletion check stops the menu from calling back if the browser is destroyed while it
        // is open.
        menu.showMenuAsync (options.withTargetScreenArea ({ at.x, at.y, 0, 0 })
                                   .withDeletionCheck (*this));
        return;
    }

    if (inStarCell (e.position, idx))
    {
        toggleFavourite (item);
        return;
    }

    select (item);
    loadSelected();
    if (! keepOpen() && callbacks.close)
        callbacks.close();
}

// Without keep-open, the first click has already loaded the row and closed the list.
void PresetBrowser::mouseDoubleClick (const juce::MouseEvent& e)
{
    followSearchText();
    const int idx = rowAt (e.position);
    if (idx < 0 || e.mods.isRightButtonDown() || inStarCell (e.position, idx))
        return;

    // With keep-open on, the first click loaded the row and the double click closes.
    if (keepOpen() && callbacks.close)
        callbacks.close();
}

// Each wheel event moves exactly one row, whatever its size; a negative deltaY scrolls down the
// list.
void PresetBrowser::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    followSearchText();
    const int top = juce::jmax (0, (int) visibleIndices().size() - visibleRowCount());
    scroll = juce::jlimit (0, top, wheel.deltaY < 0.0f ? scroll + 1 : scroll - 1);
    repaint();
}

// Shows the description of the hovered on-screen row, checked against the current list length
// because the list may have shrunk since the hover.
juce::String PresetBrowser::getTooltip()
{
    followSearchText();
    const auto& vis = visibleIndices();
    if (hoverRow >= 0 && scroll + hoverRow < (int) vis.size())
        return items[(size_t) vis[(size_t) (scroll + hoverRow)]].description;
    return {};
}
} // namespace kest
