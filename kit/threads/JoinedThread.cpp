#include "kit/threads/JoinedThread.h"
#include "kit/online/Log.h"

namespace kest
{
// With the thread start below, the program's only catches: they keep a
// failure on a thread of ours from ending the host.
juce::String failureOf (const std::function<void()>& work)
{
    try
    {
        work();
        return {};
    }
    catch (const std::exception& e)
    {
        return juce::String (e.what()).isEmpty() ? juce::String ("an exception") : juce::String (e.what());
    }
    catch (...)
    {
        return "an unknown exception";
    }
}

JoinedThread::JoinedThread (juce::String name, std::function<void()> work)
{
    const auto failure = failureOf ([this, &name, &work]
    {
        thread = std::make_unique<std::thread> ([name, work = std::move (work)]
        {
            if (const auto failed = failureOf (work); failed.isNotEmpty())
                log (name + " stopped: " + failed);
        });
    });

    if (failure.isNotEmpty())
        log (name + ": no thread could be started (" + failure + ")");
}

void JoinedThread::join()
{
    if (thread != nullptr && thread->joinable())
        thread->join();
}
} // namespace kest
