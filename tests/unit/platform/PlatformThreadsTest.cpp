// A host restores the plug-in state on a thread of its own while the user drags a
// knob on the message thread. Neither may wait for a lock the other holds while it
// waits for one of ours, and the undo history may not be touched by both at once.
// The ThreadSanitizer step runs this test: a lock-order inversion or a data race
// fails it even when the timing happens to be harmless.

#include "tests/support/PlatformTestSupport.h"

#include "core/ParameterIds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

using platformtest::PreparedProcessor;

namespace
{
// Ends the process when the test does not finish in time: a deadlocked message
// thread could not report anything itself.
class Watchdog
{
public:
    Watchdog (std::chrono::seconds limit, const char* what)
        : thread ([this, limit, what]
          {
              std::unique_lock<std::mutex> lock (mutex);
              if (! finished.wait_for (lock, limit, [this] { return done; }))
              {
                  std::fprintf (stderr, "no progress within %d s: %s\n", (int) limit.count(), what);
                  std::abort();
              }
          })
    {
    }

    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        finished.notify_all();
        thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread thread;
};

juce::MemoryBlock stateWith (PreparedProcessor& p, float amount, float mix)
{
    platformtest::setPlain (p, corvane::ids::amount, amount);
    platformtest::setPlain (p, corvane::ids::mix, mix);
    juce::MemoryBlock block;
    p.platform().saveState (block);
    return block;
}
} // namespace

TEST (PlatformThreads, RestoresOnAHostThreadDuringDragsOnTheMessageThread)
{
    PreparedProcessor p;
    auto& platform = p.platform();
    auto& amount = p.param (corvane::ids::amount);
    const auto first = stateWith (p, 2.0f, 30.0f);
    const auto second = stateWith (p, 7.0f, 80.0f);

    const Watchdog watchdog (std::chrono::seconds (120), "a restore during a drag deadlocked");
    std::atomic<bool> dragging { true };
    std::atomic<int> restores { 0 };

    std::thread host ([&]
    {
        while (dragging.load() || restores.load() < 20)
        {
            const auto& block = restores.load() % 2 == 0 ? first : second;
            platform.restoreState (block.getData(), (int) block.getSize());
            ++restores;
        }
    });

    // Drags as the editor makes them, with the undo reads and the undo key between them.
    constexpr int drags = 300;
    for (int i = 0; i < drags; ++i)
    {
        platform.beginUndoStep();
        amount.beginChangeGesture();
        for (float v : { 0.2f, 0.5f, 0.8f })
            amount.setValueNotifyingHost (v);
        amount.endChangeGesture();
        platform.beginUndoStep();

        platform.timerCallback();
        if (platform.canUndo() && i % 4 == 0)
            platform.undo();
        if (platform.canRedo() && i % 8 == 0)
            platform.redo();
    }
    dragging = false;
    host.join();

    EXPECT_GE (restores.load(), 20);
    for (auto* parameter : p.processor.getParameters())
        EXPECT_TRUE (std::isfinite (parameter->getValue()));

    // The last restore wins once the threads are done.
    const auto& last = restores.load() % 2 == 0 ? second : first;
    juce::MemoryBlock again;
    platform.restoreState (last.getData(), (int) last.getSize());
    platform.saveState (again);
    EXPECT_EQ (again, last);
    EXPECT_FALSE (platform.canUndo()) << "a restore on the message thread clears the history";
}
