/*
 * A fixed-size 1100 x 470 panel that shows preset tiles in rows of three, with one tile selected.
 * Hovering or clicking a tile selects it. A double-click, Return or the Start button activates the
 * selection: it calls onPick with the tile's preset name, then onClose. The browse and
 * show-at-startup controls forward to their callbacks, each of which may be empty. Check is the
 * look and feel that draws the startup toggle's tick box.
 */
#include "editor/QuickStartPanel.h"
#include "kit/graphics/Fonts.h"
#include "kit/graphics/Palette.h"

namespace corvane::ui
{
namespace
{
namespace p = kest::palette;

// paint, resized and tileBounds all use absolute coordinates within this size.
constexpr int panelWidth = 1100;
constexpr int panelHeight = 470;

// Left-aligned, vertically centred, in a box as wide as the text.
void drawLabel (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour,
                float x, float y, float height)
{
    // The box is the text width plus 4, so centredLeft never squeezes or cuts the label.
    g.setFont (font);
    g.setColour (colour);
    g.drawText (text, juce::Rectangle<float> (x, y, font.getStringWidthFloat (text) + 4.0f, height),
                juce::Justification::centredLeft, false);
}

void drawFittedLine (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour,
                     juce::Rectangle<int> area)
{
    g.setFont (font);
    g.setColour (colour);
    // Draws a single line, squeezed horizontally to no less than 0.9 before the text is cut.
    g.drawFittedText (text, area, juce::Justification::centredLeft, 1, 0.9f);
}

// Used to leave modified keys to other handlers.
bool hasModifier (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    return mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown();
}
} // namespace

void QuickStartPanel::Check::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h,
                                          bool ticked, bool, bool highlighted, bool)
{
    // Inset by one pixel on each side. jmax keeps the size non-negative for boxes under 2 px.
    const juce::Rectangle<float> r (x + 1.0f, y + 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f));

    // A filled box when ticked. When unticked, a faint fill that brightens while highlighted.
    g.setColour (ticked ? p::brick : juce::Colours::white.withAlpha (highlighted ? 0.18f : 0.10f));
    g.fillRoundedRectangle (r, 3.0f);

    if (! ticked)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x59));
        g.drawRoundedRectangle (r, 3.0f, 1.0f);
        return;
    }

    // The tick is three points given as fractions of the box, so it scales with any box size.
    juce::Path tick;
    tick.startNewSubPath (r.getX() + 0.24f * r.getWidth(), r.getY() + 0.5f * r.getHeight());
    tick.lineTo (r.getX() + 0.43f * r.getWidth(), r.getY() + 0.73f * r.getHeight());
    tick.lineTo (r.getX() + 0.8f * r.getWidth(), r.getY() + 0.27f * r.getHeight());
    g.setColour (juce::Colours::white);
    g.strokePath (tick, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// The initial selection is clamped into the tile range. For example, 7 with six tiles gives 5, and
// -1 gives 0. With no tiles it is 0, which activate() then skips.
QuickStartPanel::QuickStartPanel (std::vector<Tile> tilesToShow, int selectedTile, Callbacks callbacksToUse,
                                  std::unique_ptr<juce::Drawable> logoToDraw)
    : tiles (std::move (tilesToShow)),
      selected (selectedTile < 0 ? 0 : juce::jmin (selectedTile, juce::jmax ((int) tiles.size() - 1, 0))),
      callbacks (std::move (callbacksToUse)),
      logo (std::move (logoToDraw))
{
    startButton.primary = true;

    // checkLook draws the toggle's box. The destructor unhooks it again.
    showAtStartupToggle.setLookAndFeel (&checkLook);
    // Return starts the selected tile whatever was clicked last: a focused check
    // box would toggle itself instead.
    showAtStartupToggle.setWantsKeyboardFocus (false);
    showAtStartupToggle.setColour (juce::ToggleButton::textColourId, p::ember50);
    // With no getter, the box starts ticked.
    showAtStartupToggle.setToggleState (callbacks.getShowAtStartup ? callbacks.getShowAtStartup() : true,
                                        juce::dontSendNotification);

    // Each handler checks its callback first, so any callback may be left empty.
    showAtStartupToggle.onClick = [this]
    {
        if (callbacks.setShowAtStartup)
            callbacks.setShowAtStartup (showAtStartupToggle.getToggleState());
    };
    browseAllButton.onClick = [this]
    {
        if (callbacks.onBrowseAll)
            callbacks.onBrowseAll();
    };
    startButton.onClick = [this] { activate(); };

    addAndMakeVisible (browseAllButton);
    addAndMakeVisible (startButton);
    addAndMakeVisible (showAtStartupToggle);
    // Lets the panel hold focus, so arrows and Return reach keyPressed.
    setWantsKeyboardFocus (true);
    setSize (panelWidth, panelHeight);
}

QuickStartPanel::~QuickStartPanel()
{
    // Clears the pointer, so the toggle never refers to checkLook while the members are destroyed.
    showAtStartupToggle.setLookAndFeel (nullptr);
}

juce::Rectangle<int> QuickStartPanel::tileBounds (int index)
{
    // Tiles are 334 x 128 on a 352 x 146 pitch, which leaves 18 px gaps. Index 4 lies in column 1,
    // row 1, at (382, 258).
    return { 30 + (index % 3) * 352, 112 + (index / 3) * 146, 334, 128 };
}

int QuickStartPanel::tileAt (juce::Point<int> point) const
{
    for (int i = 0; i < (int) tiles.size(); ++i)
        if (tileBounds (i).contains (point))
            return i;

    // Gaps and the area outside the tiles return -1, so moving over them keeps the last selection.
    return -1;
}

void QuickStartPanel::activate()
{
    // The pick runs only for a selection inside the tile list, but the panel closes in every case.
    if (juce::isPositiveAndBelow (selected, (int) tiles.size()) && callbacks.onPick)
        callbacks.onPick (tiles[(size_t) selected].presetName);

    if (callbacks.onClose)
        callbacks.onClose();
}

void QuickStartPanel::select (int index)
{
    // Repaints only when the selection actually changes.
    if (index != selected)
    {
        selected = index;
        repaint();
    }
}

void QuickStartPanel::mouseMove (const juce::MouseEvent& event)
{
    if (const auto tile = tileAt (event.getPosition()); tile >= 0)
        select (tile);
}

void QuickStartPanel::mouseDown (const juce::MouseEvent& event)
{
    if (const auto tile = tileAt (event.getPosition()); tile >= 0)
        select (tile);
}

void QuickStartPanel::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (tileAt (event.getPosition()) >= 0)
        activate();
}

bool QuickStartPanel::keyPressed (const juce::KeyPress& key)
{
    // Wrapping below works modulo the tile count n.
    const auto n = (int) tiles.size();

    // An empty panel or a modified key is left to other handlers.
    if (n == 0 || hasModifier (key))
        return false;

    // Left wraps backwards: from 0 with six tiles it goes to 5. Up and Down both add three, so
    // with six tiles 1 goes to 4 and back.
    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::returnKey)
    {
        activate();
        return true;
    }

    // Up and Down both add a row of three: with two rows, either reaches the other.
    if (code == juce::KeyPress::leftKey)
        select ((selected + n - 1) % n);
    else if (code == juce::KeyPress::rightKey)
        select ((selected + 1) % n);
    else if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
        select ((selected + 3) % n);
    else
        return false;

    // Keys the panel did not use were refused above, so only handled keys reach here.
    return true;
}

void QuickStartPanel::resized()
{
    showAtStartupToggle.setBounds (26, 418, 200, 26);
    startButton.setBounds (960, 412, 110, 38);
    // Browse-all sits 12 px left of Start: x 796, width 152, ending at 948.
    browseAllButton.setBounds (startButton.getX() - 164, 412, 152, 38);
}

void QuickStartPanel::paint (juce::Graphics& g)
{
    // A band that fades from a faint brick tint at the top to transparent at y 60.
    g.setGradientFill (juce::ColourGradient (p::brick.withAlpha ((juce::uint8) 0x29), 550.0f, 0.0f,
                                             p::brick.withAlpha ((juce::uint8) 0x00), 550.0f, 60.0f, false));
    g.fillRect (0, 0, panelWidth, 60);

    // Without a logo drawable, the name is drawn as text in the same place.
    if (logo != nullptr)
        logo->drawWithin (g, { 30.0f, 16.0f, 122.0f, 49.0f },
                          juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid, 1.0f);
    else
        drawLabel (g, "VAMOR", kest::makeFont (2, 34.0f, 0.04f), p::ivory, 30.0f, 22.0f, 40.0f);

    drawLabel (g, "QUICK START", kest::makeFont (1, 22.0f, 0.18f), p::ember50, 176.0f, 26.0f, 32.0f);
    drawLabel (g, "Pick a starting point. Every tile is a factory preset you can tweak and save.",
               kest::makeFont (5, 14.0f, 0.0f), p::ember200, 30.0f, 72.0f, 24.0f);

    for (int i = 0; i < (int) tiles.size(); ++i)
        paintTile (g, i);

    const juce::String footer = juce::String ("Click the ") + "VAMOR" + " logo to open this again";
    const auto footerFont = kest::makeFont (5, 12.0f, 0.02f);
    // Subtracting half the text width centres the footer on x = 490.
    drawLabel (g, footer, footerFont, p::ember400, 490.0f - footerFont.getStringWidthFloat (footer) / 2.0f, 419.0f, 24.0f);
}

void QuickStartPanel::paintTile (juce::Graphics& g, int index) const
{
    const auto& tile = tiles[(size_t) index];
    const auto isSelected = index == selected;
    const auto r = tileBounds (index);
    const auto x = (float) r.getX();
    const auto y = (float) r.getY();

    // The selected tile gets a different background fill.
    g.setColour (juce::Colour (isSelected ? 0xe0263049 : 0xd00c1120));
    g.fillRoundedRectangle (r.toFloat(), 6.0f);

    if (isSelected)
        g.setColour (p::brick);
    else
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1f));
    // The 0.5 px offset and the 333 x 127 size keep the border on the pixel grid, inside the 334 x
    // 128 tile.
    g.drawRoundedRectangle ({ x + 0.5f, y + 0.5f, 333.0f, 127.0f }, 6.0f, isSelected ? 1.5f : 1.0f);

    g.setColour (isSelected ? p::brick : juce::Colours::white.withAlpha ((juce::uint8) 0x38));
    // A small accent bar left of the title, in brick when the tile is selected.
    g.fillRoundedRectangle ({ x + 18.0f, y + 20.0f, 4.0f, 26.0f }, 2.0f);

    drawLabel (g, tile.title, kest::makeFont (1, 21.0f, 0.1f), p::ember50, x + 34.0f, y + 18.0f, 30.0f);
    // The description and summary are each limited to one fitted line within 284 px.
    drawFittedLine (g, tile.description, kest::makeFont (5, 14.0f, 0.0f), p::ember50.withAlpha ((juce::uint8) 0xd9),
                    { r.getX() + 34, r.getY() + 52, 284, 22 });
    drawFittedLine (g, tile.summary, kest::makeFont (5, 12.0f, 0.02f), isSelected ? p::linen : p::ember400,
                    { r.getX() + 34, r.getY() + 86, 284, 20 });
}
} // namespace corvane::ui
