#include "tests/support/mounts/ScratchMount.h"
#include "tests/support/MessageLoop.h"

#include <unistd.h>

namespace vamor::test
{
namespace
{
// Runs a program with an argument list (never a shell); its error text, or empty when it succeeded.
juce::String run (const juce::StringArray& arguments)
{
    juce::ChildProcess process;
    if (! process.start (arguments, juce::ChildProcess::wantStdErr | juce::ChildProcess::wantStdOut))
        return "could not start " + arguments[0];

    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (20000);
    return process.getExitCode() == 0 ? juce::String() : arguments.joinIntoString (" ") + ": " + output.trim();
}

juce::String mountPointText (const juce::File& folder)
{
    // /proc/self/mountinfo writes a space in a path as \040; the tests' paths have none.
    return " " + folder.getFullPathName() + " ";
}
} // namespace

bool ScratchMount::isMounted (const juce::File& folder)
{
    return juce::File ("/proc/self/mountinfo").loadFileAsString().contains (mountPointText (folder));
}

std::unique_ptr<ScratchMount> ScratchMount::caseless (const juce::File& backing, const juce::File& folder, juce::String& why,
                                                      const juce::File& renameBudget)
{
    if (! juce::File ("/dev/fuse").exists())
    {
        why = "there is no /dev/fuse";
        return {};
    }
    if (::geteuid() != 0)
    {
        why = "mounting a FUSE file system here needs root";
        return {};
    }
    if (! backing.createDirectory() || ! folder.createDirectory())
    {
        why = "cannot make the folders";
        return {};
    }

    std::unique_ptr<ScratchMount> mount (new ScratchMount (folder));
    mount->passThrough = std::make_unique<juce::ChildProcess>();
    juce::StringArray arguments { "/usr/bin/python3", VAMOR_CASELESS_FS };
    if (renameBudget != juce::File())
        arguments.addArray ({ "--rename-budget", renameBudget.getFullPathName() });
    arguments.addArray ({ backing.getFullPathName(), folder.getFullPathName() });
    if (! mount->passThrough->start (arguments, juce::ChildProcess::wantStdErr))
    {
        why = "cannot start /usr/bin/python3";
        return {};
    }

    // Python starting up is slow on a busy machine: the wait is generous.
    if (! waitUntil (120000, [&] { return isMounted (folder) || ! mount->passThrough->isRunning(); }) || ! isMounted (folder))
    {
        // Its output is read to the end, so it must have ended first, and a
        // mount it made meanwhile must not outlive it.
        mount->passThrough->kill();
        why = "the pass-through did not mount: " + mount->passThrough->readAllProcessOutput().trim();
        if (isMounted (folder))
            run ({ "umount", "-l", folder.getFullPathName() });
        mount->passThrough.reset();
        return {};
    }
    return mount;
}

ScratchMount::~ScratchMount()
{
    if (isMounted (folder))
        run ({ "umount", folder.getFullPathName() });

    if (passThrough != nullptr)
    {
        // Unmounted, the pass-through ends by itself.
        if (! waitUntil (20000, [&] { return ! passThrough->isRunning(); }))
            passThrough->kill();
    }
}
} // namespace vamor::test
