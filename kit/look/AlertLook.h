#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// How the kit's looks draw message boxes: the menus' warm panel, the title in
// upper-case condensed lettering, the message in Barlow (a list of lines set
// flush left as one centred block), glass keys with the affirmative one (or a
// lone one) in the accent colour.
namespace kest
{
// A message box's own message text, kept in its properties under this name.
inline const juce::Identifier alertMessageProperty { "kestAlertMessage" };

juce::Font alertTitleFont();
juce::Font alertMessageFont();
int alertKeyHeight();

void drawAlertPanel (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                     juce::TextLayout& textLayout);

// Whether the button is one of a message box's keys (drawn by drawAlertKey).
bool isAlertKey (const juce::Button& button);
void drawAlertKey (juce::Graphics& g, juce::Button& button, bool highlighted, bool down);
} // namespace kest
