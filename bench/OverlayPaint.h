#pragma once

#include "kit/glass/GlassOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Paints a glass overlay as the editor's window does: into an image of the
// 960 x 340 canvas at the UI scale, through the UI scale times the overlay's
// own scale. The overlay is sized to cover the canvas at that scale.
struct OverlayPaint
{
    OverlayPaint (kest::GlassOverlay& overlayToPaint, float uiScale, float overlayScale)
        : overlay (overlayToPaint),
          target (juce::Image::RGB, juce::roundToInt (960.0f * uiScale), juce::roundToInt (340.0f * uiScale), true,
                  juce::SoftwareImageType()),
          transform (juce::AffineTransform::scale (uiScale * overlayScale))
    {
        overlay.setSize (juce::roundToInt (960.0f / overlayScale), juce::roundToInt (340.0f / overlayScale));
    }

    void paint (juce::Rectangle<int> clip)
    {
        juce::Graphics g (target);
        g.addTransform (transform);
        g.reduceClipRegion (clip);
        overlay.paintEntireComponent (g, false);
    }

    // A 40-pixel strip across the card, as a browser row repaint asks for.
    juce::Rectangle<int> rowStrip() const
    {
        const auto card = overlay.getCardBounds();
        return { card.getX(), card.getY() + 200, card.getWidth(), 40 };
    }

    kest::GlassOverlay& overlay;
    juce::Image target;
    juce::AffineTransform transform;
};
