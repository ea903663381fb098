// A host at its thread limit (or the system at its own) refuses new threads. A
// thread of ours never ends the host for it: the work waits, and a wait or the
// end does it on the caller's thread.

#include "core/VamorProcessor.h"
#include "core/settings/SharedSettings.h"
#include "tests/support/ThreadNames.h"
#include "tests/unit/writerfaults/StoreFixture.h"

#include <stdexcept>
#include <system_error>
#include <thread>

using kest::settings::SettingsStore;
using vamor::test::waitFor;
namespace faults = vamor::test::faults;

namespace
{
using ThreadRefusal = vamor::test::StoreFixture;
} // namespace

TEST_F (ThreadRefusal, TheStandInRefusesTheLibrarysThreads)
{
    faults::refuseThreads (true);
    EXPECT_THROW (std::thread ([] {}).join(), std::system_error) << "std::thread starts threads past the stand-in";
    faults::refuseThreads (false);
    EXPECT_NO_THROW (std::thread ([] {}).join());
}

// Also where no thread has written for this store yet.
TEST_F (ThreadRefusal, AChangeWhoseWriterCannotStartHoldsAndIsWrittenByAWaitOrTheNextChange)
{
    SettingsStore store (file);
    faults::refuseThreads (true);
    const auto refusedBefore = faults::threadsRefused();
    set (store, "favourites", "F:Room Nuke");
    EXPECT_GT (faults::threadsRefused(), refusedBefore) << "the writer asked for its thread";
    EXPECT_EQ (store.getValue ("favourites", {}), "F:Room Nuke") << "the change holds for this run";

    EXPECT_TRUE (store.flush (vamor::test::conditionDeadlineMs)) << "a wait writes it on the waiting thread";
    EXPECT_EQ (onDisk ("favourites"), "F:Room Nuke");

    set (store, "tooltips", false);
    EXPECT_EQ (onDisk ("tooltips"), "(none)") << "nothing could write it yet";
    faults::refuseThreads (false);
    set (store, "presetKeepOpen", true);
    EXPECT_TRUE (waitFor ([&] { return onDisk ("tooltips") == "0" && onDisk ("presetKeepOpen") == "1"; }))
        << "the next change's thread writes what waited too";
}

TEST_F (ThreadRefusal, AStoreEndingWhileNoThreadCanStartWritesWhatIsPendingItself)
{
    {
        SettingsStore store (file);
        set (store, "tooltips", true);
        ASSERT_TRUE (store.flush (vamor::test::conditionDeadlineMs));
        // The writer's thread is gone: the end cannot hand the work to it.
        ASSERT_TRUE (waitFor ([] { return vamor::test::threadsNamed (vamor::test::settingsWriterThread()) == 0; }));

        faults::refuseThreads (true);
        set (store, "tooltips", false);
        set (store, "favourites", "F:Room Nuke");
    }
    faults::refuseThreads (false);

    EXPECT_EQ (onDisk ("tooltips"), "0");
    EXPECT_EQ (onDisk ("favourites"), "F:Room Nuke");
}

// The host closes the last instance with the change not yet written and no thread
// to be had: the host goes on, and the change waits for the next thread.
TEST_F (ThreadRefusal, TheLastInstanceClosingWhileNoThreadCanStartEndsNothing)
{
    namespace settings = kest::settings;
    const auto settingsFile = settings::folder().getChildFile ("settings.xml");
    auto processor = std::make_unique<VamorProcessor>();
    ASSERT_TRUE (settings::flush (vamor::test::conditionDeadlineMs));
    ASSERT_TRUE (waitFor ([] { return vamor::test::threadsNamed (vamor::test::settingsWriterThread()) == 0; }));

    faults::refuseThreads (true);
    settings::write (settings::keys::tooltips, false);
    processor.reset();
    faults::refuseThreads (false);

    EXPECT_FALSE (settings::readBool (settings::keys::tooltips, true));
    EXPECT_TRUE (settings::flush (vamor::test::conditionDeadlineMs));
    juce::PropertiesFile disk (settingsFile, juce::PropertiesFile::Options());
    EXPECT_EQ (disk.getValue (settings::keys::tooltips, "(none)"), "0");
}
