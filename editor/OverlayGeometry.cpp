/*
 * Sizes a glass overlay by capping the card's scale to fit the canvas, then sizing the overlay to
 * cover the canvas at that scale.
 */
#include "editor/OverlayGeometry.h"
#include "editor/UiScale.h"

#include <cmath>

namespace corvane::ui
{
float overlayScale (juce::Point<int> cardSize)
{
    // For a 1000 x 400 card, this gives min(0.936, 0.82, 0.8228571) = 0.82.
    return juce::jmin (936.0f / (float) cardSize.x, 328.0f / (float) cardSize.y, 0.8228571f);
}

juce::Point<int> overlaySizeAt (float scale)
{
    // Each canvas edge is divided by the scale, so the overlay, drawn scaled down, spans the
    // canvas exactly.
    return { (int) std::nearbyint ((float) canvasWidth / scale), (int) std::nearbyint ((float) canvasHeight / scale) };
}
} // namespace corvane::ui
