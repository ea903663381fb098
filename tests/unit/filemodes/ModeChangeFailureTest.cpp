#include "core/presets/PresetFile.h"
#include "kit/files/ReplaceFileContents.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

// The writer's change of a new file's mode, made to fail. Our code is a static
// library in this program, so this definition is the one its calls reach; it
// fails while armed and otherwise hands over to the C library's own.
namespace
{
std::atomic<bool> modeChangesFail { false };
std::atomic<int> modeChangesAsked { 0 };
} // namespace

extern "C" int fchmod (int fd, mode_t mode)
{
    modeChangesAsked.fetch_add (1);
    if (modeChangesFail.load())
    {
        errno = EPERM;
        return -1;
    }
    using Fn = int (*) (int, mode_t);
    static const auto next = reinterpret_cast<Fn> (::dlsym (RTLD_NEXT, "fchmod"));
    return next (fd, mode);
}

namespace
{
class ModeChangeFailure : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::umask (022); // new files at 0644, as most desktops make them
        ASSERT_TRUE (folder.createDirectory().wasOk());
    }

    void TearDown() override
    {
        modeChangesFail = false;
        folder.deleteRecursively();
    }

    static mode_t modeOf (const juce::File& file)
    {
        struct stat st {};
        return ::stat (file.getFullPathName().toRawUTF8(), &st) == 0 ? st.st_mode & 07777 : 07777;
    }

    int filesInFolder() const { return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*")
                                     + folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, ".*"); }

    juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("modes");
};
} // namespace

// A private file stays private when no mode can be set: the new file is made its
// owner's alone and needs no change. A file others may read needs its mode set on
// the new file; when that fails, the write fails and the old file stays whole,
// with its mode. A new file takes the usual mode and asks for no change.
TEST_F (ModeChangeFailure, APrivateFileNeverWidensAndAFailedModeChangeIsAFailedWrite)
{
    const struct
    {
        mode_t before;
        bool written;
    } cases[] = {
        { 0600, true }, { 0000, true }, { 0400, true }, { 0644, false }, { 0640, false }, { 0444, false },
    };

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile ("settings.xml");
        ASSERT_TRUE (kest::replaceFileContents (file, "old", 3).wasOk());
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), c.before), 0);

        modeChangesFail = true;
        const auto result = kest::replaceFileContents (file, "new", 3);
        modeChangesFail = false;

        EXPECT_EQ (result.wasOk(), c.written) << std::oct << c.before;
        EXPECT_EQ (file.loadFileAsString(), c.written ? "new" : "old") << std::oct << c.before;
        EXPECT_EQ (modeOf (file), c.written ? 0600 : c.before) << std::oct << c.before;
        if (! c.written)
        {
            EXPECT_EQ (result.getErrorMessage(), "the file's permissions could not be kept") << std::oct << c.before;
        }
        EXPECT_EQ (filesInFolder(), 1) << "no new file left behind, " << std::oct << c.before;
        ASSERT_TRUE (file.deleteFile());
    }

    modeChangesFail = true;
    modeChangesAsked = 0;
    const auto fresh = folder.getChildFile ("Fresh.vamor");
    EXPECT_TRUE (kest::replaceFileContents (fresh, "new", 3).wasOk());
    EXPECT_EQ (modeOf (fresh), 0644);
    EXPECT_EQ (modeChangesAsked.load(), 0);
}

// The same writer under a preset: a private preset keeps its mode.
TEST_F (ModeChangeFailure, APrivatePresetStaysPrivate)
{
    const auto file = folder.getChildFile ("Kick.vamor");
    corvane::PresetRecord record;
    record.name = "Kick";
    record.values.set ("amount", 1.0);
    ASSERT_TRUE (corvane::writePresetFile (file, record));
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0600), 0);

    modeChangesFail = true;
    record.values.set ("amount", 2.0);
    EXPECT_TRUE (corvane::writePresetFile (file, record));
    EXPECT_EQ (modeOf (file), 0600);
    EXPECT_EQ ((double) corvane::readPresetFile (file)->values["amount"], 2.0);
}
