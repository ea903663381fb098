#include "kit/files/ReplaceFileContents.h"
#include "tests/support/mounts/ScopedTmpfs.h"

#include <gtest/gtest.h>

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
class ReplaceFileContents : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.createDirectory().wasOk()); }
    void TearDown() override { folder.deleteRecursively(); }

    static juce::Result put (const juce::File& file, const juce::String& text)
    {
        return kest::replaceFileContents (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    juce::StringArray namesInFolder() const
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false, "*"))
            names.add (f.getFileName());
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, ".*"))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("replace-file-contents");
    juce::File target = folder.getChildFile ("Kick.vamor");
};
} // namespace

TEST_F (ReplaceFileContents, ReplacesTheFileInOneStepAndLeavesNothingElse)
{
    ASSERT_TRUE (put (target, "old text").wasOk());
    EXPECT_EQ (target.loadFileAsString(), "old text");

    // A reader that opened the old file goes on reading all of it: the new text is
    // a new file renamed over the name, not written into the old one.
    juce::FileInputStream reader (target);
    ASSERT_TRUE (reader.openedOk());

    ASSERT_TRUE (put (target, "new, longer text").wasOk());
    EXPECT_EQ (target.loadFileAsString(), "new, longer text");
    EXPECT_EQ (reader.readEntireStreamAsString(), "old text");
    EXPECT_EQ (namesInFolder(), juce::StringArray ({ "Kick.vamor" }));
}

// The replaced file keeps who may read it, but its owner always keeps reading
// and writing it: a file at 000 that stayed so would refuse every later read.
TEST_F (ReplaceFileContents, KeepsWhoMayReadTheFileAndItsOwnerReadsAndWrites)
{
    const std::pair<mode_t, mode_t> cases[] = {
        { 0600, 0600 }, { 0640, 0640 }, { 0755, 0755 }, { 0000, 0600 }, { 0400, 0600 }, { 0200, 0600 }, { 0444, 0644 }, { 0070, 0670 },
    };
    for (const auto& [before, after] : cases)
    {
        ASSERT_TRUE (put (target, "old").wasOk());
        ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), before), 0);

        ASSERT_TRUE (put (target, "new").wasOk()) << std::oct << before;
        struct stat st {};
        ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &st), 0);
        EXPECT_EQ (st.st_mode & 07777, after) << std::oct << before;
    }
}

// A file kept in a dotfiles folder and linked into place stays where it is, where
// the caller's policy takes it: the file the links lead to is replaced and the links
// stay links. The new file is written beside that file, so the rename stays on its
// file system.
TEST_F (ReplaceFileContents, ALinkedFileThePolicyTakesIsReplacedWhereItLiesAndTheLinksStay)
{
    const auto dotfiles = folder.getChildFile ("dotfiles");
    ASSERT_TRUE (dotfiles.createDirectory().wasOk());
    const auto real = dotfiles.getChildFile ("settings.xml");
    ASSERT_TRUE (put (real, "old").wasOk());
    ASSERT_EQ (::chmod (real.getFullPathName().toRawUTF8(), 0640), 0);

    const auto link = folder.getChildFile ("settings.xml");
    const auto chain = folder.getChildFile ("chain.xml");
    ASSERT_EQ (::symlink ("dotfiles/settings.xml", link.getFullPathName().toRawUTF8()), 0); // relative, as dotfile managers make them
    ASSERT_TRUE (link.createSymbolicLink (chain, true));

    for (const auto& through : { link, chain })
    {
        const auto text = "through " + through.getFileName();
        juce::StringArray asked;
        const auto policy = [&asked] (const std::string& linked)
        {
            asked.add (juce::File (linked).getFullPathName());
            return true;
        };
        ASSERT_TRUE (kest::replaceFileContents (through, text.toRawUTF8(), text.getNumBytesAsUTF8(), policy).wasOk())
            << through.getFileName();
        EXPECT_EQ (asked, juce::StringArray (real.getFullPathName())) << "asked once, with the file the links lead to";
        EXPECT_EQ (real.loadFileAsString(), text);
        EXPECT_TRUE (link.isSymbolicLink());
        EXPECT_TRUE (chain.isSymbolicLink());
        EXPECT_EQ (link.getLinkedTarget(), real);
    }

    struct stat st {};
    ASSERT_EQ (::stat (real.getFullPathName().toRawUTF8(), &st), 0);
    EXPECT_EQ (st.st_mode & 0777, 0640u);
    EXPECT_EQ (namesInFolder(), juce::StringArray ({ "chain.xml", "dotfiles", "settings.xml" }));
    juce::StringArray inDotfiles;
    for (const auto& f : dotfiles.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        inDotfiles.add (f.getFileName());
    EXPECT_EQ (inDotfiles, juce::StringArray ("settings.xml"));
}

// Any other link is itself replaced by the new file, and nothing is written where
// it leads: a link the caller gives no policy for or whose file the policy refuses
// (a preset pack's link to a dotfile), and one that leads round in a circle, to a
// folder, to what is no file or into a missing folder, about which the policy is not
// even asked. A link to nothing yet, in a folder that is there, is the policy's to
// take: the file is then made there.
TEST_F (ReplaceFileContents, ALinkThePolicyDoesNotTakeIsItselfReplaced)
{
    const auto elsewhere = folder.getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory().wasOk());
    ASSERT_TRUE (elsewhere.getChildFile (".bashrc").replaceWithText ("export KEEP=1\n", false, false, nullptr));
    ASSERT_TRUE (elsewhere.getChildFile ("Taken").createDirectory().wasOk());
    ASSERT_EQ (::mkfifo (elsewhere.getChildFile ("pipe").getFullPathName().toRawUTF8(), 0600), 0);
    const auto none = std::optional<bool>();

    const struct
    {
        const char* name;
        const char* leadsTo;
        std::optional<bool> policy; // none: no policy given
        bool asked;
        bool writtenThrough;
    } cases[] = {
        { "bashrc.vamor", "elsewhere/.bashrc", none, false, false },
        { "refused.vamor", "elsewhere/.bashrc", false, true, false },
        { "absolute.vamor", "", false, true, false }, // to the same file by its full path
        { "dangling.vamor", "elsewhere/missing.vamor", true, true, true },
        { "dangling-refused.vamor", "elsewhere/refused-missing.vamor", false, true, false },
        { "in-missing-folder.vamor", "Gone/settings.xml", true, false, false },
        { "self.vamor", "self.vamor", true, false, false },
        { "ping.vamor", "pong.vamor", true, false, false },
        { "folder.vamor", "elsewhere/Taken", true, false, false },
        { "fifo.vamor", "elsewhere/pipe", true, false, false },
    };
    for (const auto& c : cases)
    {
        const auto leadsTo = juce::String (c.leadsTo).isEmpty() ? elsewhere.getChildFile (".bashrc").getFullPathName() : juce::String (c.leadsTo);
        ASSERT_EQ (::symlink (leadsTo.toRawUTF8(), folder.getChildFile (c.name).getFullPathName().toRawUTF8()), 0) << c.name;
    }
    ASSERT_EQ (::symlink ("ping.vamor", folder.getChildFile ("pong.vamor").getFullPathName().toRawUTF8()), 0);

    for (const auto& c : cases)
    {
        const auto link = folder.getChildFile (c.name);
        bool asked = false;
        kest::WriteThroughLink policy;
        if (c.policy.has_value())
            policy = [&asked, answer = *c.policy] (const std::string&)
            {
                asked = true;
                return answer;
            };

        const juce::String text ("new preset");
        ASSERT_TRUE (kest::replaceFileContents (link, text.toRawUTF8(), text.getNumBytesAsUTF8(), policy).wasOk()) << c.name;
        EXPECT_EQ (asked, c.asked) << c.name;
        EXPECT_EQ (link.isSymbolicLink(), c.writtenThrough) << c.name;
        EXPECT_EQ (link.loadFileAsString(), text) << c.name;
    }

    EXPECT_EQ (elsewhere.getChildFile (".bashrc").loadFileAsString(), "export KEEP=1\n");
    EXPECT_TRUE (elsewhere.getChildFile ("Taken").isDirectory());
    EXPECT_EQ (elsewhere.getChildFile ("missing.vamor").loadFileAsString(), "new preset");
    EXPECT_FALSE (elsewhere.getChildFile ("refused-missing.vamor").exists());
    EXPECT_FALSE (folder.getChildFile ("Gone").exists());
    EXPECT_TRUE (folder.getChildFile ("pong.vamor").isSymbolicLink()) << "only the link written is replaced";
    juce::StringArray inElsewhere;
    for (const auto& f : elsewhere.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false, "*"))
        inElsewhere.add (f.getFileName());
    inElsewhere.sort (false);
    EXPECT_EQ (inElsewhere, juce::StringArray ({ "Taken", "missing.vamor", "pipe" }));
}

// New files left by writers killed mid-write are removed at the next write into
// the folder, once they are a minute old: only names this writer makes, for
// files of the kind being written, and only regular files.
TEST_F (ReplaceFileContents, StaleNewFilesOfKilledWritersGoAtTheNextWrite)
{
    const struct
    {
        const char* name;
        int ageSeconds;
        bool removed;
    } cases[] = {
        { ".Kick.vamor.1a2b3c4d5e6f-7.tmp", 120, true },
        { ".Other Preset.VAMOR.f-4294967295.tmp", 3600, true },
        { ".Kick.vamor.1a2b3c4d5e6f-8.tmp", 20, false },                // young: may be another writer's
        { ".settings.xml.1a2b3c-0.tmp", 120, false },                   // another kind of file
        { ".Kick.vamor.1A2B3C-7.tmp", 120, false },                     // not a name this writer makes
        { ".Kick.vamor.12345678901234567-7.tmp", 120, false },
        { ".Kick.vamor.1a2b-12345678901.tmp", 120, false },
        { ".Kick.vamor.1a2b-.tmp", 120, false },
        { ".Kick.vamor.-7.tmp", 120, false },
        { "Kick.vamor.1a2b-7.tmp", 120, false },
        { ".Kick.vamor.1a2b-7.tmp.vamor", 120, false },
        { "..1a2b-7.tmp", 120, false },
        { ".Kick.vamor.vamor-rename-0123456789abcdef", 120, false },    // a preset between two names
        { ".Kick.vamor", 120, false },
        { "Snare.vamor", 120, false },
    };

    const auto now = juce::Time::getCurrentTime();
    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (c.name);
        ASSERT_TRUE (file.replaceWithText ("partial")) << c.name;
        ASSERT_TRUE (file.setLastModificationTime (now - juce::RelativeTime::seconds (c.ageSeconds))) << c.name;
    }
    // Not regular files, old and named as this writer names them.
    const auto oldFolder = folder.getChildFile (".Old.vamor.1a2b-3.tmp");
    ASSERT_TRUE (oldFolder.createDirectory().wasOk());
    ASSERT_TRUE (oldFolder.setLastModificationTime (now - juce::RelativeTime::minutes (5)));
    const auto oldLink = folder.getChildFile (".Link.vamor.1a2b-4.tmp").getFullPathName();
    ASSERT_EQ (::symlink ("Snare.vamor", oldLink.toRawUTF8()), 0);
    const struct timespec linkTimes[2] = { { 0, UTIME_OMIT }, { (time_t) (now.toMilliseconds() / 1000) - 300, 0 } };
    ASSERT_EQ (::utimensat (AT_FDCWD, oldLink.toRawUTF8(), linkTimes, AT_SYMLINK_NOFOLLOW), 0);

    ASSERT_TRUE (put (target, "new").wasOk());

    for (const auto& c : cases)
        EXPECT_EQ (folder.getChildFile (c.name).existsAsFile(), ! c.removed) << c.name;
    EXPECT_TRUE (oldFolder.isDirectory());
    EXPECT_TRUE (folder.getChildFile (".Link.vamor.1a2b-4.tmp").isSymbolicLink());
    EXPECT_EQ (target.loadFileAsString(), "new");

    // A file without an extension has its own kind: only its own new files go.
    for (const char* name : { ".notes.1a2b-7.tmp", ".todo.1a2b-7.tmp" })
    {
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("partial"));
        ASSERT_TRUE (folder.getChildFile (name).setLastModificationTime (now - juce::RelativeTime::minutes (2)));
    }
    ASSERT_TRUE (put (folder.getChildFile ("notes"), "text").wasOk());
    EXPECT_FALSE (folder.getChildFile (".notes.1a2b-7.tmp").exists());
    EXPECT_TRUE (folder.getChildFile (".todo.1a2b-7.tmp").existsAsFile());
}

// A link may lead into a folder that is not ours: what looks like a killed writer's
// file there may be another program's. Only the folder of the path written is
// cleared, whether the link is written through or replaced.
TEST_F (ReplaceFileContents, StaleNewFilesAreNeverLookedForWhereALinkLeads)
{
    const auto elsewhere = folder.getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory().wasOk());
    ASSERT_TRUE (put (elsewhere.getChildFile ("Kick.vamor"), "old").wasOk());
    ASSERT_TRUE (put (elsewhere.getChildFile ("notes.txt"), "old").wasOk());
    const auto old = juce::Time::getCurrentTime() - juce::RelativeTime::minutes (5);
    const auto plant = [&old] (const juce::File& file)
    {
        ASSERT_TRUE (file.replaceWithText ("partial"));
        ASSERT_TRUE (file.setLastModificationTime (old));
    };
    plant (elsewhere.getChildFile (".Snare.vamor.1a2b-7.tmp"));
    plant (folder.getChildFile (".Snare.vamor.1a2b-8.tmp"));

    ASSERT_TRUE (elsewhere.getChildFile ("Kick.vamor").createSymbolicLink (target, true));
    ASSERT_TRUE (elsewhere.getChildFile ("notes.txt").createSymbolicLink (folder.getChildFile ("Notes.vamor"), true));
    const auto always = [] (const std::string&) { return true; };
    const auto never = [] (const std::string&) { return false; };
    ASSERT_TRUE (kest::replaceFileContents (target, "through", 7, always).wasOk());
    ASSERT_TRUE (kest::replaceFileContents (folder.getChildFile ("Notes.vamor"), "replaced", 8, never).wasOk());

    EXPECT_EQ (elsewhere.getChildFile ("Kick.vamor").loadFileAsString(), "through");
    EXPECT_EQ (elsewhere.getChildFile ("notes.txt").loadFileAsString(), "old");
    EXPECT_TRUE (elsewhere.getChildFile (".Snare.vamor.1a2b-7.tmp").existsAsFile()) << "not in the folder a link leads to";
    EXPECT_FALSE (folder.getChildFile (".Snare.vamor.1a2b-8.tmp").exists()) << "in the folder written";
}

TEST_F (ReplaceFileContents, FailsWithAReasonAndTouchesNothing)
{
    ASSERT_TRUE (folder.getChildFile ("Taken").createDirectory().wasOk());

    const struct
    {
        const char* name;
        juce::File file;
        const char* reason;
    } cases[] = {
        { "missing folder", folder.getChildFile ("Missing/Kick.vamor"), "the folder does not exist" },
        { "a file where the folder should be", folder.getChildFile ("Kick.vamor/Inner.vamor"), "the folder does not exist" },
        { "a folder at the target", folder.getChildFile ("Taken"), "a folder has that name" },
        { "no name", juce::File(), "the file has no name" },
    };

    ASSERT_TRUE (put (target, "kept").wasOk());
    for (const auto& c : cases)
    {
        const auto result = put (c.file, "text");
        EXPECT_TRUE (result.failed()) << c.name;
        EXPECT_EQ (result.getErrorMessage(), c.reason) << c.name;
    }
    EXPECT_EQ (target.loadFileAsString(), "kept");
    EXPECT_EQ (namesInFolder(), juce::StringArray ({ "Kick.vamor", "Taken" }));
}

TEST_F (ReplaceFileContents, ADiskWithOnePageLeftKeepsTheOldFileWhole)
{
    vamor::test::ScopedTmpfs disk (folder, 64 * 1024);
    if (disk.notPermitted())
        GTEST_SKIP() << disk.error() << " (CI runs as root and runs this)";
    ASSERT_TRUE (disk.isMounted()) << disk.error();

    const auto old = juce::String::repeatedString ("o", 6000);
    ASSERT_TRUE (put (target, old).wasOk());
    ASSERT_TRUE (disk.leaveFree (4096));

    // The first page goes out, the second finds the disk full.
    const auto result = put (target, juce::String::repeatedString ("n", 7000));
    EXPECT_EQ (result.getErrorMessage(), "the disk is full");
    EXPECT_EQ (target.loadFileAsString(), old);
    EXPECT_EQ (namesInFolder(), juce::StringArray ({ "Kick.vamor", "filler" })) << "the part written is removed";
    EXPECT_EQ (disk.freeBytes(), 4096);

    // What fits in the page left is written.
    EXPECT_TRUE (put (target, juce::String::repeatedString ("s", 3000)).wasOk());
    EXPECT_EQ (target.getSize(), 3000);
}
