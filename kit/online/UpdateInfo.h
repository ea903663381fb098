#pragma once

#include <juce_core/juce_core.h>

namespace kest::online
{
// What an accepted update document advertises.
struct UpdateInfo
{
    juce::String latest;     // e.g. 1.2.0
    juce::String released;   // release text, shown in parentheses
    juce::String download;   // the Linux download address
    juce::StringArray notes; // one entry per line
    bool critical = false;   // announced once per version without a manual check
};
} // namespace kest::online
