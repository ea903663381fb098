#include "core/presets/PresetExport.h"

namespace corvane
{
juce::File presetExportTarget (const juce::File& chosen)
{
    return chosen.hasFileExtension (".vamor") ? chosen : chosen.withFileExtension (".vamor");
}

bool exportReplacesUnaskedFile (const juce::File& chosen)
{
    // A folder of that name is not replaced: the write fails and says so.
    const auto target = presetExportTarget (chosen);
    return target != chosen && target.existsAsFile();
}
} // namespace corvane
