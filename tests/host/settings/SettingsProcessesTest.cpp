// Processes sharing the settings file: two changing it at once, as two hosts (or a
// host and its plug-in scanner) with the plug-in open do; one that takes the lock
// and hangs (a host stopped in a debugger, or stuck); and one whose user cannot
// read the file. This program is one instance, and its main thread the message thread.

#include "tests/host/settings/PeerProcess.h"
#include "tests/support/MessageLoop.h"

#include "core/presets/PresetStore.h"
#include "core/settings/SettingsStore.h"
#include "core/settings/SharedSettings.h"
#include "kit/files/CrossProcessLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
using vamor::test::PeerProcess;
using vamor::test::waitUntil;

// Generous: a busy machine.
constexpr int deadlineMs = 30000;

juce::File settingsFile()
{
    return kest::settings::folder().getChildFile ("settings.xml");
}

juce::PropertiesFile onDisk()
{
    return juce::PropertiesFile (settingsFile(), kest::settings::options());
}

// Sorted, one line.
juce::String favouritesOnDisk()
{
    auto list = juce::StringArray::fromLines (onDisk().getValue (kest::settings::keys::favourites));
    list.removeEmptyStrings();
    list.sort (false);
    return list.joinIntoString (" ");
}

// Another process that has taken the settings lock and hangs while it holds it.
class HungHolder
{
public:
    HungHolder()
    {
        const auto lockFile = kest::settings::SettingsStore::lockFileFor (settingsFile());
        holding = waitUntil (deadlineMs, [&] { return kest::CrossProcessLock (lockFile, 0).isLocked() == false; })
               && process.stop();
    }

    bool isHolding() const noexcept { return holding; }

    // The lock goes with the process.
    void end() { process.end(); }
    bool hasEnded() { return process.hasEnded(); }

private:
    PeerProcess process { { VAMOR_SETTINGS_PEER, "hold",
                            kest::settings::SettingsStore::lockFileFor (settingsFile()).getFullPathName() } };
    bool holding = false;
};

// Ends the holder after delayMs, or sooner when told to.
class DelayedRelease
{
public:
    DelayedRelease (HungHolder& holder, int delayMs)
        : thread ([this, &holder, delayMs]
          {
              {
                  std::unique_lock<std::mutex> sl (mutex);
                  told.wait_for (sl, std::chrono::milliseconds (delayMs), [this] { return finished; });
              }
              released = true;
              holder.end();
          })
    {
    }

    ~DelayedRelease() { now(); }

    void now()
    {
        {
            const std::lock_guard<std::mutex> sl (mutex);
            finished = true;
        }
        told.notify_all();
        if (thread.joinable())
            thread.join();
    }

    bool hasHappened() const noexcept { return released.load(); }

private:
    std::mutex mutex;
    std::condition_variable told;
    bool finished = false;
    std::atomic<bool> released { false };
    std::thread thread;
};

void clearSettings()
{
    kest::settings::update ([] (juce::PropertySet& s) { s.clear(); });
    ASSERT_TRUE (kest::settings::flush (deadlineMs));
}
} // namespace

TEST (SettingsProcesses, TwoProcessesChangingAtOnceLoseNothing)
{
    constexpr int changes = 1000;
    kest::settings::remove ("count");
    ASSERT_TRUE (kest::settings::flush (deadlineMs));

    juce::ChildProcess first, second;
    ASSERT_TRUE (first.start (juce::StringArray { VAMOR_SETTINGS_WRITER, "first-", juce::String (changes) }));
    ASSERT_TRUE (second.start (juce::StringArray { VAMOR_SETTINGS_WRITER, "second-", juce::String (changes) }));
    ASSERT_TRUE (first.waitForProcessToFinish (120000));
    ASSERT_TRUE (second.waitForProcessToFinish (120000));
    EXPECT_EQ (first.getExitCode(), 0u) << "every change of the first was saved";
    EXPECT_EQ (second.getExitCode(), 0u);

    auto disk = onDisk();
    EXPECT_EQ (disk.getIntValue ("count"), 2 * changes) << "no change was made on a stale copy";
    for (int k = 0; k < 50; ++k)
    {
        EXPECT_EQ (disk.getIntValue ("first-" + juce::String (k), -1), changes - 50 + k) << k;
        EXPECT_EQ (disk.getIntValue ("second-" + juce::String (k), -1), changes - 50 + k) << k;
    }
}

// This instance adds a favourite while another process hangs with the lock; the
// hung process goes, another instance adds one, and this one changes something else:
// every favourite is kept, the other's too.
TEST (SettingsProcesses, AChangeHeldUpByAHungProcessKeepsWhatAnotherAddedMeanwhile)
{
    clearSettings();
    corvane::changeFavourites ({ "U:Base" }, {});
    ASSERT_TRUE (waitUntil (deadlineMs, [] { return favouritesOnDisk() == "U:Base"; }));

    {
        HungHolder holder;
        ASSERT_TRUE (holder.isHolding());
        corvane::changeFavourites ({ "U:FromA" }, {});
    }

    PeerProcess other ({ VAMOR_SETTINGS_PEER, "favourite", "U:FromB" });
    ASSERT_TRUE (other.waitForEnd (deadlineMs));
    EXPECT_EQ (other.exitCode(), 0);

    kest::settings::write (kest::settings::keys::tooltips, false);
    ASSERT_TRUE (waitUntil (deadlineMs, [] { return onDisk().getValue (kest::settings::keys::tooltips) == "0"; }));
    EXPECT_EQ (favouritesOnDisk(), "U:Base U:FromA U:FromB");
}

// While another process hangs with the lock, a change and a read on the message thread
// return at once, also while a background job writes (the update check's time). The
// hung process is let go a little before a change would give up waiting for it: a call
// that waited for it at all returns only after that. Once it is gone, the changes
// reach the file.
TEST (SettingsProcesses, TheMessageThreadNeverWaitsForAHungProcess)
{
    namespace keys = kest::settings::keys;
    clearSettings();

    HungHolder holder;
    ASSERT_TRUE (holder.isHolding());

    DelayedRelease release (holder, kest::settings::SettingsStore::lockTimeoutMs - 500);

    kest::settings::write (keys::tooltips, false);
    EXPECT_FALSE (release.hasHappened()) << "the change waited for the hung process";
    EXPECT_FALSE (kest::settings::readBool (keys::tooltips, true)) << "and holds at once";

    std::atomic<bool> jobWrote { false };
    std::thread job ([&]
    {
        kest::settings::write (keys::lastUpdateCheck, "1234567890");
        jobWrote = true;
    });
    // Until the job is done or holds the settings in this module.
    ASSERT_TRUE (waitUntil (deadlineMs, [&]
    {
        if (jobWrote)
            return true;
        if (! kest::settings::lock().tryEnter())
            return true;
        kest::settings::lock().exit();
        return false;
    }));
    EXPECT_EQ (kest::settings::readText (keys::lastUpdateCheck), "1234567890");
    EXPECT_TRUE (kest::settings::readBool (keys::checkForUpdates, true));
    EXPECT_FALSE (release.hasHappened()) << "the reads waited for the hung process";
    job.join();

    release.now();
    ASSERT_TRUE (waitUntil (deadlineMs, [] { return onDisk().getValue (keys::lastUpdateCheck) == "1234567890"; }));
    EXPECT_EQ (onDisk().getValue (keys::tooltips), "0");
}

// A process that ends with a change not yet written writes it on its way out, as soon
// as the lock is free; and when the lock never comes free, it ends anyway, soon.
TEST (SettingsProcesses, AnEndingProcessWritesWhatIsPendingWithinABound)
{
    clearSettings();
    {
        HungHolder holder;
        ASSERT_TRUE (holder.isHolding());
        PeerProcess late ({ VAMOR_SETTINGS_PEER, "favourite", "U:Late" });
        ASSERT_TRUE (waitUntil (deadlineMs, [&] { return late.output().contains ("changed"); }));
        holder.end();
        ASSERT_TRUE (late.waitForEnd (deadlineMs));
        EXPECT_EQ (late.exitCode(), 0);
        EXPECT_EQ (favouritesOnDisk(), "U:Late");
    }
    {
        HungHolder holder;
        ASSERT_TRUE (holder.isHolding());
        PeerProcess lost ({ VAMOR_SETTINGS_PEER, "favourite", "U:Lost" });
        ASSERT_TRUE (lost.waitForEnd (deadlineMs)) << "it does not wait for the hung process for ever";
        EXPECT_FALSE (holder.hasEnded());
        EXPECT_EQ (lost.exitCode(), 0);
        EXPECT_EQ (favouritesOnDisk(), "U:Late");
    }
}

// A settings file this user may not read (mode 000) is not an empty one: a change is
// refused and told once, this run keeps working with it in memory, and the file keeps
// its favourites and its mode. Root reads any file, so as root (CI) the program that
// changes the settings runs as "nobody".
TEST (SettingsProcesses, AFileThisUserCannotReadIsNeitherTakenAsEmptyNorWrittenOver)
{
    char pattern[] = "/tmp/vamor-unreadable.XXXXXX";
    ASSERT_NE (::mkdtemp (pattern), nullptr);
    const juce::File folder (pattern);
    const juce::ScopeGuard removeFolder { [&] { folder.deleteRecursively(); } };
    const auto file = folder.getChildFile ("settings.xml");
    {
        juce::PropertiesFile settings (file, kest::settings::options());
        settings.setValue (kest::settings::keys::favourites, "U:Kick\nF:Room Nuke");
    }
    juce::MemoryBlock before;
    ASSERT_TRUE (file.loadFileAsData (before));

    const bool asRoot = ::geteuid() == 0;
    constexpr uid_t nobody = 65534;
    if (asRoot)
    {
        ASSERT_EQ (::chown (folder.getFullPathName().toRawUTF8(), nobody, nobody), 0);
        ASSERT_EQ (::chown (file.getFullPathName().toRawUTF8(), nobody, nobody), 0);
        ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0755), 0);
    }
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0), 0);

    juce::StringArray command;
    if (asRoot)
        command.addArray ({ "/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups" });
    command.addArray ({ VAMOR_SETTINGS_PEER, "unreadable", file.getFullPathName() });
    PeerProcess change (command);
    ASSERT_TRUE (change.waitForEnd (2 * deadlineMs));
    EXPECT_EQ (change.exitCode(), 0) << change.output();

    EXPECT_EQ (change.output(), "favourites: none\n"
                                "tooltips: off\n"
                                "written: no\n"
                                "told: the settings file cannot be read (permission denied)\n"
                                "written again: no\n"
                                "told again: \n");

    struct stat st {};
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &st), 0);
    EXPECT_EQ (st.st_mode & 07777, 0u) << "the file keeps its mode";
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0600), 0);
    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    EXPECT_EQ (after, before) << "the favourites are still there";

    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    names.sort (false);
    EXPECT_EQ (names.joinIntoString (" "), "settings.xml settings.xml.lock") << "nothing else was written";
}
