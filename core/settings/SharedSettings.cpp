#include "core/settings/SharedSettings.h"

#include <juce_events/juce_events.h>

#include <cstdlib>

namespace kest::settings
{
namespace
{
struct Shared
{
    juce::CriticalSection lock;
    std::unique_ptr<juce::PropertiesFile> file;
    bool releaserMade = false;
    bool exitHookMade = false;
};

Shared& shared()
{
    static Shared s;
    return s;
}

// Hands the file object back when the framework shuts down (the last plug-in
// wrapper of the module is gone); a later call makes a new one.
class Releaser : public juce::DeletedAtShutdown
{
public:
    ~Releaser() override
    {
        auto& s = shared();
        const juce::ScopedLock sl (s.lock);
        s.file.reset(); // writes anything still pending
        s.releaserMade = false;
    }
};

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
    return shared().lock;
}

juce::PropertiesFile& file()
{
    auto& s = shared();
    const juce::ScopedLock sl (s.lock);

    if (s.file == nullptr)
    {
        s.file = std::make_unique<juce::PropertiesFile> (settingsFile(), options());

        // A process that ends without the framework's shut-down still releases the object
        // before the framework's own statics (made after this holder) are gone.
        if (! s.exitHookMade)
        {
            s.exitHookMade = true;
            std::atexit ([]
            {
                auto& held = shared();
                const juce::ScopedLock exitLock (held.lock);
                held.file.reset();
            });
        }
    }

    if (! s.releaserMade && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        s.releaserMade = true;
        new Releaser(); // owned by the framework's shut-down list
    }

    return *s.file;
}
} // namespace kest::settings
