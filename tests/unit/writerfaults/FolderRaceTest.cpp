// On a first run two processes (or both plug-in modules) may make the settings
// folder at once: the one that comes second finds it made, which is as good.

#include "tests/unit/writerfaults/StoreFixture.h"

using kest::settings::SettingsStore;
namespace faults = vamor::test::faults;

using FolderRace = vamor::test::StoreFixture;

TEST_F (FolderRace, AFolderAnotherProcessMadeFirstCountsAsMade)
{
    const struct
    {
        const char* where;
        int slowMs;
    } cases[] = {
        { "a local home", 0 },
        { "a network home, where making a folder takes a while", 20 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        folder.deleteRecursively();
        // Two levels to make, as in a fresh home: the maker's folder and ours.
        const auto nested = folder.getChildFile ("Maker/Product/settings.xml");
        SettingsStore store (nested);

        const auto racedBefore = faults::foldersRaced();
        faults::raceFolderMaking (true, c.slowMs);
        store.update ([] (juce::PropertySet& s) { s.setValue ("tooltips", false); });
        const bool written = store.flush (vamor::test::conditionDeadlineMs);
        faults::raceFolderMaking (false);

        EXPECT_GE (faults::foldersRaced() - racedBefore, 2) << "each folder was made first by the stand-in";
        EXPECT_TRUE (written);
        EXPECT_EQ (store.takeSaveFailure(), "");
        juce::PropertiesFile disk (nested, juce::PropertiesFile::Options());
        EXPECT_EQ (disk.getValue ("tooltips", "(none)"), "0");
    }
}
