// Another process as far as the settings go, for the tests of what one process
// sees while another hangs or cannot read the file:
//
//     vamor-settings-peer hold LOCK_FILE    takes the settings lock and keeps it until it is ended
//     vamor-settings-peer favourite ENTRY   adds ENTRY to the favourites and ends, says "changed"
//                                           first; its end writes the change (for a bounded time)
//     vamor-settings-peer unreadable FILE   changes the settings in FILE, which this user cannot
//                                           read, and says what it saw, one line each

#include "core/presets/PresetStore.h"
#include "core/settings/SettingsStore.h"
#include "kit/files/CrossProcessLock.h"

#include <cstdio>
#include <unistd.h>

namespace
{
int hold (const juce::File& lockFile)
{
    kest::CrossProcessLock lock (lockFile, 20000);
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

int changeUnreadable (const juce::File& file)
{
    kest::settings::SettingsStore store (file);
    say ("favourites: " + store.getValue ("favourites", "none"));

    store.update ([] (juce::PropertySet& s) { s.setValue ("tooltips", false); });
    say ("tooltips: " + juce::String (store.getBoolValue ("tooltips", true) ? "on" : "off"));
    say ("written: " + juce::String (store.flush (20000) ? "yes" : "no"));
    say ("told: " + store.takeSaveFailure());

    store.update ([] (juce::PropertySet& s) { s.setValue ("presetKeepOpen", true); });
    say ("written again: " + juce::String (store.flush (20000) ? "yes" : "no"));
    say ("told again: " + store.takeSaveFailure());
    return 0;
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

    if (command == "unreadable")
        return changeUnreadable (juce::File (argument));
    return 2;
}
