#include "core/settings/SharedSettings.h"
#include "core/settings/SettingsStore.h"

namespace kest::settings
{
namespace
{
juce::File settingsFile()
{
    const auto o = options();
   #if JUCE_LINUX || JUCE_BSD
    // JUCE would put the folder straight into HOME; keep it with the other
    // per-user application data (XDG_CONFIG_HOME) instead.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (o.folderName)
        .getChildFile (o.applicationName + o.filenameSuffix);
   #else
    return o.getDefaultFile();
   #endif
}

// This module's view of the file. It holds nothing that needs the framework, so it
// goes with the module's other statics when the module is unloaded or the process
// exits (with instances open or not), writing what is pending for a bounded time:
// the one wait at the module's end. Closing an instance waits for nothing.
SettingsStore& store()
{
    static SettingsStore s (settingsFile());
    return s;
}
} // namespace

juce::PropertiesFile::Options options()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "settings";
    o.filenameSuffix = ".xml";
    o.folderName = juce::String ("Kest DSP") + "/" + "VAMOR";
    o.osxLibrarySubFolder = "Application Support";
    o.commonToAllUsers = false;
    o.ignoreCaseOfKeyNames = false;
    o.doNotSave = false;
    o.millisecondsBeforeSaving = 0;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    o.processLock = nullptr;
    return o;
}

juce::File folder()
{
    return settingsFile().getParentDirectory();
}

juce::CriticalSection& lock()
{
    return store().getLock();
}

juce::String readText (const juce::String& key, const juce::String& fallback)
{
    return store().getValue (key, fallback);
}

bool readBool (const juce::String& key, bool fallback)
{
    return store().getBoolValue (key, fallback);
}

bool contains (const juce::String& key)
{
    return store().containsKey (key);
}

void update (std::function<void (juce::PropertySet&)> change)
{
    store().update (std::move (change));
}

bool updateAndWait (std::function<void (juce::PropertySet&)> change, int timeoutMs)
{
    return store().updateAndWait (std::move (change), timeoutMs);
}

bool flush (int timeoutMs)
{
    return store().flush (timeoutMs);
}

juce::String takeSaveFailure()
{
    return store().takeSaveFailure();
}

juce::String takeRefusal()
{
    return store().takeRefusal();
}

juce::File takeDamagedCopy()
{
    return store().takeDamagedCopy();
}

bool hasSomethingToTell()
{
    return store().hasSomethingToTell();
}
} // namespace kest::settings
