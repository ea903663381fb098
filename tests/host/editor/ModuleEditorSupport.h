#pragma once

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <string>

// What the editor tests of both modules share: the UI size inside a plug-in
// state and where the top bar's keys lie.
namespace vamor::test::moduleeditor
{
// The state with "uiSize" set to this scale (the scale the editor opens at).
juce::MemoryBlock withUiSize (const void* state, size_t size, double uiSize);
// The stored "uiSize" of a state; NaN when it has none.
double uiSizeOf (const void* state, size_t size);

// The centres of the top bar's previous and next keys on the editor's 960 x 340 canvas.
inline const juce::Point<float> previousKeyCentre { 125.0f, 19.5f };
inline const juce::Point<float> nextKeyCentre { 435.0f, 19.5f };
// The centre of its menu key.
inline const juce::Point<float> menuKeyCentre { 933.5f, 19.5f };

// How long a click on a key may take to reach the module's audio or its file:
// the X server, the window's message thread, the audio thread and the settings
// writer each wait for their turn, which on a busy machine has taken over 20 s.
inline constexpr int clickLandsMs = 120000;

// A point of the canvas that is black until the module has drawn its panel.
inline const juce::Point<int> panelPoint { 480, 170 };
// Whether a capture of the window, canvas at its top left, shows the panel drawn.
inline bool showsThePanel (const juce::Image& shot)
{
    return shot.getBounds().contains (panelPoint) && shot.getPixelAt (panelPoint.x, panelPoint.y) != juce::Colours::black;
}
// The same from a capture of that one pixel (the whole window is slow to read
// back on a busy machine): capture it with panelPixel().
inline juce::Rectangle<int> panelPixel() { return { panelPoint.x, panelPoint.y, 1, 1 }; }
inline bool showsThePanelPixel (const juce::Image& pixel)
{
    return pixel.isValid() && pixel.getPixelAt (0, 0) != juce::Colours::black;
}

// Names the instances of a test by their scale: "75", "100", "200".
std::string percentName (const ::testing::TestParamInfo<float>& info);
} // namespace vamor::test::moduleeditor
