#pragma once

// A disk whose sync a test holds up: the program that links HeldSync.cpp has its
// own fsync, so the writer's sync of its new file waits where the test wants it
// to (between writing the file and renaming it over the old one, with the
// settings lock held).
namespace vamor::test
{
// The next sync waits until releaseSync, then takes slowMs more (a loaded disk).
void holdNextSync (int slowMs = 0);

// True once the held sync has begun, within the tests' deadline.
bool waitForHeldSync();

void releaseSync();

// In a forked child: its syncs are its own.
void forgetHeldSync();
} // namespace vamor::test
