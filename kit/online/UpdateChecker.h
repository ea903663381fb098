#pragma once

#include "kit/online/PublicKey.h"
#include "kit/online/UpdateInfo.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <mutex>

namespace kest::online
{
// The process-wide update check. A check runs on job slot 0: it fetches the
// update document, accepts it only when its signature verifies and it names this
// product, compares its version with the running one and keeps the result. Every
// finished check sends a change message on the message thread.
class UpdateChecker : public juce::ChangeBroadcaster
{
public:
    using Fetch = std::function<juce::String (const juce::URL&, const juce::String&, int)>;

    enum State
    {
        noResult = 0,
        upToDate = 1,
        updateFound = 2,
        checkFailed = 3
    };

    // httpFetch, the built-in key and the running version. The product uses
    // instance(); tests make their own and stop the jobs before it goes.
    UpdateChecker();
    ~UpdateChecker() override;

    static UpdateChecker& instance();

    // The automatic check: at most once per process, when "checkForUpdates" is on,
    // and then at most once a day (see run). Dropped when slot 0 is busy.
    void checkIfDue();

    // A check now, past the daily gate. False when slot 0 is busy and the request was dropped.
    bool checkNow();

    // One check on the calling (job) thread; returns the update flag that holds afterwards.
    bool run (bool force);

    UpdateInfo info() const;
    bool isUpdateAvailable() const;

    // True once per advertised critical version and settings file: the caller announces
    // it. The check that found the version claimed it in the settings file; this only
    // hands the claim out, without waiting.
    bool shouldShowCritical();

    // "updateUrl", or the maker's address when it is not set.
    juce::URL updateUrl() const;

    // Forced checks that have ended (their results stored) so far.
    int forcedChecksFinished() const noexcept { return forcedChecksDone.load(); }

    Fetch fetch;
    PublicKey publicKey;
    juce::String version;
    std::atomic<bool> autoCheckStarted { false };
    std::atomic<int> state { noResult };

private:
    bool startCheck (bool force);
    bool claimCritical (const UpdateInfo& found);

    mutable std::mutex mutex;
    // The last accepted document's info when it advertised a newer version, else
    // empty: an update is available exactly when it names a version.
    UpdateInfo latestInfo;
    // The critical version this process's check claimed, until a window announces it.
    juce::String criticalClaimed;
    std::atomic<int> forcedChecksDone { 0 };

    JUCE_DECLARE_WEAK_REFERENCEABLE (UpdateChecker)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateChecker)
};

// "checkForUpdates" (default on) and its switch.
bool getCheckForUpdates();
void setCheckForUpdates (bool on);
} // namespace kest::online
