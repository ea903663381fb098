/*
 * Opens a target by checking it, starting "xdg-open" through a replaceable launcher, and handing
 * the running process to one Reaper. The Reaper polls every watched process every 200 ms until it
 * ends and runs its failure callback on a non-zero exit. The launcher lives in one function-local
 * static that openExternally and setProcessLauncher share.
 */
#include "kit/files/OpenExternally.h"
#include "kit/files/DownloadLink.h"

#include <juce_events/juce_events.h>

#include <vector>

namespace kest
{
namespace
{
constexpr int reapIntervalMs = 200;

std::unique_ptr<juce::ChildProcess> startProcess (const juce::StringArray& arguments)
{
    auto process = std::make_unique<juce::ChildProcess>();
    if (! process->start (arguments, 0)) // output to /dev/null: nobody reads it
        return nullptr;
    return process;
}

ProcessLauncher& launcher()
{
    // Made on first use and shared by every caller, so a launcher set for tests applies to each
    // later open.
    static ProcessLauncher l = startProcess;
    return l;
}

// Collects the exit codes of the openers, so none stays a zombie, and reports failures.
class Reaper : private juce::Timer,
               public juce::DeletedAtShutdown
{
public:
    ~Reaper() override
    {
        stopTimer();
        clearSingletonInstance();
    }

    void watch (std::unique_ptr<juce::ChildProcess> process, std::function<void()> onFailure)
    {
        running.push_back ({ std::move (process), std::move (onFailure) });
        if (! isTimerRunning())
            startTimer (reapIntervalMs);
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (Reaper)

private:
    struct Opener
    {
        std::unique_ptr<juce::ChildProcess> process;
        std::function<void()> onFailure;
    };

    void timerCallback() override
    {
        std::vector<std::function<void()>> failures;
        for (auto it = running.begin(); it != running.end();)
        {
            if (it->process->isRunning())
            {
                ++it;
                continue;
            }
            // An opener that exits with code 0, or that has no callback, is simply dropped. erase
            // returns the next element, so the loop goes on from there.
            if (it->process->getExitCode() != 0 && it->onFailure)
                failures.push_back (std::move (it->onFailure));
            it = running.erase (it);
        }

        if (running.empty())
            stopTimer();

        // Last, as a callback may open something else.
        for (auto& f : failures)
            f();
    }

    std::vector<Opener> running;
};

JUCE_IMPLEMENT_SINGLETON (Reaper)

bool isOpenablePath (const juce::String& target)
{
    // The leading-slash test keeps only paths rooted at "/", beyond what isAbsolutePath accepts.
    return juce::File::isAbsolutePath (target) && target.startsWithChar ('/') && juce::File (target).exists();
}
} // namespace

bool openExternally (const juce::String& target, std::function<void()> onFailure)
{
    if (! isOpenablePath (target) && ! isDownloadLink (target))
        return false;

    auto process = launcher() (juce::StringArray { "xdg-open", target });
    if (process == nullptr)
        return false;

    // The Reaper is created on first use. Being DeletedAtShutdown, its destructor stops the timer
    // and clears the singleton pointer at shutdown.
    Reaper::getInstance()->watch (std::move (process), std::move (onFailure));
    return true;
}

ProcessLauncher setProcessLauncher (ProcessLauncher l)
{
    auto previous = std::move (launcher());
    // After the move, the static is assigned again at once, so it never stays empty.
    launcher() = l ? std::move (l) : ProcessLauncher (startProcess);
    return previous;
}
} // namespace kest
