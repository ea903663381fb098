// One instance of the plug-in as far as the settings go: changes the shared
// settings as fast as it can. Each change sets one key of its own (prefix + the
// change's number modulo 50) and counts up a key every writer shares, both in one
// read-modify-write. Exits with 0 when every change was saved.
//
//     vamor-settings-writer PREFIX CHANGES

#include "kit/online/SettingsFile.h"
#include "tests/support/Deadline.h"

#include <cstdlib>

int main (int argc, char** argv)
{
    if (argc != 3)
        return 2;

    const juce::String prefix (argv[1]);
    const int changes = std::atoi (argv[2]);

    for (int i = 0; i < changes; ++i)
    {
        kest::settings::update ([prefix, i] (juce::PropertySet& s)
        {
            s.setValue (prefix + juce::String (i % 50), i);
            s.setValue ("count", s.getIntValue ("count") + 1);
        });
    }
    return kest::settings::flush (vamor::test::conditionDeadlineMs) ? 0 : 1;
}
