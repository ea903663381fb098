#pragma once

#include <juce_core/juce_core.h>

// Where an exported preset file lands. The file chooser checks the name the user
// typed; the file written may be another one, so the rule lives here, once, for
// the Platform's export and for the editor's replace question.
namespace corvane
{
// The chosen file when it ends in ".vamor" (in any case), else the same name with
// its extension replaced by (or given) ".vamor": "Kick" and "Kick.xml" give "Kick.vamor".
juce::File presetExportTarget (const juce::File& chosen);

// True when exporting to `chosen` would replace a file the chooser did not ask
// about: the target is another file than the chosen one, and it exists.
bool exportReplacesUnaskedFile (const juce::File& chosen);
} // namespace corvane
