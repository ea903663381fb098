#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <thread>

namespace kest
{
// Runs `work` and returns what escaped it, described ("std::bad_alloc"), or an
// empty text when nothing did. For work on threads of our own, where anything
// escaping would end the process, and inside a plug-in the host with it.
juce::String failureOf (const std::function<void()>& work);

// A thread that its owner always waits for, however the owner's scope is left
// (a std::thread destroyed while it runs ends the process too). What escapes
// the work is logged under `name`; a thread the system cannot start leaves
// this empty (started() false), logged too, and the caller does without it.
class JoinedThread
{
public:
    JoinedThread (juce::String name, std::function<void()> work);
    ~JoinedThread() { join(); }

    JoinedThread (JoinedThread&&) noexcept = default;
    JoinedThread& operator= (JoinedThread&&) = delete;

    bool started() const noexcept { return thread != nullptr; }
    void join();

    // In a child the host forked without running another program, the thread is
    // not there: nothing may wait for it, or ask the system about it (its id may
    // name a thread of the child's by then).
    void forgetInForkedChild() noexcept { (void) thread.release(); }

private:
    std::unique_ptr<std::thread> thread;
};
} // namespace kest
