#pragma once

#include "tests/support/http/LoopbackHttpServer.h"

#include <juce_graphics/juce_graphics.h>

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

// How long starting a thread and waiting for it takes now: closing with the
// check waiting wakes the check's thread to stop it, which a busy machine
// holds up the same way.
double threadRoundTripMs();

// Checks that closing while the check waited (withCheckMs) took no longer than
// closing without one (withoutCheckMs), within closeDeadlineMs. Both are read
// by the wall clock: when the close without a check took a second or more, or
// a thread round trip read right after the close with it (roundTripMs) took
// 50 ms or more, the machine held these threads up and the two say nothing.
void expectClosingDidNotWaitForTheCheck (double withCheckMs, double roundTripMs, double withoutCheckMs);
} // namespace vamor::test::hostoverlays
