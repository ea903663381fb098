/*
 * Installs a recording launcher behind kest::openExternally on construction, keeping the one it
 * replaced, and puts that one back on destruction.
 */
#include "tests/support/RecordingLauncher.h"

namespace vamor::test
{
RecordingLauncher::RecordingLauncher()
{
    previous = kest::setProcessLauncher ([this] (const juce::StringArray& arguments)
    {
        calls.add (arguments.joinIntoString ("|"));
        const auto target = arguments[arguments.size() - 1];
        if (unstartable.contains (target))
            return std::unique_ptr<juce::ChildProcess>();

        auto process = std::make_unique<juce::ChildProcess>();
        // The process runs "true" or "false" only for its exit code; if it fails to start, the
        // launcher returns null, as for an unstartable target.
        if (! process->start (juce::StringArray { failing.contains (target) ? "false" : "true" }, 0))
            return std::unique_ptr<juce::ChildProcess>();
        return process;
    });
}

RecordingLauncher::~RecordingLauncher()
{
    kest::setProcessLauncher (previous);
}
} // namespace vamor::test
