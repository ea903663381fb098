#pragma once

#include "tests/support/http/LoopbackHttpServer.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <thread>

// What the overlay tests of both modules share.
namespace vamor::test::hostoverlays
{
// Writes one value into the settings file on disk through a view of its own, as
// another process would: the module reads the file when its instance first
// needs it, and the test's own settings object must not write stale values over
// what the module wrote.
void writeSettingOnDisk (const juce::String& key, const juce::var& value);
juce::var readSettingOnDisk (const juce::String& key);

// Points the modules' update check ("updateUrl", written on disk) at a server
// that never answers: a check started by a window waits on it.
void serveSilently (LoopbackHttpServer& server);

// Where the quick start's START key is filled (brick, clear of its text) on the
// editor's canvas, at 100 %.
juce::Point<int> startKeyFillPixel();

// Whether a pixel is the START key's fill.
bool isStartKeyFill (juce::Colour pixel);

// The longest a host may wait for closing a window and its instance while the
// update check waits on a silent server, beyond what closing them costs without
// a check: less than the check's own 5 s time-out, so only a check that is
// stopped passes.
inline constexpr double closeDeadlineMs = 4000.0;

// Watches, until stopped, how late a thread of this process wakes from a short
// sleep: closing with the check waiting wakes the check's thread to stop it,
// and a busy machine holds that thread up the same way.
class HoldUpWatch
{
public:
    HoldUpWatch();
    ~HoldUpWatch();

    // Stops watching; the latest wake it saw, in ms past its sleep.
    double stop();

private:
    void beat();

    std::atomic<bool> stopping { false };
    std::atomic<double> lastBeatMs;
    std::atomic<double> latestWakeMs { 0.0 };
    std::thread watcher;
};

// Checks that closing while the check waited (withCheckMs) took no longer than
// closing without one (withoutCheckMs), within closeDeadlineMs. Both are read
// by the wall clock: when the close without a check took a second or more, or
// a thread of this process woke 250 ms or more late during the close with it
// (heldUpMs, from a HoldUpWatch), the machine held these threads up and the
// two say nothing.
void expectClosingDidNotWaitForTheCheck (double withCheckMs, double heldUpMs, double withoutCheckMs);
} // namespace vamor::test::hostoverlays
