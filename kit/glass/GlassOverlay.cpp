/*
 * Shows one component on a rounded card over a dimmed parent. The card's background is a blurred
 * quarter-size snapshot of the parent, taken once in the constructor. resized centres the card and
 * places the content and the close button on it. paint draws the dimming and the cached shadow,
 * then fills the card's path with the stretched backdrop, a dark tint and a top-down sheen, and
 * draws an outline. Closing always goes through onClose.
 */
#include "kit/glass/GlassOverlay.h"
#include "kit/glass/GlassBackdrop.h"
#include "kit/graphics/Palette.h"

namespace kest
{
namespace
{
constexpr float cardCorner = 16.0f;

juce::Path cardPath (juce::Rectangle<int> card)
{
    juce::Path path;
    path.addRoundedRectangle (card.toFloat(), cardCorner);
    return path;
}

bool everyPixelOpaque (const juce::Image& image)
{
    // A null backdrop counts as not opaque, so paint then dims the card's interior as well; the
    // tint drawn over the card is not fully opaque on its own.
    if (! image.isValid())
        return false;

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
            if (data.getPixelColour (x, y).getAlpha() != 0xff)
                return false;

    return true;
}
} // namespace

GlassOverlay::CloseButton::CloseButton()
    : juce::Button ("close")
{
    setTooltip ("Close");
    // Return and Escape stay the card's: a focused button clicks itself on
    // Return, and a press here would take the keyboard from the card's content.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void GlassOverlay::CloseButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const juce::Rectangle<float> area (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f));

    g.setColour (palette::sheen.withAlpha (highlighted ? 0.16f : 0.10f));
    g.fillEllipse (area);
    g.setColour (palette::sheen.withAlpha ((juce::uint8) 0x33));
    g.drawEllipse (area, 1.0f);

    const auto dy = down ? 0.5f : 0.0f;
    // The cross is inset 10 pixels on every side. For the 28 x 28 button that resized gives it, a
    // = 8, so the strokes run from (10, 10) to (18, 18) and from (18, 10) to (10, 18).
    const auto a = juce::jmax (w - 20.0f, 0.0f);
    const auto b = juce::jmax (h - 20.0f, 0.0f);
    g.setColour (palette::ember50);
    g.drawLine (10.0f, 10.0f + dy, 10.0f + a, 10.0f + dy + b, 1.6f);
    g.drawLine (10.0f + a, 10.0f + dy, 10.0f, 10.0f + dy + b, 1.6f);
}

GlassOverlay::GlassOverlay (juce::Component& parent, std::unique_ptr<juce::Component> contentToShow,
                            juce::Point<int> cardSizeToUse, std::function<void()> onCloseToCall)
    : backdrop (makeGlassBackdrop (parent.createComponentSnapshot (parent.getLocalBounds(), true, 1.0f))),
      content (std::move (contentToShow)),
      cardSize (cardSizeToUse),
      cardShadow (juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x73), 30, { 0, 8 })),
      onClose (std::move (onCloseToCall))
{
    opaqueBackdrop = everyPixelOpaque (backdrop);

    if (content != nullptr)
        addAndMakeVisible (*content);

    addAndMakeVisible (closeButton);
    closeButton.onClick = [this] { requestClose(); };
    setWantsKeyboardFocus (true);
}

GlassOverlay::~GlassOverlay() = default;

void GlassOverlay::requestClose()
{
    if (onClose)
        onClose();
}

void GlassOverlay::resized()
{
    // The card is centred on the overlay: a 400 x 300 card in an 800 x 600 overlay sits at (200,
    // 150).
    card = { getWidth() / 2 - cardSize.x / 2, getHeight() / 2 - cardSize.y / 2, cardSize.x, cardSize.y };

    if (content != nullptr)
        content->setBounds (card);

    // The button's right edge lands 14 pixels inside the card, matching its 14-pixel top inset.
    closeButton.setBounds (card.getRight() - 42, card.getY() + 14, 28, 28);
}

void GlassOverlay::excludeCardInterior (juce::Graphics& g) const
{
    // Far enough inside the rounded edge that no pixel the clip cuts is one the
    // card's fill only partly covers, down to the smallest overlay scale (0.44).
    constexpr int margin = 4;
    // For example, a card at (100, 50, 400, 300) gives inside (104, 54, 392, 292). The exclusions
    // are then (116, 54, 368, 292) and (104, 66, 392, 268): a cross that leaves out the corner
    // squares where the rounding cuts in.
    const auto inside = card.getIntersection (getLocalBounds()).reduced (margin);
    const auto corner = (int) cardCorner;

    g.excludeClipRegion (inside.getIntersection (card.reduced (corner, 0)));
    g.excludeClipRegion (inside.getIntersection (card.reduced (0, corner)));
}

void GlassOverlay::paint (juce::Graphics& g)
{
    const auto path = cardPath (card);

    {
        // An opaque backdrop replaces every pixel inside the card, so the dimming
        // and the shadow need drawing only around it: the same pixels, far less work.
        juce::Graphics::ScopedSaveState state (g);

        if (opaqueBackdrop)
            excludeCardInterior (g);

        g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
        cardShadow.drawForPath (g, path);
    }

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    if (backdrop.isValid())
    {
        // The snapshot is taken at scale 1 and quartered, so an 800 x 600 parent gives a 200 x 150
        // backdrop. On an 800 x 600 overlay this transform draws it at four times that size.
        const auto stretch = juce::AffineTransform::scale ((float) getWidth() / (float) backdrop.getWidth(),
                                                           (float) getHeight() / (float) backdrop.getHeight());
        g.setFillType (juce::FillType (backdrop, stretch));
        g.fillPath (path);
    }

    g.setColour (palette::ember900.withAlpha ((juce::uint8) 0xdb));
    g.fillPath (path);

    g.setGradientFill (juce::ColourGradient (palette::sheen.withAlpha ((juce::uint8) 0x0f), 0.0f, (float) card.getY(),
                                             palette::sheen.withAlpha ((juce::uint8) 0x00), 0.0f, (float) card.getBottom(),
                                             false));
    g.fillPath (path);

    g.setColour (palette::sheen.withAlpha ((juce::uint8) 0x24));
    g.drawRoundedRectangle ({ (float) card.getX() + 0.5f, (float) card.getY() + 0.5f,
                              (float) juce::jmax (card.getWidth() - 1, 0), (float) juce::jmax (card.getHeight() - 1, 0) },
                            cardCorner, 1.0f);
}

bool GlassOverlay::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Only a bare Escape closes the overlay. With a modifier held, or with no onClose, the key is
    // returned unhandled so it can pass on.
    if (key.getKeyCode() != juce::KeyPress::escapeKey || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown()
        || ! onClose)
        return false;

    onClose();
    return true;
}

void GlassOverlay::mouseDown (const juce::MouseEvent& event)
{
    const auto p = event.getPosition();
    // Presses reach the overlay itself inside the card too, when content is null or does not cover
    // that point, so the point is tested against the card and only presses outside it close.
    const auto outside = p.x < card.getX() || p.y < card.getY() || p.x >= card.getRight() || p.y >= card.getBottom();

    if (outside)
        requestClose();
}
} // namespace kest
