#pragma once

// The program that links LockCalls.cpp has its own fcntl, which counts the
// settings lock's calls (open-file-description locks) made on one thread.
namespace vamor::test
{
// From now on, the calling thread's lock calls are counted (from zero).
void countLockCallsOnThisThread();

int lockCallsCounted();
} // namespace vamor::test
