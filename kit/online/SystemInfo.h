#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The support text that "Copy system info" puts on the clipboard.
namespace kest
{
// The path with the home folder shown as "~"; any other path as its last component
// only, so that no user name appears.
juce::String displayPath (const juce::String& path);

// The plug-in format of the running module: "VST3", "CLAP" (which reports itself
// as an undefined wrapper), ...
juce::String wrapperName (const juce::AudioProcessor& processor);

// Six lines: product and build, host, operating system, processor and memory,
// audio settings, bus layout. Message thread.
juce::StringArray systemInfo (juce::AudioProcessor& processor, int build);

// "Settings: " and "Log: " with their folders in display form, in that order.
juce::StringArray logAndSettingsLines();
} // namespace kest
