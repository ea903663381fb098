#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

namespace vamor::test
{
// A program started with fork and exec, so that a test can stop it (a host that
// hangs) and end it by its id. What it prints goes to a file, read at any time.
class PeerProcess
{
public:
    // arguments[0] is the program's path.
    explicit PeerProcess (const juce::StringArray& arguments);

    // Ends it when it still runs.
    ~PeerProcess();

    bool started() const noexcept { return pid > 0; }

    // Stops it as a debugger would (SIGSTOP); true once it is stopped.
    bool stop();

    // Ends it (SIGKILL, also when stopped) and waits for its end.
    void end();

    // True once it has ended by itself, within deadlineMs.
    bool waitForEnd (int deadlineMs);
    bool hasEnded();

    // Its exit code; -1 before it ended or when a signal ended it.
    int exitCode() const noexcept;

    juce::String output() const { return out.getFile().loadFileAsString(); }

private:
    pid_t pid = -1;
    bool reaped = false;
    int status = 0;
    juce::TemporaryFile out;

    JUCE_DECLARE_NON_COPYABLE (PeerProcess)
};
} // namespace vamor::test
