// Closing an instance is a message-thread call: it waits for no other process,
// and with no instance left nothing of ours keeps polling for the lock.

#include "core/VamorProcessor.h"
#include "core/settings/SharedSettings.h"
#include "kit/files/CrossProcessLock.h"
#include "tests/support/ThreadNames.h"
#include "tests/unit/writerfaults/StoreFixture.h"

#include <iostream>
#include <unistd.h>

using kest::settings::SettingsStore;
using vamor::test::waitFor;
namespace faults = vamor::test::faults;

TEST (LastInstance, ClosingItWhileAnotherProcessHoldsTheLockWaitsForNothingAndLeavesNoThreadPolling)
{
    namespace settings = kest::settings;
    using std::chrono::duration;
    faults::DisarmedAtEnd disarmed;
    const auto settingsFile = settings::folder().getChildFile ("settings.xml");
    const auto onDisk = [&] { return juce::PropertiesFile (settingsFile, juce::PropertiesFile::Options()).getValue (settings::keys::tooltips, "(none)"); };

    auto processor = std::make_unique<VamorProcessor>();
    settings::write (settings::keys::tooltips, true);
    ASSERT_TRUE (settings::flush (vamor::test::conditionDeadlineMs));

    // Another module or process, stopped while it holds the lock.
    auto holder = std::make_unique<kest::CrossProcessLock> (SettingsStore::lockFileFor (settingsFile), vamor::test::conditionDeadlineMs);
    ASSERT_TRUE (holder->isLocked());
    settings::write (settings::keys::tooltips, false);

    faults::watchLockRequestsOn (::gettid());
    const auto closing = faults::Clock::now();
    processor.reset();
    const duration<double> closingTook = faults::Clock::now() - closing;
    EXPECT_EQ (faults::lockRequestsOnWatched(), 0) << "closing the instance asked for the lock itself";
    EXPECT_EQ (onDisk(), "1") << "nothing written while the other holds the lock";

    // No instance, the lock held: the writer waits in its place, a few requests a
    // second. Judged over a window of at least two seconds or 50 requests,
    // whichever comes first (a busy machine only lowers the rate).
    const auto from = faults::lockRequests();
    const auto start = faults::Clock::now();
    ASSERT_TRUE (waitFor ([&]
    {
        return faults::lockRequests() - from >= 50 || faults::Clock::now() - start >= std::chrono::seconds (2);
    }));
    const duration<double> window = faults::Clock::now() - start;
    const auto perSecond = (double) (faults::lockRequests() - from) / window.count();
    EXPECT_LT (perSecond, 100.0) << "lock requests a second with no instance left";

    holder.reset();
    const auto freed = faults::Clock::now();
    ASSERT_TRUE (waitFor ([&] { return onDisk() == "0"; })) << "the change waited and is written once the lock is free";
    const duration<double> writtenAfter = faults::Clock::now() - freed;
    EXPECT_TRUE (waitFor ([&] { return vamor::test::threadsNamed (vamor::test::settingsWriterThread()) == 0; }))
        << "a thread is left with nothing pending";
    EXPECT_TRUE (settings::flush (vamor::test::conditionDeadlineMs)) << "nothing left failing";

    std::cout << "[ figures  ] closing took " << closingTook.count() << " s; " << perSecond
              << " lock requests a second with no instance; written " << writtenAfter.count()
              << " s after the lock was free" << std::endl;
}
