#include "core/settings/SettingsLinkTarget.h"
#include "core/settings/SettingsStore.h"
#include "kit/online/Log.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <unistd.h>

using kest::settings::SettingsStore;

// The settings file kept in a dotfiles folder and linked into place is saved where
// it lies, while what it leads to reads as settings (or is not there yet). A link
// to another program's file is replaced by the settings file: that file stays as it was.
namespace
{
class SettingsLinkTarget : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.deleteRecursively();
        dotfiles.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory().wasOk());
        ASSERT_TRUE (dotfiles.createDirectory().wasOk());
    }

    // The store logs each file it kept aside as damaged: the log goes with them.
    void TearDown() override
    {
        folder.deleteRecursively();
        dotfiles.deleteRecursively();
        kest::logFolder().deleteRecursively();
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("linked-settings");
    juce::File dotfiles = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("dotfiles");
    juce::File file = folder.getChildFile ("settings.xml");
};

const char* const settingsText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                                 "  <VALUE name=\"favourites\" val=\"U:Mine\"/>\n</PROPERTIES>\n";
} // namespace

TEST_F (SettingsLinkTarget, TheSettingsFileIsWrittenThroughItsLinkOnlyToSettings)
{
    const struct
    {
        const char* leadsTo; // in the dotfiles folder
        const char* holds;   // nullptr: not there
        bool writtenThrough;
    } cases[] = {
        { "settings.xml", settingsText, true },
        { "new-settings.xml", nullptr, true },
        { "empty.xml", "", true },
        { ".bashrc", "export PATH=\"$HOME/bin:$PATH\"\n", false },
        { "cut-off.xml", "<?xml version=\"1.0\"?>\n<PROPERTIES>\n  <VALUE name=\"favour", false },
        { "other.xml", "<?xml version=\"1.0\"?>\n<config><entry key=\"a\"/></config>\n", false },
    };

    for (const auto& c : cases)
    {
        const auto linked = dotfiles.getChildFile (c.leadsTo);
        if (c.holds != nullptr)
        {
            ASSERT_TRUE (linked.replaceWithText (c.holds, false, false, nullptr)) << c.leadsTo;
        }
        EXPECT_EQ (kest::settings::mayWriteSettingsThrough (linked.getFullPathName().toStdString()), c.writtenThrough) << c.leadsTo;

        file.deleteFile();
        folder.getChildFile ("settings.xml.damaged").deleteFile();
        ASSERT_TRUE (linked.createSymbolicLink (file, true)) << c.leadsTo;
        {
            SettingsStore store (file);
            store.update ([] (juce::PropertySet& s) { s.setValue ("tooltips", false); });
            EXPECT_TRUE (store.flush (vamor::test::conditionDeadlineMs)) << c.leadsTo;
        }

        EXPECT_EQ (file.isSymbolicLink(), c.writtenThrough) << c.leadsTo;
        const juce::PropertiesFile saved (file, juce::PropertiesFile::Options());
        EXPECT_EQ (saved.getValue ("tooltips"), "0") << c.leadsTo;
        if (c.writtenThrough)
        {
            EXPECT_TRUE (linked.loadFileAsString().contains ("tooltips")) << c.leadsTo;
        }
        else
        {
            EXPECT_EQ (linked.loadFileAsString(), c.holds) << c.leadsTo << " stays as it was";
        }
    }
    EXPECT_EQ (juce::PropertiesFile (dotfiles.getChildFile ("settings.xml"), juce::PropertiesFile::Options()).getValue ("favourites"),
               "U:Mine");
}
