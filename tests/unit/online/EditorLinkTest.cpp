/*
 * Drives EditorLink objects built over an UpdateChecker through scripted update documents, and
 * records each callback as a text log to check what every editor is told. The fixture replaces the
 * checker's fetch with one that counts calls, can block until release is signalled, and returns
 * the document chosen by serve. Update checks run as job 0, so tests pump the message loop until
 * that job ends and the expected callbacks arrive. Stored update settings are cleared before and
 * after each test, and TearDown releases any held fetch before stopping all jobs. The last test
 * checks the status, alert and badge texts alone.
 */
#include "OnlineTestSupport.h"
#include "kit/online/EditorLink.h"
#include "kit/online/Jobs.h"
#include "kit/online/SettingsFile.h"
#include "kit/online/UpdateTexts.h"
#include "tests/support/JuceTestEnvironment.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
using namespace kest::online;
namespace keys = kest::settings::keys;

// The texts updateStatusText gives for state 1 and for a failed state, as the last test pins down.
// The recorded status lines are compared against them.
const juce::String upToDateText = "You're up to date: VAMOR 1.1.3 is the latest version.";
const juce::String failedText = "Could not check for updates. Check the connection and try again later.";

// What one editor was told, in order.
struct Recorder
{
    // Sets all three callbacks of the link, so a Recorder replaces any callbacks the link had.
    // Each event is logged as a short tag followed by its text.
    explicit Recorder (EditorLink& link)
    {
        link.onUpdateStateChanged = [this] { events.add ("state"); };
        link.onUpdateAvailable = [this] (const UpdateInfo& info) { events.add ("alert " + info.latest); };
        link.onStatusMessage = [this] (const juce::String& text) { events.add ("status " + text); };
    }

    juce::String log() const { return events.joinIntoString (" | "); }
    juce::StringArray events;
};

class Link : public ::testing::Test
{
protected:
    void SetUp() override
    {
        reset();
        checker.publicKey = onlinetest::rsaKey().publicKey();
        // Runs on the job thread and counts the call before waiting. A test can therefore see that
        // a fetch has begun while hold keeps it blocked, and the 20 second wait bounds one that is
        // never released.
        checker.fetch = [this] (const juce::URL&, const juce::String&, int)
        {
            ++fetches;
            if (hold)
                release.wait (20000);
            return served;
        };
    }

    void TearDown() override
    {
        // Signals before stopping the jobs, because a fetch still waiting on release would hold
        // its job for up to 20 seconds.
        release.signal();
        stopAllJobs();
        reset();
    }

    static void reset() { onlinetest::clearUpdateSettings(); }

    void serve (const char* kind)
    {
        const juce::String k (kind);
        // "failure" serves an empty body, and "none" a signed document whose latest is 1.1.3, the
        // version the up-to-date text names. Any other kind serves 1.2.0, with the critical
        // argument true only for "critical".
        served = k == "failure" ? juce::String()
                                : onlinetest::signedText (onlinetest::makeDocument (k == "none" ? "1.1.3" : "1.2.0", k == "critical"));
    }

    static bool waitForJobEnd() { return onlinetest::pumpUntil ([] { return ! isJobRunning (0); }); }

    // Pumps until the checker has announced `count` ends to this listener.
    bool settle (Recorder& r, int count)
    {
        // Both conditions must hold first. The extra 100 ms of pumping then lets late messages
        // arrive, so a test also sees that nothing more was told; the comma expression makes that
        // pump always count as true.
        return onlinetest::pumpUntil ([&] { return r.events.size() >= count && ! isJobRunning (0); })
            && (onlinetest::pumpFor (100), true);
    }

    UpdateChecker checker;
    juce::String served;
    std::atomic<int> fetches { 0 };
    std::atomic<bool> hold { false };
    // Manual reset: once signalled, every later fetch passes straight through as well.
    juce::WaitableEvent release { true };
};
} // namespace

TEST_F (Link, AnswersAutomaticAndManualChecks)
{
    // Automatic checks tell the editor only of the new state, except that a critical update adds
    // the alert. A manual check always adds an answer: the up-to-date text, the failure text or
    // the alert.
    const struct
    {
        const char* served;
        bool manual;
        const char* told;
    } cases[] = {
        { "none", false, "state" },
        { "update", false, "state" },
        { "critical", false, "state | alert 1.2.0" },
        { "failure", false, "state" },
        { "none", true, "state | status You're up to date: VAMOR 1.1.3 is the latest version." },
        { "update", true, "state | alert 1.2.0" },
        { "critical", true, "state | alert 1.2.0" },
        { "failure", true, "state | status Could not check for updates. Check the connection and try again later." },
    };

    for (const auto& c : cases)
    {
        reset();
        // A fresh checker for each case, sharing the fixture's key and fetch, with settings reset.
        // A previous case's result or claimed alert cannot leak into this one.
        UpdateChecker fresh;
        fresh.publicKey = checker.publicKey;
        fresh.fetch = checker.fetch;
        serve (c.served);

        EditorLink link (fresh);
        Recorder recorder (link);
        if (c.manual)
            link.checkNow();
        else
            link.opened();

        ASSERT_TRUE (settle (recorder, 1)) << c.served;
        EXPECT_EQ (recorder.log(), c.told) << c.served << (c.manual ? " manual" : " automatic");
    }
}

TEST_F (Link, ACriticalUpdateAlertsOnlyOnceAcrossEditors)
{
    serve ("critical");
    EditorLink first (checker), second (checker);
    Recorder one (first), two (second);
    const auto alerts = [&]
    {
        int n = 0;
        for (const auto* r : { &one, &two })
            for (const auto& e : r->events)
                n += e.startsWith ("alert") ? 1 : 0;
        return n;
    };

    // Both links share one checker, so the single check started by the first link tells both of
    // the new state, but only one of them gets the alert.
    first.opened();
    ASSERT_TRUE (settle (one, 1));
    ASSERT_TRUE (settle (two, 1));
    EXPECT_EQ (alerts(), 1) << "only the first link to hear of it: " << one.log() << " / " << two.log();

    EditorLink later (checker);
    Recorder three (later);
    later.checkNow();
    // Waits for two events, since the manual check makes the later link hear both the state and
    // the alert.
    ASSERT_TRUE (settle (three, 2));
    EXPECT_EQ (three.log(), "state | alert 1.2.0") << "a manual check still shows the update";
    EXPECT_EQ (alerts(), 1) << "the other editors only hear of the new state";
    // Five events: each earlier editor got a state from both checks, and one of them also got the
    // alert.
    EXPECT_EQ (one.events.size() + two.events.size(), 5);
}

// The window that started the check closed while the document was fetched: the
// check still claims the critical alert (for this process, in the shared file), so
// the next window of the process shows it, once.
TEST_F (Link, ACriticalAlertClaimedWithNoWindowOpenIsShownByTheNextWindow)
{
    serve ("critical");
    // Keeps the fetch blocked so the link can be destroyed while its check is still running.
    hold = true;
    {
        EditorLink closing (checker);
        closing.opened();
        // Destroys the link only once the fetch has begun, so the check ends with no window open.
        ASSERT_TRUE (onlinetest::pumpUntil ([this] { return fetches.load() == 1; }));
    }
    release.signal();
    ASSERT_TRUE (waitForJobEnd());
    EXPECT_TRUE (vamor::test::dispatchPendingMessages()) << "the check's news reached no window";

    EditorLink next (checker);
    Recorder recorder (next);
    next.opened();
    ASSERT_TRUE (onlinetest::pumpUntil ([&] { return ! recorder.events.isEmpty(); }));
    // The claimed alert is shown to the next link alone, with no state event beside it.
    EXPECT_EQ (recorder.log(), "alert 1.2.0");

    EditorLink another (checker);
    Recorder later (another);
    another.opened();
    EXPECT_TRUE (vamor::test::dispatchPendingMessages());
    EXPECT_EQ (later.log(), "") << "shown once";
}

TEST_F (Link, AManualCheckBehindAGatedAutomaticOneGetsARealAnswer)
{
    serve ("none");
    // Records a check made just now, so the automatic check started by opened fetches nothing; the
    // fetch count of 1 later confirms this.
    kest::settings::write (keys::lastUpdateCheck, juce::String (juce::Time::currentTimeMillis()));

    EditorLink link (checker);
    Recorder recorder (link);
    {
        // The automatic check waits for the settings lock, so it is still running when
        // the user asks: the manual request finds the slot busy.
        const juce::ScopedLock holdSettings (kest::settings::lock());
        link.opened();
        ASSERT_TRUE (isJobRunning (0));
        link.checkNow();
    }

    ASSERT_TRUE (onlinetest::pumpUntil ([&] { return recorder.events.contains ("status " + upToDateText); }));
    // Pumps 300 ms more so a late failure text would show up. The last event must still be the
    // up-to-date status.
    onlinetest::pumpFor (300);
    EXPECT_EQ (fetches.load(), 1) << "the gated check fetched nothing; the retried manual one did";
    EXPECT_FALSE (recorder.events.contains ("status " + failedText));
    EXPECT_EQ (recorder.events.joinIntoString (" | ").fromLastOccurrenceOf ("| ", false, false), "status " + upToDateText);
}

TEST_F (Link, ARequestWhileAnotherEditorsCheckRunsIsAnsweredByIt)
{
    serve ("update");
    hold = true;

    EditorLink first (checker), second (checker);
    Recorder one (first), two (second);
    first.checkNow();
    ASSERT_TRUE (onlinetest::pumpUntil ([this] { return fetches.load() == 1; }));
    second.checkNow();
    onlinetest::pumpFor (600); // the second request keeps finding the slot busy
    EXPECT_EQ (two.log(), "");
    release.signal();

    // Waits for two events on each link, the state and the alert from the single released check.
    ASSERT_TRUE (settle (one, 2));
    ASSERT_TRUE (settle (two, 2));
    onlinetest::pumpFor (600);
    EXPECT_EQ (one.log(), "state | alert 1.2.0");
    EXPECT_EQ (two.log(), "state | alert 1.2.0") << "the running check ended after the request: it answers";
    EXPECT_EQ (fetches.load(), 1) << "no second check";
}

TEST (UpdateTexts, StatusAlertAndBadge)
{
    // State 1 has the up-to-date text and state 2 has no text at all. Every other value tried,
    // negative included, gets the failure text.
    EXPECT_EQ (updateStatusText (1), upToDateText);
    EXPECT_EQ (updateStatusText (2), "");
    for (int state : { 0, 3, 7, -1 })
        EXPECT_EQ (updateStatusText (state), failedText) << state;

    UpdateInfo info;
    info.latest = "1.2.0";
    EXPECT_EQ (updateAlertText (info), "VAMOR 1.2.0 is available.");
    // The release text goes in parentheses after the version, and each note follows on its own
    // line after a marker.
    info.released = "March 2027";
    info.notes = { "First", "Second" };
    EXPECT_EQ (updateAlertText (info), juce::String::fromUTF8 ("VAMOR 1.2.0 (March 2027) is available.\n\xc2\xb7 First\n\xc2\xb7 Second"));

    // A badge appears only when the first flag is true and a version is given.
    EXPECT_EQ (updateBadgeText (true, ""), "");
    EXPECT_EQ (updateBadgeText (false, "1.2.0"), "");
    EXPECT_EQ (updateBadgeText (true, "1.2.0"), "UPDATE 1.2.0");
}
