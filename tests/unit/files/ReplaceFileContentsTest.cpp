#include "kit/files/ReplaceFileContents.h"
#include "tests/support/mounts/ScopedTmpfs.h"

#include <gtest/gtest.h>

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

// A file kept in a dotfiles folder and linked into place stays where it is: the
// file the links lead to is replaced and the links stay links. The new file is
// written beside that file, so the rename stays on its file system.
TEST_F (ReplaceFileContents, ALinkedFileIsReplacedWhereItLiesAndTheLinksStay)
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
        ASSERT_TRUE (put (through, text).wasOk()) << through.getFileName();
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

// A link that leads nowhere, round in a circle or to what is no file is refused:
// nothing is written and the link stays as it was.
TEST_F (ReplaceFileContents, ALinkToNoFileIsRefusedAndLeftAsItWas)
{
    ASSERT_TRUE (folder.getChildFile ("Taken").createDirectory().wasOk());
    ASSERT_EQ (::mkfifo (folder.getChildFile ("pipe").getFullPathName().toRawUTF8(), 0600), 0);

    const struct
    {
        const char* name;
        const char* leadsTo;
        const char* reason;
    } cases[] = {
        { "dangling.xml", "missing.xml", "the file is a link to a missing file" },
        { "in-missing-folder.xml", "Gone/settings.xml", "the file is a link to a missing file" },
        { "self.xml", "self.xml", "the file is a link that leads round in a circle" },
        { "ping.xml", "pong.xml", "the file is a link that leads round in a circle" },
        { "pong.xml", "ping.xml", "the file is a link that leads round in a circle" },
        { "folder.xml", "Taken", "a folder has that name" },
        { "fifo.xml", "pipe", "the file is a link to something that is not a file" },
    };
    for (const auto& c : cases)
        ASSERT_EQ (::symlink (c.leadsTo, folder.getChildFile (c.name).getFullPathName().toRawUTF8()), 0) << c.name;
    const auto before = namesInFolder();

    for (const auto& c : cases)
    {
        const auto link = folder.getChildFile (c.name);
        EXPECT_EQ (put (link, "text").getErrorMessage(), c.reason) << c.name;
        EXPECT_TRUE (link.isSymbolicLink()) << c.name;
        char leadsTo[256] {};
        EXPECT_EQ (juce::String (leadsTo, (size_t) ::readlink (link.getFullPathName().toRawUTF8(), leadsTo, sizeof (leadsTo) - 1)),
                   c.leadsTo);
    }
    EXPECT_EQ (namesInFolder(), before);
    EXPECT_FALSE (folder.getChildFile ("missing.xml").exists());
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
