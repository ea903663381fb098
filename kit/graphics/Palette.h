#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kest
{
// The base colour's lightness and alpha with the accent's hue and saturation,
// blended 0.68 toward that tint. Builds the ember ramp.
juce::Colour tintTowardAccent (juce::Colour base);

namespace palette
{
inline const juce::Colour slate950 { 0xff0e1424 };
inline const juce::Colour slate900 { 0xff172036 };
inline const juce::Colour slate800 { 0xff222d48 };
inline const juce::Colour slate700 { 0xff323e5c };
inline const juce::Colour slate600 { 0xff4a5672 };
inline const juce::Colour slate500 { 0xff68728a };
inline const juce::Colour slate400 { 0xff8c95a8 };
inline const juce::Colour slate300 { 0xffb3b9c6 };
inline const juce::Colour slate200 { 0xffd5d8df };
inline const juce::Colour slate100 { 0xffebecef };
inline const juce::Colour slate50 { 0xfff4f1ea };

// tintTowardAccent of the slate step with the same number, written out so that
// no static-initialisation order matters; a test checks they agree.
inline const juce::Colour ember950 { 0xff220e0f };
inline const juce::Colour ember900 { 0xff361716 };
inline const juce::Colour ember800 { 0xff4a201f };
inline const juce::Colour ember700 { 0xff652b28 };
inline const juce::Colour ember600 { 0xff883a33 };
inline const juce::Colour ember500 { 0xffb34c3e };
inline const juce::Colour ember400 { 0xffca7569 };
inline const juce::Colour ember300 { 0xffdca49c };
inline const juce::Colour ember200 { 0xffebccc8 };
inline const juce::Colour ember100 { 0xfff5e6e4 };
inline const juce::Colour ember50 { 0xfff8eae5 };

// Source of the ember ramp's hue and saturation; never drawn directly.
inline const juce::Colour accent { 0xffd23a1a };
inline const juce::Colour gold { 0xffe4a43c };
inline const juce::Colour paleGold { 0xfff5deae };
inline const juce::Colour sheen { 0xfffbe9e0 };
inline const juce::Colour tooltipFill { 0xfff3ead3 };
inline const juce::Colour tooltipText { 0xff1d1a10 };
inline const juce::Colour brick { 0xffb5452a };
inline const juce::Colour linen { 0xfff5dfce };
inline const juce::Colour ivory { 0xfffff6ea };
inline const juce::Colour chipSlamFill { 0xff9a3520 };
inline const juce::Colour chipSlamText { 0xfff5dfce };
inline const juce::Colour chipExpandFill { 0xff3b3532 };
inline const juce::Colour chipExpandText { 0xffe6d6c8 };
inline const juce::Colour chipGateFill { 0xffe8862a };
inline const juce::Colour chipGateText { 0xff1e140c };
} // namespace palette
} // namespace kest
