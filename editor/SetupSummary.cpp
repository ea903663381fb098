/*
 * Assembles the system-info text: the kit's system lines, a Setup line built from five parameters'
 * display texts, then the log and settings lines, all joined by newlines.
 */
#include "editor/SetupSummary.h"

#include "editor/ControlHelpTexts.h"
#include "core/VamorProcessor.h"
#include "kit/online/SystemInfo.h"

namespace corvane::ui
{
juce::String setupSummary (VamorProcessor& processor)
{
    auto lines = kest::systemInfo (processor, buildNumber());

    // Each value is the shown text of the parameter with that id.
    const auto text = [&processor] (const char* id) { return parameterText (processor, id); };
    lines.add ("Setup: mode " + text ("mode") + ", stereo " + text ("stmode") + ", link " + text ("link")
               + ", ext S/C " + text ("extsc") + ", SC HPF " + text ("schpf"));

    lines.addArray (kest::logAndSettingsLines());
    return lines.joinIntoString ("\n");
}
} // namespace corvane::ui
