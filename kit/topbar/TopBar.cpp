/*
 * Lays out and paints the product window's top strip and turns clicks on its keys, name pill and
 * badge into the owner's callbacks. The constructor wires each ToolKey to its tooltip, glyph and
 * callback. The setters store texts and states and repaint only the name pill where they can.
 * Painting draws a cached background image, which prepareBackground rebuilds only when the width
 * or device scale changes. It then draws the logos, pill, bank, preset name and badge at fixed
 * coordinates for a 40-pixel bar. Hover and clicks on the pill are found by hit-testing nameArea
 * and badgeArea.
 */
#include "kit/topbar/TopBar.h"
#include "kit/graphics/DrawingHelpers.h"
#include "kit/graphics/Fonts.h"
#include "kit/graphics/Palette.h"

#include <cmath>
#include <limits>

namespace kest
{
namespace
{
// juce::String built from a plain char pointer expects ASCII, but the symbols and separators used
// here are multibyte UTF-8.
juce::String text (const char* utf8) { return juce::String::fromUTF8 (utf8); }

// A help line: the label, a middle dot, the explanation.
juce::String tip (const char* label, const char* explanation)
{
    return text (label) + text (" \xc2\xb7 ") + text (explanation);
}

// Shared by both arrow keys and the name pill's tooltip.
const char* const presetsHelp = "Click the name for the list; the arrows step through.";

// Equal within the smallest normal float or float epsilon of the larger value,
// so a scale that only picked up rounding noise keeps the cached background.
bool sameScale (float a, float b)
{
    // For 1.0 against 1.0 plus one float step, the difference is epsilon, which is within the
    // bound, so the image is kept. For 1.0 against 1.001 the scale is new. The absolute floor lets
    // two values near zero match where the relative bound shrinks to nothing.
    const auto diff = std::abs (a - b);
    return diff <= std::numeric_limits<float>::min()
        || diff <= std::max (std::abs (a), std::abs (b)) * std::numeric_limits<float>::epsilon();
}

// Drawn when the owner gives no monogram: an upright bar and a chevron, in a 256 x 256 box.
juce::Path fallbackMonogram()
{
    juce::Path p;
    p.startNewSubPath (40.0f, 28.0f);
    p.lineTo (96.0f, 28.0f);
    p.lineTo (96.0f, 228.0f);
    p.lineTo (40.0f, 228.0f);
    p.closeSubPath();
    p.startNewSubPath (148.0f, 28.0f);
    p.lineTo (216.0f, 28.0f);
    p.lineTo (156.0f, 128.0f);
    p.lineTo (216.0f, 228.0f);
    p.lineTo (148.0f, 228.0f);
    p.lineTo (104.0f, 128.0f);
    p.closeSubPath();
    return p;
}

// The pill's float bounds (141.9..417.9 across, 6.5..32.5 down), rounded out to whole pixels, so
// one repaint covers the name, bank, badge and hover outline.
const juce::Rectangle<int> nameRepaintArea { 141, 6, 277, 27 };
} // namespace

TopBar::TopBar (juce::String titleText)
    : title (std::move (titleText))
{
    // Holds a reference to a member key; the table lives only during the constructor, and the loop
    // copies everything it needs into the keys.
    struct KeySetup
    {
        parts::ToolKey& key;
        juce::String tooltip;
        const char* glyph;
        float glyphSize;
        std::function<void()> click;
    };

    // Each click lambda checks its callback at click time, so the owner may assign or replace
    // onPrev and the rest after construction.
    const KeySetup keys[] = {
        { prevKey, tip ("PRESETS", presetsHelp), "\xe2\x80\xb9", 17.0f, [this] { if (onPrev) onPrev(); } },
        { nextKey, tip ("PRESETS", presetsHelp), "\xe2\x80\xba", 17.0f, [this] { if (onNext) onNext(); } },
        { defaultKey, tip ("LOAD DEFAULT", "Back to the default preset."), "\xe2\x9f\xb2", 14.0f, [this] { if (onDefault) onDefault(); } },
        { saveKey, tip ("SAVE", "Save over your user preset, or as a new one."), nullptr, 15.0f, [this] { if (onSave) onSave(); } },
        { saveAsKey, tip ("SAVE AS", "Save the current settings as a new user preset."), nullptr, 15.0f, [this] { if (onSaveAs) onSaveAs(); } },
        { undoKey, tip ("UNDO", "Undo the last change (Ctrl/Cmd+Z)."), "\xe2\x86\xb6", 15.0f, [this] { if (onUndo) onUndo(); } },
        { redoKey, tip ("REDO", "Redo the last undone change (Ctrl/Cmd+Y)."), "\xe2\x86\xb7", 15.0f, [this] { if (onRedo) onRedo(); } },
        { slotAKey, tip ("A", "Settings slot A. Click to switch."), nullptr, 15.0f, [this] { if (onSlot) onSlot (0); } },
        { slotBKey, tip ("B", "Settings slot B. Click to switch."), nullptr, 15.0f, [this] { if (onSlot) onSlot (1); } },
        { copyKey, tip ("COPY", "Copy the current settings to the other slot."), nullptr, 15.0f, [this] { if (onCopy) onCopy(); } },
        { menuKey, tip ("MENU", "Window size, presets, MIDI learn, tooltips, help and updates."), "\xe2\x98\xb0", 15.0f, [this] { if (onMenu) onMenu(); } },
    };

    for (const auto& k : keys)
    {
        k.key.setTooltip (k.tooltip);
        addAndMakeVisible (k.key);
        // The key keeps the pointer to a literal from the table; keys given nullptr draw their
        // button text instead.
        k.key.glyph = k.glyph;
        k.key.glyphSize = k.glyphSize;
        k.key.onClick = k.click;
    }

    // Starts on slot A with the default copy label; setSize from an empty size calls resized,
    // which places the keys.
    setSlot (0, text ("A \xe2\x86\x92 B"));
    setSize (1000, 40);
}

void TopBar::setSlot (int newSlot, juce::String label)
{
    slot = newSlot;
    slotAKey.setToggleState (slot == 0, juce::dontSendNotification);
    slotBKey.setToggleState (slot == 1, juce::dontSendNotification);
    copyLabel = std::move (label);

    // While COPIED is showing, only copyLabel is stored; showCopied's timer puts the label on the
    // key afterwards.
    if (copyKey.getButtonText() != "COPIED")
        copyKey.setButtonText (copyLabel);
}

void TopBar::setPresetName (juce::String name, juce::String newBank)
{
    // Unchanged values skip the repaint, so the owner may call this on every update.
    if (name == presetName && newBank == bank)
        return;

    presetName = std::move (name);
    bank = std::move (newBank);
    repaint (nameRepaintArea);
}

void TopBar::setBadge (juce::String newBadge)
{
    if (newBadge == badge)
        return;

    badge = std::move (newBadge);
    repaint (nameRepaintArea);
}

void TopBar::setUndoRedo (bool canUndo, bool canRedo)
{
    undoKey.setEnabled (canUndo);
    redoKey.setEnabled (canRedo);
}

void TopBar::setLogos (std::unique_ptr<juce::Drawable> newMonogram, std::unique_ptr<juce::Drawable> newWordmark)
{
    monogram = std::move (newMonogram);
    wordmark = std::move (newWordmark);
    // A full repaint, because the logos lie outside nameRepaintArea.
    repaint();
}

void TopBar::showCopied()
{
    copyKey.setButtonText ("COPIED");
    // Each call bumps copiedShown and captures the new value, so an earlier timer that fires after
    // a later call finds a different number and leaves the text alone. For two calls 500 ms apart,
    // the first timer fires at 900 ms and finds 2, not 1, so COPIED stays until 1400 ms. The
    // SafePointer turns a timer that fires after the bar is gone into nothing.
    juce::Timer::callAfterDelay (900, [safe = juce::Component::SafePointer<TopBar> (this), shown = ++copiedShown]
    {
        if (safe != nullptr && safe->copiedShown == shown)
            safe->copyKey.setButtonText (safe->copyLabel);
    });
}

juce::Rectangle<float> TopBar::badgeArea() const
{
    if (badge.isEmpty())
        return {};

    // The badge ends at x = 412.9, five pixels inside the pill's right edge at 417.9, and is its
    // text width plus 8 px on each side. A 40 px text gives a 56 px box starting at 356.9.
    const auto w = makeFont (2, 10.0f, 0.12f).getStringWidthFloat (badge) + 16.0f;
    return { 412.9f - w, 11.5f, w, 16.0f };
}

bool TopBar::inNameArea (juce::Point<float> p)
{
    return nameArea().contains (p);
}

juce::String TopBar::getTooltip()
{
    const auto p = getMouseXYRelative().toFloat();

    // Only an update badge has a tip of its own; a badge with any other text falls through to the
    // pill's presets help, since it lies inside the pill.
    if (badgeArea().contains (p) && badge.startsWith ("UPDATE"))
        return tip ("UPDATE", "A newer version is available: what is new, and the download link.");

    if (inNameArea (p))
        return tip ("PRESETS", presetsHelp);

    return {};
}

void TopBar::updateHover (juce::Point<float> p)
{
    const auto hover = inNameArea (p);
    setMouseCursor (hover ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);

    if (hover != nameHover)
    {
        nameHover = hover;
        repaint (nameRepaintArea);
    }
}

void TopBar::mouseMove (const juce::MouseEvent& e)
{
    updateHover (e.position);
}

void TopBar::mouseExit (const juce::MouseEvent&)
{
    // A point above and left of the bar is never in the pill, so leaving the bar clears the hover
    // outline and the pointing cursor.
    updateHover ({ -1.0f, -1.0f });
}

void TopBar::mouseUp (const juce::MouseEvent& e)
{
    // A right click or a drag opens nothing.
    if (e.mods.isRightButtonDown() || e.mouseWasDraggedSinceMouseDown())
        return;

    // The badge lies inside the pill; a click on it is the badge's alone.
    if (badgeArea().contains (e.position))
    {
        if (onBadge)
            onBadge();
    }
    else if (inNameArea (e.position))
    {
        if (onPresets)
            onPresets();
    }
}

void TopBar::prepareBackground (float deviceScale)
{
    // Rebuilds when there is no image yet, when the scale moved by more than rounding noise, or
    // when the width changed. The width test compares the image's pixel width with the bar's width
    // at this scale: a 1000 px bar at scale 1.5 needs a 1500 px image.
    if (! background.isValid() || ! sameScale (deviceScale, backgroundScale)
        || background.getWidth() != juce::roundToInt ((float) getWidth() * deviceScale))
        rebuildBackground (deviceScale);
}

void TopBar::rebuildBackground (float scale)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    backgroundScale = scale;
    // At least one pixel each way, so a zero-sized bar never asks for an empty image.
    background = juce::Image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt (w * scale)),
                              juce::jmax (1, juce::roundToInt (h * scale)), true, juce::SoftwareImageType());

    {
        juce::Graphics g (background);
        // Drawing is in logical units, and the transform maps them onto the image's physical
        // pixels.
        g.addTransform (juce::AffineTransform::scale (scale));
        g.setGradientFill (juce::ColourGradient (palette::ember900, 0.0f, 0.0f, palette::ember950, 0.0f, 39.0f, false));
        g.fillRect (0.0f, 0.0f, w, h);
        // A dark line along the bottom edge.
        g.setColour (palette::ember950.darker (0.6f));
        // Everything below y = 39 is the bottom line; at the default 40 px height it is one
        // logical pixel tall.
        g.fillRect (0.0f, 39.0f, w, h - 39.0f);
    }

    // The sheen is given the height of the gradient part, above the bottom line, in physical
    // pixels: 78 at scale 2.
    applySheen (background, juce::roundToInt (scale * 39.0f));
}

void TopBar::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // The context's physical pixel scale, so the cached image matches the display density and is
    // redrawn only when that density changes.
    prepareBackground (g.getInternalContext().getPhysicalPixelScaleFactor());

    // Stretched back to the bar's logical size, giving one image pixel per physical pixel when the
    // scale matches.
    g.drawImage (background, { 0.0f, 0.0f, w, h }, juce::RectanglePlacement::stretchToFit);

    if (monogram != nullptr)
    {
        monogram->drawWithin (g, { 12.0f, 7.5f, 24.0f, 24.0f }, juce::RectanglePlacement::centred, 1.0f);
    }
    else
    {
        g.setColour (palette::ember50);
        // 256 × 0.078125 = 20, so the fallback mark is 20 px square, centred in the same 24 px box
        // a given monogram uses (12 + 2 = 14, 7.5 + 2 = 9.5).
        g.fillPath (fallbackMonogram(), juce::AffineTransform::scale (0.078125f).translated (14.0f, 9.5f));
    }

    // The wordmark runs from x = 44 to 6 px before the previous-preset key; with that key at 114
    // it gets 64 px.
    const auto wordmarkWidth = (float) prevKey.getX() - 6.0f - 44.0f;

    if (wordmark != nullptr)
    {
        wordmark->drawWithin (g, { 44.0f, 11.0f, juce::jmax (0.0f, wordmarkWidth), 17.0f },
                              juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid, 1.0f);
    }
    else
    {
        g.setFont (makeFont (2, 16.0f, 0.08f));
        g.setColour (palette::ember50);
        // drawFittedText may squeeze the title horizontally to 70 % of its width to keep it on one
        // line.
        g.drawFittedText (title, { 44, 8, juce::roundToInt (wordmarkWidth), 23 }, juce::Justification::centredLeft, 1, 0.7f);
    }

    const auto pillArea = nameArea();
    juce::Path pill;
    pill.addRoundedRectangle (pillArea, 3.0f);
    g.setColour (palette::ember950.darker (0.5f));
    g.fillPath (pill);
    glowBox (g, pill, juce::Colours::black, 0.0f, 1.0f, 3.0f);
    g.setColour (nameHover ? palette::ember700 : palette::ember800);
    // Inset half a pixel from the pill so the 1 px stroke stays inside it; nameHover brightens the
    // outline.
    g.drawRoundedRectangle (142.4f, 7.0f, 275.0f, 25.0f, 3.0f, 1.0f);

    const auto badgeBox = badgeArea();
    const auto hasBadge = badgeBox.getWidth() > 0.0f && badgeBox.getHeight() > 0.0f;
    // The bank and the name end 8 px left of the badge, or at 407.9, ten pixels inside the pill,
    // when there is no badge.
    const auto right = hasBadge ? badgeBox.getX() - 8.0f : 407.9f;

    const auto bankFont = makeFont (1, 10.0f, 0.12f);
    // The bank takes its text width plus 8 px of gap and is right-aligned against `right`; an
    // empty bank takes no room.
    const auto bankWidth = bank.isEmpty() ? 0.0f : bankFont.getStringWidthFloat (bank) + 8.0f;
    g.setFont (bankFont);
    g.setColour (palette::ember500);
    g.drawText (bank, juce::Rectangle<float> (right - bankWidth, 6.5f, bankWidth, 26.0f), juce::Justification::centredRight, false);

    g.setFont (makeFont (1, 12.5f, 0.06f));
    g.setColour (palette::ember50);
    // The name starts 13 px inside the pill and ends 4 px before the bank's box; the last argument
    // lets drawText shorten a name that is too long with an ellipsis.
    g.drawText (presetName, juce::Rectangle<float> (154.9f, 6.5f, (right - bankWidth) - 141.9f - 17.0f, 26.0f),
                juce::Justification::centredLeft, true);

    if (hasBadge)
    {
        g.setColour (palette::gold.withAlpha ((juce::uint8) 0x29));
        g.fillRoundedRectangle (badgeBox, 4.0f);
        g.setColour (palette::gold.withAlpha ((juce::uint8) 0x99));
        g.drawRoundedRectangle (badgeBox.getX() + 0.5f, badgeBox.getY() + 0.5f, juce::jmax (0.0f, badgeBox.getWidth() - 1.0f),
                                juce::jmax (0.0f, badgeBox.getHeight() - 1.0f), 4.0f, 1.0f);

        const auto badgeFont = makeFont (2, 10.0f, 0.12f);
        const auto textWidth = badgeFont.getStringWidthFloat (badge);
        g.setFont (badgeFont);
        g.setColour (palette::paleGold);
        // The text is centred by hand: its box starts half the text width left of the badge centre
        // and is 4 px wider than the text.
        g.drawText (badge, juce::Rectangle<float> (badgeBox.getCentreX() - textWidth * 0.5f, badgeBox.getY(), textWidth + 4.0f,
                                                   badgeBox.getHeight()),
                    juce::Justification::centredLeft, false);
    }
}

void TopBar::resized()
{
    // The last four keys keep their distance from the right edge at any width.
    const auto fromRight = [this] (float offset)
    {
        // Offsets are given for a 900 px reference width, so at 1000 px each of these keys moves
        // 100 px right while the left-side keys keep fixed positions.
        return juce::roundToInt ((float) (getWidth() - 900) + offset);
    };

    // The name pill (141.9..417.9) sits between this key (114..136) and nextKey (424..446).
    prevKey.setBounds (114, 8, 22, 23);
    nextKey.setBounds (424, 8, 22, 23);
    defaultKey.setBounds (452, 8, 24, 23);
    saveKey.setBounds (482, 8, 40, 23);
    saveAsKey.setBounds (528, 8, 54, 23);
    undoKey.setBounds (588, 8, 28, 24);
    redoKey.setBounds (622, 8, 28, 24);
    slotAKey.setBounds (fromRight (739.4f), 8, 24, 23);
    slotBKey.setBounds (fromRight (769.3f), 8, 24, 23);
    copyKey.setBounds (fromRight (799.2f), 8, 52, 23);
    menuKey.setBounds (fromRight (859.2f), 7, 29, 25);
}
} // namespace kest
