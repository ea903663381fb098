/*
 * Fills a popup menu with one row per choice. Each row sets its choice through setInGesture using
 * the choice's normalised value, and the rows mark the current choice and, optionally, the
 * default.
 */
#include "editor/ChoiceRows.h"
#include "editor/ParameterGesture.h"
#include "kit/menus/MenuRows.h"

namespace corvane::ui
{
void addChoiceRows (juce::PopupMenu& menu, VamorProcessor& processor, juce::AudioParameterChoice& choice, bool markDefault)
{
    auto& parameter = static_cast<juce::RangedAudioParameter&> (choice);
    // The default is stored normalised, so it is converted back to a choice index and rounded to
    // the nearest whole number.
    const auto defaultIndex = juce::roundToInt (parameter.convertFrom0to1 (parameter.getDefaultValue()));
    const auto current = choice.getIndex();

    for (int i = 0; i < choice.choices.size(); ++i)
        menu.addItem (kest::menuItemWithShortcut (choice.choices[i], markDefault && i == defaultIndex ? "default" : "",
                                                  setInGesture (processor, parameter, parameter.convertTo0to1 ((float) i)),
                                                  true, i == current));
}
} // namespace corvane::ui
