/*
 * Tests which targets may be handed to the desktop opener and how the opener's outcome is
 * reported. A RecordingLauncher collects each call as "program|target" in most tests. The last
 * test instead puts a script named xdg-open first on PATH to see what the real launch passes.
 */
#include "OnlineTestSupport.h"
#include "kit/files/DownloadLink.h"
#include "kit/files/OpenExternally.h"
#include "tests/support/JuceTestEnvironment.h"
#include "tests/support/RecordingLauncher.h"

#include <gtest/gtest.h>

#include <cstdlib>

using vamor::test::RecordingLauncher;

TEST (DownloadLink, OnlyPlainHttpsAddressesPass)
{
    const std::pair<juce::String, bool> cases[] = {
        { "HTTPS://a", true },
        { "https://kestdsp.example/get/vamor-1.2.0.tar.gz", true },
        { "https://dl.kestdsp.example:8443/a/b?x=1&y=a%20b#part", true },
        { "https://h.example/~user/a_b,c;d!e@f+g=h:i", true },
        { "https://h.example/" + juce::String::repeatedString ("a", 2048 - 18), true },
        { "https://h.example/" + juce::String::repeatedString ("a", 2048 - 17), false },
        { "https://", false },
        { "http://kestdsp.example/x", false },
        { "ftp://kestdsp.example/x", false },
        { " https://kestdsp.example/x", false },
        { "https://kestdsp.example/a b", false },
        { "https://kestdsp.example/\"; rm -rf ~; \"", false },
        { "https://kestdsp.example/'$(id)'", false },
        { "https://kestdsp.example/`id`", false },
        { "https://kestdsp.example/a\nb", false },
        { "https://kestdsp.example/<script>", false },
        { "https://kestdsp.example/a|b", false },
        { "https://kestdsp.example/a\\b", false },
        { "https://kestdsp.example/%4", false },
        { "https://kestdsp.example/%zz", false },
        { "https://kestdsp.example/%", false },
        { "https://user@evil.example/", false },
        { "https://kest_dsp.example/", false },
        { "https://kestdsp.example:/x", false },
        { "https://kestdsp.example:123456/x", false },
        { juce::String::fromUTF8 ("https://k\xc3\xa9st.example/"), false },
        { juce::String::fromUTF8 ("https://kestdsp.example/\xc3\xa9"), false },
        { "javascript:alert(1)", false },
        { "", false },
    };

    // Each failure prints at most the first 80 characters of the address, so the long cases stay
    // readable.
    for (const auto& [address, passes] : cases)
        EXPECT_EQ (kest::isDownloadLink (address), passes) << address.substring (0, 80);

    // The UpdateInfo overload is checked through its download field.
    kest::online::UpdateInfo info;
    info.download = "https://kestdsp.example/get";
    EXPECT_TRUE (kest::isDownloadLink (info));
}

TEST (OpenExternally, HandsOnlyExistingAbsolutePathsAndDownloadLinksToXdgOpen)
{
    RecordingLauncher launcher;
    const auto file = onlinetest::scratchFolder().getChildFile ("manual.pdf");
    file.replaceWithText ("%PDF");
    const auto folder = onlinetest::scratchFolder();

    EXPECT_TRUE (kest::openExternally (file.getFullPathName()));
    EXPECT_TRUE (kest::openExternally (folder.getFullPathName()));
    EXPECT_TRUE (kest::openExternally ("https://kestdsp.example/vamor/manual"));

    // Refused here: a missing file, a relative name, an option-like word, plain http, a link with
    // shell characters and an empty string.
    EXPECT_FALSE (kest::openExternally (folder.getChildFile ("missing.pdf").getFullPathName()));
    EXPECT_FALSE (kest::openExternally ("manual.pdf"));
    EXPECT_FALSE (kest::openExternally ("--help"));
    EXPECT_FALSE (kest::openExternally ("http://kestdsp.example/"));
    EXPECT_FALSE (kest::openExternally ("https://kestdsp.example/\"; touch /tmp/owned; \""));
    EXPECT_FALSE (kest::openExternally (""));

    // Only the three accepted targets reached the opener, in call order.
    juce::StringArray expected;
    expected.add ("xdg-open|" + file.getFullPathName());
    expected.add ("xdg-open|" + folder.getFullPathName());
    expected.add ("xdg-open|https://kestdsp.example/vamor/manual");
    EXPECT_EQ (launcher.calls, expected);
}

TEST (OpenExternally, ReportsAFailingOpenerLaterOnTheMessageThread)
{
    for (bool fails : { false, true })
    {
        RecordingLauncher launcher;
        if (fails)
            launcher.failing.add ("https://kestdsp.example/");
        bool failed = false;
        ASSERT_TRUE (kest::openExternally ("https://kestdsp.example/", [&] { failed = true; }));
        // The failure callback never runs inside openExternally itself.
        EXPECT_FALSE (failed) << "never at once";

        if (! fails)
        {
            onlinetest::pumpFor (1000);
            EXPECT_FALSE (failed);
        }
        else
        {
            // The failure arrives through the message loop, so the loop is pumped until the
            // callback ran.
            EXPECT_TRUE (onlinetest::pumpUntil ([&] { return failed; }));
        }
    }
}

TEST (OpenExternally, ALauncherThatCannotStartIsAFailure)
{
    // An opener that cannot start makes openExternally return false at once. A failing opener
    // returns true and reports later.
    RecordingLauncher launcher;
    launcher.unstartable.add ("https://kestdsp.example/");
    EXPECT_FALSE (kest::openExternally ("https://kestdsp.example/"));
}

TEST (OpenExternally, TheRealLauncherPassesTheTargetAsOneArgumentWithoutAShell)
{
    // An "xdg-open" of our own, first on PATH, records what it was given.
    const auto bin = onlinetest::scratchFolder().getChildFile ("bin");
    bin.createDirectory();
    const auto record = onlinetest::scratchFolder().getChildFile ("opened.txt");
    const auto fake = bin.getChildFile ("xdg-open");
    // The script writes its argument count and first argument, one per line, to the record file.
    // It exits with 4, a non-zero code the failure callback must report.
    fake.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + record.getFullPathName() + "'\nexit 4\n", false, false, "\n");
    fake.setExecutePermission (true);

    const juce::String oldPath (std::getenv ("PATH"));
    setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);

    // The name holds spaces, quotes, a command substitution and backquotes. If a shell read it,
    // "touch x" would create x in the working directory.
    const auto target = onlinetest::scratchFolder().getChildFile ("a b \"c\" $(touch x) `y`.txt");
    target.replaceWithText ("x");

    bool failed = false;
    ASSERT_TRUE (kest::openExternally (target.getFullPathName(), [&] { failed = true; }));
    EXPECT_TRUE (onlinetest::pumpUntil ([&] { return failed; })) << "exit code 4 is reported";
    setenv ("PATH", oldPath.toRawUTF8(), 1);

    // A count of 1 and the unchanged full path show the target was neither split nor expanded.
    EXPECT_EQ (record.loadFileAsString(), "1\n" + target.getFullPathName() + "\n");
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("x").exists());
}
