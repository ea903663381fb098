#include "kit/threads/BackgroundWriter.h"
#include "kit/online/Log.h"

#include <algorithm>
#include <array>
#include <new>

#if ! JUCE_WINDOWS
 #include <pthread.h>
#endif

namespace kest
{
namespace
{
// Every live writer of this copy of the code, for the fork handlers. Made at
// compile time and never destroyed, so that a writer may go at any static's end.
constexpr size_t maxWriters = 64;
std::mutex writersGuard;
std::array<BackgroundWriter*, maxWriters> writers {};
std::once_flag forkHandlersRegistered;
} // namespace

struct ForkSafety
{
    static void add (BackgroundWriter* writer)
    {
       #if ! JUCE_WINDOWS
        // Unregistered with this code when a module that holds it is unloaded.
        std::call_once (forkHandlersRegistered, [] { ::pthread_atfork (&prepare, &parent, &child); });
       #endif
        const std::lock_guard<std::mutex> g (writersGuard);
        const auto free = std::find (writers.begin(), writers.end(), nullptr);
        if (free != writers.end())
            *free = writer;
        else
            log ("More than " + juce::String ((int) maxWriters) + " background writers: a fork may hold one up");
    }

    static void remove (BackgroundWriter* writer)
    {
        const std::lock_guard<std::mutex> g (writersGuard);
        std::replace (writers.begin(), writers.end(), writer, static_cast<BackgroundWriter*> (nullptr));
    }

    static void prepare()
    {
        writersGuard.lock();
        for (auto* w : writers)
            if (w != nullptr)
                w->beforeFork();
    }

    static void parent()
    {
        for (auto w = writers.rbegin(); w != writers.rend(); ++w)
            if (*w != nullptr)
                (*w)->afterForkInParent();
        writersGuard.unlock();
    }

    static void child()
    {
        for (auto* w : writers)
            if (w != nullptr)
                w->afterForkInChild();
        writersGuard.unlock();
    }
};

BackgroundWriter::BackgroundWriter (juce::String threadName, std::function<Outcome()> attemptToRun, ForkHooks forkHooks)
    : name (std::move (threadName)), attempt (std::move (attemptToRun)), hooks (std::move (forkHooks))
{
    ForkSafety::add (this);
}

BackgroundWriter::~BackgroundWriter()
{
    stop (0);
    ForkSafety::remove (this);
}

void BackgroundWriter::wake()
{
    {
        const std::lock_guard<std::mutex> g (guard);
        wanted = true;
        startIfNeeded();
    }
    changed.notify_all();
}

bool BackgroundWriter::wakeAndWait (int timeoutMs, const std::function<bool()>& written)
{
    std::unique_lock<std::mutex> sl (guard);
    const auto begun = attemptsBegun;
    wanted = true;
    startIfNeeded();
    changed.notify_all();

    // No thread could be started: the attempt runs here. After the end there is none.
    if (! running && ! attempting && ! ended)
        runInline (sl);

    changed.wait_for (sl, std::chrono::milliseconds (juce::jmax (0, timeoutMs)),
                      [&] { return written() || attemptsEnded > begun; });
    return written();
}

bool BackgroundWriter::givingUp()
{
    const std::lock_guard<std::mutex> g (guard);
    return stopping && std::chrono::steady_clock::now() >= stopAt;
}

void BackgroundWriter::stop (int timeoutMs)
{
    std::unique_lock<std::mutex> sl (guard);
    if (! stopping)
    {
        stopping = true;
        stopAt = std::chrono::steady_clock::now() + std::chrono::milliseconds (juce::jmax (0, timeoutMs));
    }
    if (wanted)
        startIfNeeded();
    changed.notify_all();

    // No thread could be started for what is left: it is written here.
    while (! running && wanted && std::chrono::steady_clock::now() < stopAt)
    {
        if (attempting)
            changed.wait_until (sl, stopAt);
        else
            runInline (sl);
    }

    ended = true;
    auto ending = std::move (thread);
    thread.reset();
    sl.unlock();
    if (ending.has_value())
        ending->join();
}

void BackgroundWriter::startIfNeeded()
{
    // After the end nothing starts: the owner is going.
    if (running || ended)
        return;

    // The last thread has left its loop and lets go of nothing more.
    if (thread.has_value())
    {
        thread->join();
        thread.reset();
    }

    running = true;
    thread.emplace (name, [this] { run(); });
    if (! thread->started())
    {
        thread.reset();
        running = false;
    }
}

void BackgroundWriter::runInline (std::unique_lock<std::mutex>& sl)
{
    wanted = false;
    attempting = true;
    ++attemptsBegun;
    sl.unlock();
    const auto outcome = runAttempt();
    sl.lock();
    attempting = false;
    ++attemptsEnded;

    if (outcome == Outcome::done)
    {
        retryAt.reset();
        gapMs = firstRetryGapMs;
    }
    else
    {
        retryAt = std::chrono::steady_clock::now() + std::chrono::milliseconds (gapMs);
        gapMs = std::min (gapMs * 2, longestRetryGapMs);
    }
    changed.notify_all();
}

BackgroundWriter::Outcome BackgroundWriter::runAttempt()
{
    auto outcome = Outcome::failed;
    if (const auto failure = failureOf ([&] { outcome = attempt(); }); failure.isNotEmpty())
    {
        log (name + ": " + failure);
        return Outcome::failed;
    }
    return outcome;
}

void BackgroundWriter::run()
{
    juce::Thread::setCurrentThreadName (name);
    std::unique_lock<std::mutex> sl (guard);
    for (;;)
    {
        if (! wanted)
        {
            // Nothing asked for since the last attempt: at the end, or with nothing
            // left to retry, the thread is done.
            if (stopping || ! retryAt.has_value())
                break;

            if (! changed.wait_until (sl, *retryAt, [this] { return wanted || stopping; }))
                wanted = true; // the gap has passed
            continue;
        }

        if (stopping && std::chrono::steady_clock::now() >= stopAt)
            break;

        runInline (sl);
    }
    running = false;
    changed.notify_all();
}

void BackgroundWriter::beforeFork()
{
    if (hooks.prepare)
        hooks.prepare();
    guard.lock();
}

void BackgroundWriter::afterForkInParent()
{
    guard.unlock();
    if (hooks.parent)
        hooks.parent();
}

void BackgroundWriter::afterForkInChild()
{
    // The parent's threads may have been waiting on it: a copy that says so would
    // make the child wait for them at its end.
    new (&changed) std::condition_variable();
    if (thread.has_value())
        thread->forgetInForkedChild();
    thread.reset();
    running = attempting = wanted = false;
    retryAt.reset();
    gapMs = firstRetryGapMs;
    guard.unlock();

    if (hooks.child)
        hooks.child();
}
} // namespace kest
