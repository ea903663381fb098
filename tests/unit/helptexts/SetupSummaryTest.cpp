/*
 * Checks that setupSummary gives the system information lines, then one Setup line naming five
 * parameters' current texts, then the log and settings lines, with no trailing newline.
 */
#include "core/VamorProcessor.h"
#include "editor/ControlHelpTexts.h"
#include "editor/SetupSummary.h"
#include "kit/online/SystemInfo.h"

#include <gtest/gtest.h>

namespace
{
TEST (SetupSummary, SystemInformationThenTheSetupLineThenWhereSettingsAndLogLive)
{
    VamorProcessor processor;
    const auto set = [&processor] (const char* id, float plain)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    };
    // Plain values chosen so each appears in the Setup line: mode 1 as EXPAND, stereo mode 2 as
    // Side, link 3 as 25 % and SC HPF 4 as 200 Hz.
    set ("mode", 1.0f);
    set ("stmode", 2.0f);
    set ("link", 3.0f);
    set ("extsc", 1.0f);
    set ("schpf", 4.0f);

    const auto summary = corvane::ui::setupSummary (processor);
    EXPECT_FALSE (summary.endsWithChar ('\n'));

    auto expected = kest::systemInfo (processor, corvane::ui::buildNumber());
    // The external side-chain text is read from the parameter itself rather than written out.
    expected.add ("Setup: mode EXPAND, stereo Side, link 25 %, ext S/C " + processor.parameters.getParameter ("extsc")->getCurrentValueAsText()
                  + ", SC HPF 200 Hz");
    expected.addArray (kest::logAndSettingsLines());
    EXPECT_EQ (juce::StringArray::fromLines (summary), expected);
    EXPECT_TRUE (summary.contains ("(build 30, "));
}
} // namespace
