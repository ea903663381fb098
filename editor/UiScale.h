#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corvane::ui
{
// The editor's logical canvas: a 40-pixel top bar over the 960 x 300 panel.
inline constexpr int canvasWidth = 960;
inline constexpr int canvasHeight = 340;
inline constexpr float minUiScale = 0.75f;
inline constexpr float maxUiScale = 2.0f;
// The steps of the size menu and of the display check.
inline constexpr float uiScaleSteps[] = { 0.75f, 1.0f, 1.25f, 1.5f, 2.0f };

// A stored scale made usable: 1 when unset (0, negative or not a number), else clamped to 0.75..2.
float clampUiScale (float scale);

// The scale a window opens at on a display with this user area (the part the
// task bar leaves): the scale itself when its canvas fits the room (the area
// less 40 x 120), else the largest smaller step that fits, never below 1.
float fitUiScale (float scale, juce::Rectangle<int> userArea);

// The canvas size at a scale, each edge to the nearest integer (halves to even).
juce::Point<int> canvasSizeAt (float scale);
} // namespace corvane::ui
