#pragma once

#include "kit/graphics/Fonts.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>

// The metadata plate's card geometry, fonts and marks, shared by its behaviour
// and its painting. Rectangles are in the plate's coordinates, from the card's.
namespace kest::plateLayout
{
constexpr int cardWidth = 480;
constexpr int cardHeight = 296;
constexpr float cardCorner = 10.0f;

// The card's shadow: glowPath (card, black at alpha 0.73, 0, 18, 40).
inline juce::DropShadow cardDropShadow() { return { juce::Colours::black.withAlpha (0.73f), 40, { 0, 18 } }; }

inline juce::Font tagFont() { return makeFont (1, 11.0f, 0.12f); }
inline juce::Font keyFont() { return makeFont (2, 10.0f, 0.2f); }

inline int ceilWidth (const juce::Font& font, const juce::String& text)
{
    return (int) std::ceil (font.getStringWidthFloat (text));
}

inline const juce::String addTagText { "+ ADD TAG" };

inline juce::Rectangle<int> onCard (juce::Rectangle<int> card, int x, int y, int w, int h)
{
    return { card.getX() + x, card.getY() + y, w, h };
}

inline juce::Rectangle<int> nameField (juce::Rectangle<int> card) { return onCard (card, 34, 81, 250, 30); }
inline juce::Rectangle<int> categoryField (juce::Rectangle<int> card) { return onCard (card, 298, 81, 148, 30); }
inline juce::Rectangle<int> tagsField (juce::Rectangle<int> card) { return onCard (card, 34, 139, 412, 30); }
inline juce::Rectangle<int> descriptionField (juce::Rectangle<int> card) { return onCard (card, 34, 197, 412, 30); }

inline juce::Rectangle<int> saveKey (juce::Rectangle<int> card)
{
    const auto w = ceilWidth (keyFont(), "SAVE") + 28;
    return onCard (card, 446 - w, 248, w, 26);
}

inline juce::Rectangle<int> cancelKey (juce::Rectangle<int> card)
{
    const auto w = ceilWidth (keyFont(), "CANCEL") + 28;
    return { saveKey (card).getX() - 8 - w, card.getY() + 248, w, 26 };
}
// Left of the keys: the line that says why the values were not saved.
inline juce::Rectangle<int> problemArea (juce::Rectangle<int> card)
{
    const auto left = card.getX() + 34;
    return { left, card.getY() + 244, cancelKey (card).getX() - 12 - left, 34 };
}

inline juce::Font problemFont() { return makeFont (4, 12.0f, 0.0f); }
} // namespace kest::plateLayout
