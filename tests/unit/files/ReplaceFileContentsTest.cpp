#include "kit/files/ReplaceFileContents.h"
#include "tests/support/mounts/ScopedTmpfs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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

TEST_F (ReplaceFileContents, KeepsWhoMayReadTheFile)
{
    ASSERT_TRUE (put (target, "old").wasOk());
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0600), 0);

    ASSERT_TRUE (put (target, "new").wasOk());
    struct stat st {};
    ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &st), 0);
    EXPECT_EQ (st.st_mode & 0777, 0600u);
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
