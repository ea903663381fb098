// A host that forks without running another program (to scan plug-ins, say) leaves
// the child a copy of the plug-in's memory but none of its threads. The child's end
// must not wait for the parent's settings writer, the child must not keep the lock
// the parent held at the fork, and a change the child makes is written by a writer
// of its own. This program forks itself as such a host.

#include "tests/host/settings/HeldSync.h"
#include "tests/support/FileInPlaceOfFolder.h"
#include "tests/support/MessageLoop.h"

#include "core/settings/SettingsStore.h"
#include "core/settings/SharedSettings.h"
#include "kit/files/CrossProcessLock.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using vamor::test::conditionDeadlineMs;

juce::File settingsFile()
{
    return kest::settings::folder().getChildFile ("settings.xml");
}

juce::String onDisk (const juce::File& file, const juce::String& key)
{
    return juce::PropertiesFile (file, kest::settings::options()).getValue (key);
}

// A child of this process, forked as such a host forks. It waits until the parent
// says go (a byte through a pipe), runs `inChild` and ends through exit(), so that
// the process's statics go as in the host's child, the shared settings store among
// them. Ended when still there at the end of the test.
class ForkedChild
{
public:
    explicit ForkedChild (std::function<int()> inChild)
    {
        if (::pipe (go) != 0)
            return;

        pid = ::fork();
        if (pid == 0)
        {
            vamor::test::forgetHeldSync();
            ::close (go[1]);
            char byte = 0;
            const bool told = ::read (go[0], &byte, 1) == 1;
            std::exit (told ? inChild() : 2);
        }
        ::close (go[0]);
    }

    ~ForkedChild()
    {
        ::close (go[1]);
        if (pid > 0 && ! ended)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, &status, 0);
        }
    }

    bool started() const noexcept { return pid > 0; }

    void tellToGo() { [[maybe_unused]] const auto written = ::write (go[1], "g", 1); }

    // Its exit code once it has ended within the tests' deadline; -1 when it has not
    // (then it hangs) or a signal ended it.
    int waitForEnd()
    {
        ended = vamor::test::waitUntil (conditionDeadlineMs, [this] { return ::waitpid (pid, &status, WNOHANG) == pid; });
        return ended && WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }

private:
    pid_t pid = -1;
    int go[2] { -1, -1 };
    int status = 0;
    bool ended = false;
};

// The child's own change, written by a writer of its own before it ends.
int changeAndEnd()
{
    kest::settings::write ("child", (int) ::getpid());
    return kest::settings::flush (conditionDeadlineMs) ? 0 : 3;
}

class SettingsFork : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kest::settings::update ([] (juce::PropertySet& s) { s.clear(); });
        ASSERT_TRUE (kest::settings::flush (conditionDeadlineMs));
    }
};
} // namespace

// Forked after a change has been written (the writer idle, or ending), and while the
// writer waits to try a failed write again (its thread waiting for the gap to pass):
// the child's end waits for neither, and its own change is written.
TEST_F (SettingsFork, AChildEndsAtOnceAndWritesItsOwnChange)
{
    for (const bool failing : { false, true })
    {
        SCOPED_TRACE (failing ? "the writer waits to try again" : "the change is written");
        std::optional<vamor::test::FileInPlaceOfFolder> blocked;
        if (failing)
        {
            ASSERT_TRUE (blocked.emplace (kest::settings::folder()).isInPlace());
        }
        kest::settings::write ("parent", failing ? "2" : "1");
        ASSERT_NE (kest::settings::flush (conditionDeadlineMs), failing);

        ForkedChild child (changeAndEnd);
        ASSERT_TRUE (child.started());
        ASSERT_TRUE (! blocked.has_value() || blocked->putBack());
        child.tellToGo();
        EXPECT_EQ (child.waitForEnd(), 0) << "-1: the child hangs at its end (or died); 3: its change was not written";
        EXPECT_NE (onDisk (settingsFile(), "child"), "");

        ASSERT_TRUE (kest::settings::flush (conditionDeadlineMs));
        EXPECT_EQ (onDisk (settingsFile(), "parent"), failing ? "2" : "1");
    }
}

// Forked while the parent's writer holds the lock (its sync held up): once the
// parent's write is done the lock is free for everyone while the child lives on,
// and the child can write when it comes to it.
TEST_F (SettingsFork, AChildForkedDuringAWriteDoesNotKeepTheLock)
{
    vamor::test::holdNextSync();
    kest::settings::write ("parent", "1");
    ASSERT_TRUE (vamor::test::waitForHeldSync());

    ForkedChild child (changeAndEnd);
    ASSERT_TRUE (child.started());
    vamor::test::releaseSync();
    ASSERT_TRUE (kest::settings::flush (conditionDeadlineMs));
    EXPECT_EQ (onDisk (settingsFile(), "parent"), "1");

    const auto lockFile = kest::settings::SettingsStore::lockFileFor (settingsFile());
    EXPECT_TRUE (vamor::test::waitUntil (conditionDeadlineMs, [&] { return kest::CrossProcessLock (lockFile, 0).isLocked(); }))
        << "the child, which waits, keeps the lock the parent held";

    child.tellToGo();
    EXPECT_EQ (child.waitForEnd(), 0);
    EXPECT_NE (onDisk (settingsFile(), "child"), "");
}
