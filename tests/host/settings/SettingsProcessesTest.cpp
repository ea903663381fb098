// Processes sharing the settings file: two changing it at once, as two hosts (or a
// host and its plug-in scanner) with the plug-in open do; one that takes the lock
// and hangs (a host stopped in a debugger, or stuck); and one whose user cannot
// read the file. This program is one instance, and its main thread the message thread.

#include "tests/host/settings/LockCalls.h"
#include "tests/host/settings/PeerProcess.h"
#include "tests/support/MessageLoop.h"

#include "core/presets/PresetStore.h"
#include "core/settings/SettingsStore.h"
#include "core/settings/SharedSettings.h"
#include "kit/files/CrossProcessLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
using vamor::test::PeerProcess;
using vamor::test::waitUntil;

constexpr int deadlineMs = vamor::test::conditionDeadlineMs;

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
    ASSERT_TRUE (first.waitForProcessToFinish (deadlineMs));
    ASSERT_TRUE (second.waitForProcessToFinish (deadlineMs));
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
// go on without it: they never even ask for the lock, as a call that waited for it (for
// however short a time) would; also while a background job changes the settings (the
// update check's time). Once the hung process is gone, the changes reach the file.
TEST (SettingsProcesses, TheMessageThreadNeverWaitsForAHungProcess)
{
    namespace keys = kest::settings::keys;
    clearSettings();

    HungHolder holder;
    ASSERT_TRUE (holder.isHolding());
    vamor::test::countLockCallsOnThisThread();

    kest::settings::write (keys::tooltips, false);
    EXPECT_FALSE (kest::settings::readBool (keys::tooltips, true)) << "the change holds at once";

    std::thread job ([] { kest::settings::write (keys::lastUpdateCheck, "1234567890"); });
    EXPECT_TRUE (kest::settings::readBool (keys::checkForUpdates, true));
    job.join();
    EXPECT_EQ (kest::settings::readText (keys::lastUpdateCheck), "1234567890");

    EXPECT_EQ (vamor::test::lockCallsCounted(), 0) << "the message thread asked for the lock";
    EXPECT_FALSE (holder.hasEnded());
    holder.end();
    ASSERT_TRUE (waitUntil (deadlineMs, [] { return onDisk().getValue (keys::lastUpdateCheck) == "1234567890"; }));
    EXPECT_EQ (onDisk().getValue (keys::tooltips), "0");
}

// A process that ends with a change not yet written writes it on its way out, as soon
// as the lock is free (the first peer's end waits as long as this test does, so a
// busy machine cannot make it give up first); and when the lock never comes free, it
// ends anyway, by the product's own bound.
TEST (SettingsProcesses, AnEndingProcessWritesWhatIsPendingWithinABound)
{
    clearSettings();
    {
        HungHolder holder;
        ASSERT_TRUE (holder.isHolding());
        PeerProcess late ({ VAMOR_SETTINGS_PEER, "patient", "U:Late" });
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

// A change made while the one before it is being written, just before the process ends
// (a module unloaded, or a host that exits with an instance still open), is written
// too: the end writes every change made before it, within its bound.
TEST (SettingsProcesses, TheEndWritesAChangeMadeWhileTheLastWriteRan)
{
    for (const char* instance : { "closed", "open" })
    {
        clearSettings();
        PeerProcess peer ({ VAMOR_SETTINGS_PEER, "end-mid-write", instance });
        ASSERT_TRUE (peer.waitForEnd (deadlineMs)) << instance;
        EXPECT_EQ (peer.exitCode(), 0) << instance << ": " << peer.output();
        EXPECT_EQ (favouritesOnDisk(), "U:First U:Second") << "an instance " << instance;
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
