// Another process as far as the settings go, for the tests of what one process
// sees while another hangs, cannot read the file, or ends in the middle of a write:
//
//     vamor-settings-peer hold LOCK_FILE      takes the settings lock and keeps it until it is ended
//     vamor-settings-peer favourite ENTRY     adds ENTRY to the favourites and ends, says "changed"
//                                             first; its end writes the change (for the product's bound)
//     vamor-settings-peer patient ENTRY       the same through a store of its own whose end waits as
//                                             long as a test does: for a hung holder the test lets go
//     vamor-settings-peer unreadable FILE     changes the settings in FILE, which this user cannot
//                                             read, and says what it saw, one line each
//     vamor-settings-peer end-mid-write MODE  adds two favourites, the second while the first is
//                                             being written (its sync held until then, then slow),
//                                             and ends at once; MODE "closed" with no instance,
//                                             "open" with a plug-in instance still open, as a host
//                                             that exits without closing it

#include "tests/host/settings/HeldSync.h"
#include "tests/support/Deadline.h"

#include "core/VamorProcessor.h"
#include "core/presets/PresetStore.h"
#include "core/settings/SettingsStore.h"
#include "core/settings/SharedSettings.h"
#include "kit/files/CrossProcessLock.h"

#include <cstdio>
#include <unistd.h>

namespace
{
int hold (const juce::File& lockFile)
{
    kest::CrossProcessLock lock (lockFile, vamor::test::conditionDeadlineMs);
    if (! lock.isLocked())
        return 1;
    for (;;)
        ::pause();
}

void say (const juce::String& line)
{
    std::printf ("%s\n", line.toRawUTF8());
    std::fflush (stdout);
}

juce::File settingsFile()
{
    return kest::settings::folder().getChildFile ("settings.xml");
}

int addPatiently (const juce::String& entry)
{
    kest::settings::SettingsStore store (settingsFile(), vamor::test::conditionDeadlineMs);
    store.update ([entry] (juce::PropertySet& s)
    {
        auto list = juce::StringArray::fromLines (s.getValue (kest::settings::keys::favourites));
        list.removeEmptyStrings();
        list.addIfNotAlreadyThere (entry);
        s.setValue (kest::settings::keys::favourites, list.joinIntoString ("\n"));
    });
    say ("changed");
    return 0;
}

int changeUnreadable (const juce::File& file)
{
    kest::settings::SettingsStore store (file);
    say ("favourites: " + store.getValue ("favourites", "none"));

    store.update ([] (juce::PropertySet& s) { s.setValue ("tooltips", false); });
    say ("tooltips: " + juce::String (store.getBoolValue ("tooltips", true) ? "on" : "off"));
    say ("written: " + juce::String (store.flush (vamor::test::conditionDeadlineMs) ? "yes" : "no"));
    say ("told: " + store.takeSaveFailure());

    store.update ([] (juce::PropertySet& s) { s.setValue ("presetKeepOpen", true); });
    say ("written again: " + juce::String (store.flush (vamor::test::conditionDeadlineMs) ? "yes" : "no"));
    say ("told again: " + store.takeSaveFailure());
    return 0;
}

int endMidWrite (bool instanceOpen)
{
    if (instanceOpen)
    {
        // Left open, as by a host that exits without closing its plug-ins.
        new juce::ScopedJuceInitialiser_GUI();
        new VamorProcessor();
    }

    // The first sync waits for the second change, then takes as long as a loaded
    // disk's: the process's end begins while the first write still runs.
    vamor::test::holdNextSync (150);
    corvane::changeFavourites ({ "U:First" }, {});
    if (! vamor::test::waitForHeldSync())
        return 1;

    corvane::changeFavourites ({ "U:Second" }, {});
    vamor::test::releaseSync();
    say ("changed");
    std::exit (0);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
        return 2;

    const juce::String command (argv[1]), argument (argv[2]);
    if (command == "hold")
        return hold (juce::File (argument));

    if (command == "favourite")
    {
        corvane::changeFavourites ({ argument }, {});
        say ("changed");
        return 0;
    }

    if (command == "patient")
        return addPatiently (argument);

    if (command == "unreadable")
        return changeUnreadable (juce::File (argument));

    if (command == "end-mid-write")
        return endMidWrite (argument == "open");
    return 2;
}
