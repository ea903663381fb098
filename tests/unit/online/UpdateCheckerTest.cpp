/*
 * Tests UpdateChecker: the daily gate, version comparison, signature and product checks, keeping
 * the last good result, the once-only critical announcement, the version length bound, the address
 * fetched, and checks on the job slot. The Checker fixture swaps in a fetch that returns the
 * served text and counts requests, and it clears the update settings around each test. serve
 * builds a signed document for a version. The last test fetches over HTTP from a loopback server
 * instead.
 */
#include "OnlineTestSupport.h"
#include "kit/online/HttpFetch.h"
#include "kit/online/Jobs.h"
#include "kit/online/SettingsFile.h"
#include "kit/online/UpdateChecker.h"
#include "kit/online/UpdateDocument.h"
#include "tests/support/JuceTestEnvironment.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/http/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <limits>

namespace
{
using namespace kest::online;
namespace keys = kest::settings::keys;

// One hour: 3,600,000 ms.
constexpr juce::int64 hourMs = 60 * 60 * 1000;

juce::StringArray settingsKeys()
{
    // Pending writes are flushed first, then the keys are read from settings.xml on disk, so a
    // test sees what was stored.
    EXPECT_TRUE (kest::settings::flush (vamor::test::conditionDeadlineMs));
    juce::PropertiesFile disk (kest::settings::folder().getChildFile ("settings.xml"), juce::PropertiesFile::Options());
    return disk.getAllProperties().getAllKeys();
}

using onlinetest::clearUpdateSettings;

// A checker whose fetch serves one text and counts the requests.
class Checker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clearUpdateSettings();
        checker.publicKey = onlinetest::rsaKey().publicKey();
        // Every check must be a request with no body and a 5000 ms timeout. The count and last URL
        // show whether a check went out and where.
        checker.fetch = [this] (const juce::URL& url, const juce::String& body, int timeoutMs)
        {
            ++fetches;
            lastUrl = url.toString (true);
            EXPECT_TRUE (body.isEmpty());
            EXPECT_EQ (timeoutMs, 5000);
            return served;
        };
    }

    void TearDown() override
    {
        stopAllJobs();
        clearUpdateSettings();
    }

    void serve (const juce::String& latest, bool critical = false)
    {
        // The document is signed with the test key whose public part SetUp installs, so it passes
        // verification.
        served = onlinetest::signedText (onlinetest::makeDocument (latest, critical));
    }

    UpdateChecker checker;
    juce::String served;
    juce::String lastUrl;
    std::atomic<int> fetches { 0 };
};
} // namespace

TEST_F (Checker, TheDailyGateCountsOnlyTheLastDayAndTheNextOne)
{
    serve ("1.2.0");
    const auto now = juce::Time::currentTimeMillis();

    // A stored time within about a day of now, before or after, skips the check. A time further
    // away either way, a missing value or one that is not a number fetches.
    const struct
    {
        const char* name;
        juce::String stored; // empty: not set
        bool fetches;
    } cases[] = {
        { "never checked", {}, true },
        { "an hour ago", juce::String (now - hourMs), false },
        { "23 hours ago", juce::String (now - 23 * hourMs), false },
        { "25 hours ago", juce::String (now - 25 * hourMs), true },
        { "an hour ahead", juce::String (now + hourMs), false },
        { "two days ahead: no past check of this clock", juce::String (now + 48 * hourMs), true },
        { "far future", juce::String (std::numeric_limits<juce::int64>::max()), true },
        { "not a number", "soon", true },
    };

    for (const auto& c : cases)
    {
        if (c.stored.isEmpty())
            kest::settings::remove (keys::lastUpdateCheck);
        else
            kest::settings::write (keys::lastUpdateCheck, c.stored);

        // fetches accumulates across cases, so each case compares against its own starting count.
        const int before = fetches;
        const auto startedAt = juce::Time::currentTimeMillis();
        checker.run (false);
        EXPECT_EQ (fetches - before, c.fetches ? 1 : 0) << c.name;

        const auto written = kest::settings::readText (keys::lastUpdateCheck).getLargeIntValue();
        // A check that ran stores a time at or after its start. A skipped check leaves the stored
        // text exactly as it was.
        if (c.fetches)
            EXPECT_GE (written, startedAt) << c.name << ": the check is recorded";
        else
            EXPECT_EQ (kest::settings::readText (keys::lastUpdateCheck), c.stored) << c.name << ": nothing written";
    }
}

TEST_F (Checker, AForcedCheckPassesTheGateAndStillRecordsItself)
{
    serve ("1.1.3");
    const auto recent = juce::String (juce::Time::currentTimeMillis() - hourMs);
    kest::settings::write (keys::lastUpdateCheck, recent);

    // run(true) ignores the gate. Served 1.1.3 equals the build's own version, so run returns
    // false and the state is upToDate.
    EXPECT_FALSE (checker.run (true));
    EXPECT_EQ (fetches.load(), 1);
    EXPECT_GT (kest::settings::readText (keys::lastUpdateCheck).getLargeIntValue(), recent.getLargeIntValue());
    EXPECT_EQ (checker.state.load(), (int) UpdateChecker::upToDate);
}

TEST_F (Checker, ANewerAdvertisedVersionIsAnUpdate)
{
    // Compared with 1.1.3 part by part as numbers. A trailing zero part, a leading zero and the
    // lower 1.1 are not newer. 1.1.10 is newer because 10 > 3, not by text order.
    const std::pair<const char*, bool> versions[] = {
        { "1.1.3", false }, { "1.1.3.0", false }, { "01.1.3", false }, { "1.1", false },
        { "1.1.3.1", true }, { "1.1.10", true }, { "1.2", true },
    };

    for (const auto& [latest, newer] : versions)
    {
        serve (latest);
        EXPECT_EQ (checker.run (true), newer) << latest;
        EXPECT_EQ (checker.isUpdateAvailable(), newer) << latest;
        EXPECT_EQ (checker.state.load(), newer ? (int) UpdateChecker::updateFound : (int) UpdateChecker::upToDate) << latest;
        EXPECT_EQ (checker.info().latest, newer ? juce::String (latest) : juce::String()) << latest;
    }
}

TEST_F (Checker, ADocumentForAnotherProductOrUnsignedFails)
{
    auto document = onlinetest::makeDocument ("1.2.0");
    // Only the product field changes and the signature stays valid, so the failure comes from the
    // name alone.
    document.getDynamicObject()->setProperty ("product", "vamor");
    served = onlinetest::signedText (document);
    checker.run (true);
    EXPECT_EQ (checker.state.load(), (int) UpdateChecker::checkFailed) << "product names are case-sensitive";

    served = juce::JSON::toString (onlinetest::makeDocument ("1.2.0"));
    checker.run (true);
    EXPECT_EQ (checker.state.load(), (int) UpdateChecker::checkFailed) << "no signature";

    // Signed with a key other than the one set as publicKey.
    served = onlinetest::signedText (onlinetest::makeDocument ("1.2.0"), onlinetest::otherRsaKey());
    checker.run (true);
    EXPECT_EQ (checker.state.load(), (int) UpdateChecker::checkFailed) << "another key";
    EXPECT_FALSE (checker.isUpdateAvailable());
}

TEST_F (Checker, AFailureAfterASuccessKeepsTheLastResult)
{
    serve ("1.2.0");
    ASSERT_TRUE (checker.run (true));
    // An empty reply fails the check, yet run still returns true because the update found earlier
    // is kept.
    served = "";
    EXPECT_TRUE (checker.run (true));
    EXPECT_EQ (checker.state.load(), (int) UpdateChecker::checkFailed);
    EXPECT_TRUE (checker.isUpdateAvailable());
    EXPECT_EQ (checker.info().latest, "1.2.0");
    EXPECT_EQ (checker.info().download, "https://kestdsp.example/get/vamor-1.2.0.tar.gz");
}

TEST_F (Checker, ACriticalUpdateIsAnnouncedOncePerVersionAndSettingsFile)
{
    serve ("1.2.0", true);
    checker.run (true);
    EXPECT_TRUE (checker.shouldShowCritical());
    EXPECT_FALSE (checker.shouldShowCritical());
    EXPECT_TRUE (kest::settings::readBool ("criticalShown_1.2.0", false));

    // A fresh checker with the same key and fetch acts as a restart and reads the shown flag from
    // the settings.
    UpdateChecker restarted;
    restarted.publicKey = checker.publicKey;
    restarted.fetch = checker.fetch;
    restarted.run (true);
    EXPECT_FALSE (restarted.shouldShowCritical()) << "also after a restart";

    serve ("1.3.0", true);
    restarted.run (true);
    EXPECT_TRUE (restarted.shouldShowCritical()) << "a newer critical version";

    serve ("1.4.0", false);
    restarted.run (true);
    EXPECT_FALSE (restarted.shouldShowCritical()) << "not critical";
}

TEST_F (Checker, EveryCriticalVersionIsAnnouncedOnceUnderAKeyItCannotShape)
{
    // Versions with quotes, a suffix, control characters, XML-like text and 64 characters ("4."
    // plus 62 nines) must each get a key of their own.
    const juce::String versions[] = {
        "1.5.0\" evil=\"1",
        "1.6.0-beta",
        juce::String::fromUTF8 ("2.0.0\r\n\x1b[2J\x07"),
        "3.0<VALUE name=\"checkForUpdates\" val=\"0\"/>",
        "4." + juce::String::repeatedString ("9", 62), // the longest accepted
        "5.0.0", // plain: named in its key, as always
    };

    for (const auto& version : versions)
    {
        SCOPED_TRACE (version);
        serve (version, true);
        ASSERT_TRUE (checker.run (true));
        EXPECT_TRUE (checker.shouldShowCritical());
        EXPECT_FALSE (checker.shouldShowCritical());

        UpdateChecker restarted;
        restarted.publicKey = checker.publicKey;
        restarted.fetch = checker.fetch;
        restarted.run (true);
        EXPECT_FALSE (restarted.shouldShowCritical()) << "also after a restart";
    }

    juce::StringArray shownKeys;
    for (const auto& key : settingsKeys())
        if (key.startsWith (keys::criticalShownPrefix))
            shownKeys.add (key);
    // Exactly one key per version, so no two versions share one.
    EXPECT_EQ (shownKeys.size(), (int) std::size (versions)) << shownKeys.joinIntoString (" ");
    for (const auto& key : shownKeys)
        EXPECT_TRUE (key.containsOnly ("criticalShown_sha256abcdef0123456789.")) << key;
    EXPECT_TRUE (shownKeys.contains ("criticalShown_5.0.0"));
    // The XML-like version did not turn the switch off in the stored file.
    EXPECT_TRUE (getCheckForUpdates());

    // A plain version's key written by an earlier release still counts.
    kest::settings::write ("criticalShown_6.0.0", true);
    serve ("6.0.0", true);
    ASSERT_TRUE (checker.run (true));
    EXPECT_FALSE (checker.shouldShowCritical());
}

TEST_F (Checker, AVersionPastItsBoundIsRefused)
{
    serve ("1.2.0");
    ASSERT_TRUE (checker.run (true));

    for (const auto length : { maxVersionLength + 1, 30000 })
    {
        SCOPED_TRACE (length);
        // "2." plus length-2 zeros makes a version exactly length characters long.
        serve ("2." + juce::String::repeatedString ("0", length - 2));
        EXPECT_TRUE (checker.run (true)) << "the last accepted result holds";
        EXPECT_EQ (checker.state.load(), (int) UpdateChecker::checkFailed);
        EXPECT_EQ (checker.info().latest, "1.2.0");
    }
}

TEST_F (Checker, FetchesTheConfiguredAddressOrTheMakersOne)
{
    serve ("1.1.3");
    checker.run (true);
    // With no updateUrl stored, the built-in address is fetched. A stored address replaces it.
    EXPECT_EQ (lastUrl, "https://kestdsp.example/updates/vamor.json");

    kest::settings::write (keys::updateUrl, "http://127.0.0.1:9/elsewhere.json");
    checker.run (true);
    EXPECT_EQ (lastUrl, "http://127.0.0.1:9/elsewhere.json");
}

TEST_F (Checker, ChecksOnTheJobSlotAndAnnouncesEachEnd)
{
    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++messages; }
        int messages = 0;
    } counter;
    checker.addChangeListener (&counter);

    juce::WaitableEvent release;
    // Wraps the counting fetch so the check blocks until release is signalled, keeping the job
    // busy while the next calls are made.
    checker.fetch = [&, previous = checker.fetch] (const juce::URL& u, const juce::String& b, int t)
    {
        release.wait (20000);
        return previous (u, b, t);
    };
    serve ("1.2.0");

    EXPECT_TRUE (checker.checkNow());
    EXPECT_FALSE (checker.checkNow()) << "one check at a time";
    // checkIfDue during the forced check still marks the automatic check as started, though only
    // one fetch happens.
    checker.checkIfDue();
    EXPECT_TRUE (checker.autoCheckStarted) << "the automatic check was tried, and is not tried again";
    release.signal();

    // The check's end is announced as a change message delivered on the message thread.
    ASSERT_TRUE (onlinetest::pumpUntil ([&] { return counter.messages > 0; }));
    EXPECT_EQ (checker.forcedChecksFinished(), 1);
    EXPECT_EQ (fetches.load(), 1);
    EXPECT_EQ (checker.state.load(), (int) UpdateChecker::updateFound);

    // A second checkIfDue starts nothing: after 300 ms of message loop, fetches is still one.
    checker.checkIfDue();
    onlinetest::pumpFor (300);
    EXPECT_EQ (fetches.load(), 1) << "at most one automatic check per process";
    checker.removeChangeListener (&counter);
}

TEST_F (Checker, TheAutomaticCheckFollowsTheSwitch)
{
    serve ("1.2.0");
    setCheckForUpdates (false);
    EXPECT_FALSE (getCheckForUpdates());
    checker.checkIfDue();
    EXPECT_FALSE (checker.autoCheckStarted);

    setCheckForUpdates (true);
    EXPECT_TRUE (getCheckForUpdates());
    checker.checkIfDue();
    EXPECT_TRUE (checker.autoCheckStarted);
    // The automatic check runs on job slot 0 and is done once that slot is free.
    ASSERT_TRUE (onlinetest::pumpUntil ([this] { return ! isJobRunning (0); }));
    EXPECT_EQ (fetches.load(), 1);
}

TEST_F (Checker, FetchesThroughHttpFromTheLoopbackServer)
{
    vamor::test::LoopbackHttpServer server;
    server.serve ("/updates/vamor.json", vamor::test::LoopbackHttpServer::Response::text (
                                             onlinetest::signedText (onlinetest::makeDocument ("1.2.0"))));
    kest::settings::write (keys::updateUrl, server.url ("/updates/vamor.json"));
    // The real HTTP fetch replaces the counting one, so fetches is not used in this test.
    checker.fetch = httpFetch;

    // The fetch gives up after 5 s, which a busy machine can take to serve one
    // request on the loopback: a try that ran out is made again.
    EXPECT_TRUE (vamor::test::waitUntil (60000, [this] { return checker.run (true); }));
    ASSERT_GE (server.requests().size(), 1u);
    // The request names the product, its version and the OS.
    EXPECT_EQ (server.requests().back().header ("User-Agent"), "VAMOR/1.1.3 (Linux)");
}
