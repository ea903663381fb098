/*
 * Keeps each thing the user should hear about until a window takes it. Every change recomputes
 * untold, so hasSomethingToTell only reads an atomic.
 */
#include "core/settings/SettingsNews.h"
#include "kit/online/Log.h"

namespace kest::settings
{
void SettingsNews::saved()
{
    failing = false;
    saveFailure.clear();
    update();
}

void SettingsNews::saveFailed (const juce::String& why)
{
    // Only the first reason in a run of failures is logged and kept; later ones are dropped until
    // saved ends the run.
    if (failing)
        return;

    failing = true;
    saveFailure = why;
    log ("Settings could not be saved: " + why);
    update();
}

void SettingsNews::refused (const juce::String& why)
{
    refusal = why;
    log ("A settings change was not kept: " + why);
    update();
}

void SettingsNews::keptDamagedCopy (const juce::File& copy)
{
    damagedCopy = copy;
    update();
}

juce::String SettingsNews::takeSaveFailure()
{
    const auto why = std::exchange (saveFailure, {});
    update();
    return why;
}

juce::String SettingsNews::takeRefusal()
{
    const auto why = std::exchange (refusal, {});
    update();
    return why;
}

juce::File SettingsNews::takeDamagedCopy()
{
    const auto copy = std::exchange (damagedCopy, {});
    update();
    return copy;
}

void SettingsNews::update()
{
    // An empty File stands for no damaged copy.
    untold = saveFailure.isNotEmpty() || refusal.isNotEmpty() || damagedCopy != juce::File();
}
} // namespace kest::settings
