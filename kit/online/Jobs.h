#pragma once

#include <atomic>
#include <functional>

// Background jobs shared by every plug-in instance of the process: three slots,
// each running at most one thread. Slot 0 runs the update checks.
namespace kest::online
{
inline constexpr int numJobSlots = 3;

// Live plug-in processors of the process: raised and lowered by a LiveInstance
// that each processor holds.
extern std::atomic<int> liveInstances;

// Runs task once on a new thread in the slot (0 to 2) unless the slot's thread is
// still running; false (and the task destroyed unrun) when the slot is busy.
bool startJob (int slot, std::function<void()> task);

// Asks every job to end, waits up to 6000 ms each and empties the slots.
void stopAllJobs();

// Lowers liveInstances; the last one out stops all jobs. LiveInstance calls it.
void stopSharedWorkers();

// Whether the slot's thread is running now.
bool isJobRunning (int slot);

// One processor counted in liveInstances for as long as this object lives. As a
// member, it is also uncounted when a later part of the processor's constructor
// throws: the members made so far are destroyed, and this with them.
class LiveInstance
{
public:
    LiveInstance() noexcept { ++liveInstances; }
    ~LiveInstance() { stopSharedWorkers(); }

    LiveInstance (const LiveInstance&) = delete;
    LiveInstance& operator= (const LiveInstance&) = delete;
};
} // namespace kest::online
