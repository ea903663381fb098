/*
 * Starts a program with fork and execv, sends its standard output into a temporary file, and keeps
 * its id so a test can stop it, kill it and collect how it ended. The fields reaped and status are
 * shared by end, hasEnded and exitCode: whichever waitpid collects the child first records its
 * status, and reaped keeps later calls from waiting on that id again. exitCode means something
 * only after one of those calls has reaped the child.
 */
#include "tests/host/settings/PeerProcess.h"
#include "tests/support/MessageLoop.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace vamor::test
{
PeerProcess::PeerProcess (const juce::StringArray& arguments)
{
    // Everything the child needs is made before the fork: after it, a process with
    // other threads may only make system calls until it runs the new program.
    std::vector<std::string> strings;
    for (const auto& a : arguments)
        strings.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& s : strings)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    // O_CLOEXEC does not take the output away from the child, because dup2 makes a copy without
    // that flag.
    const int fd = ::open (out.getFile().getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || argv.size() < 2)
        return;

    pid = ::fork();
    if (pid == 0)
    {
        ::dup2 (fd, STDOUT_FILENO);
        ::execv (argv[0], argv.data());
        ::_exit (127);
    }
    ::close (fd);
}

PeerProcess::~PeerProcess()
{
    if (started() && ! hasEnded())
        end();
}

bool PeerProcess::stop()
{
    if (! started() || ::kill (pid, SIGSTOP) != 0)
        return false;

    int st = 0;
    // WUNTRACED makes waitpid report a stop. The status is kept local so the exit status stays
    // untouched.
    return ::waitpid (pid, &st, WUNTRACED) == pid && WIFSTOPPED (st);
}

void PeerProcess::end()
{
    if (! started() || reaped)
        return;

    ::kill (pid, SIGKILL);
    // SIGKILL ends the child even while it is stopped.
    reaped = ::waitpid (pid, &status, 0) == pid;
}

bool PeerProcess::hasEnded()
{
    if (! started())
        return true;
    if (! reaped)
        reaped = ::waitpid (pid, &status, WNOHANG) == pid;
    return reaped;
}

bool PeerProcess::waitForEnd (int deadlineMs)
{
    return waitUntil (deadlineMs, [this] { return hasEnded(); });
}

int PeerProcess::exitCode() const noexcept
{
    // After end(), WIFEXITED is false because a signal ended the child, so this gives -1.
    return reaped && WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}
} // namespace vamor::test
