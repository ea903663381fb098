#include "editor/UserManual.h"
#include "kit/files/OpenExternally.h"
#include "kit/online/MakerWebAddress.h"

#include <filesystem>

namespace corvane::ui
{
namespace
{
// Not a folder, a pipe or a device named like the manual; links are followed.
bool isRegularFile (const juce::File& file)
{
    std::error_code error;
    return std::filesystem::is_regular_file (file.getFullPathName().toStdString(), error);
}

// A VST3 bundle keeps its module in Contents/<architecture>/ and its files in Contents/Resources.
juce::File installedManualFolder (const juce::File& moduleFile)
{
    const auto folder = moduleFile.getParentDirectory();
    const auto contents = folder.getParentDirectory();
    if (contents.getFileName() == "Contents")
        return contents.getChildFile ("Resources");

    return folder;
}
} // namespace

juce::String manualFileName()
{
    return "VAMOR-User-Manual.pdf";
}

juce::String manualWebPage()
{
    return juce::String (kest::makerWebAddress) + "/vamor/manual";
}

juce::Array<juce::File> manualLocations (const juce::File& documentsFolder, const juce::File& moduleFile)
{
    return { documentsFolder.getChildFile ("Kest DSP").getChildFile ("VAMOR").getChildFile (manualFileName()),
             installedManualFolder (moduleFile).getChildFile (manualFileName()) };
}

void openFirstManual (juce::Array<juce::File> candidates)
{
    while (! candidates.isEmpty())
    {
        const auto file = candidates.removeAndReturn (0);
        if (! isRegularFile (file))
            continue;

        // The opener's failure (no PDF viewer) is only known when it ends.
        if (kest::openExternally (file.getFullPathName(), [candidates] { openFirstManual (candidates); }))
            return;
    }

    kest::openExternally (manualWebPage());
}

void openUserManual()
{
    openFirstManual (manualLocations (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                      juce::File::getSpecialLocation (juce::File::currentExecutableFile)));
}
} // namespace corvane::ui
