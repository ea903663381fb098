#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace kest::settings
{
// What the user hears about the settings file, each thing once, from the first
// window that asks; the log gets each as it happens.
// - A save that failed: once for a run of failures. A save that works ends the run,
//   and its untold failure with it (nothing is lost any more).
// - A change that was not kept (it would make the file too large): once for the
//   changes refused until a window told it.
// - A damaged file that a save replaced: where its copy is kept.
// Not thread-safe: the store guards it; hasSomethingToTell may be asked from anywhere.
class SettingsNews
{
public:
    void saved();
    void saveFailed (const juce::String& why);
    void refused (const juce::String& why);
    void keptDamagedCopy (const juce::File& copy);

    // Empty (or a file that does not exist) when there is nothing new to tell.
    juce::String takeSaveFailure();
    juce::String takeRefusal();
    juce::File takeDamagedCopy();

    // Cheap enough for every tick of a window's timer.
    bool hasSomethingToTell() const noexcept { return untold.load(); }

private:
    void update();

    bool failing = false;
    juce::String saveFailure, refusal;
    juce::File damagedCopy;
    std::atomic<bool> untold { false };
};
} // namespace kest::settings
