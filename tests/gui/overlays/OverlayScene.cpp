#include "OverlayScene.h"

#include "kit/graphics/Palette.h"
#include "resources/PanelImages.h"

namespace vamor::test
{
CanvasStandIn::CanvasStandIn()
    : background (filmStripImage ("bg", true, "jpg")),
      wordmark (loadSvgResource ("wordmark-cream.svg"))
{
    setOpaque (true);
    setSize (960, 340);
}

void CanvasStandIn::paint (juce::Graphics& g)
{
    g.fillAll (kest::palette::slate900);
    g.setColour (kest::palette::slate950);
    g.fillRect (0, 0, 960, 40);

    if (wordmark != nullptr)
        wordmark->drawWithin (g, { 16.0f, 8.0f, 100.0f, 24.0f }, juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid, 1.0f);

    if (background.isValid())
        g.drawImage (background, { 0.0f, 40.0f, 960.0f, 300.0f });
}

std::unique_ptr<kest::GlassOverlay> openOverlay (juce::Component& canvas, std::unique_ptr<juce::Component> content,
                                                 juce::Point<int> cardSize, std::function<void()> onClose)
{
    auto overlay = std::make_unique<kest::GlassOverlay> (canvas, std::move (content), cardSize, std::move (onClose));
    // For a 1560 x 560 card, e = min(0.6, 0.586, 0.823) = 0.586, which keeps the scaled card
    // within 936 x 328 of the canvas.
    const auto e = juce::jmin (936.0f / (float) cardSize.x, 328.0f / (float) cardSize.y, 0.8228571f);
    canvas.addAndMakeVisible (*overlay);
    // Dividing by e and then scaling by e makes the overlay cover the canvas exactly: 960 / 0.586
    // is about 1639 overlay units.
    overlay->setBounds (0, 0, juce::roundToInt (960.0f / e), juce::roundToInt (340.0f / e));
    overlay->setTransform (juce::AffineTransform::scale (e));
    // The overlay takes focus only if it is already showing.
    overlay->toFront (overlay->isShowing());
    return overlay;
}
} // namespace vamor::test
