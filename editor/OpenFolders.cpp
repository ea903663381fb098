/*
 * Both folder shortcuts go through openFolder. It stops on an empty path, creates the folder, and
 * opens it only if a directory stands there afterwards.
 */
#include "editor/OpenFolders.h"

#include "core/presets/PresetStore.h"
#include "kit/files/OpenExternally.h"
#include "kit/online/Log.h"

namespace corvane::ui
{
void openFolder (const juce::File& folder)
{
    // An empty path returns before createDirectory is tried.
    if (folder.getFullPathName().isEmpty())
        return;

    folder.createDirectory();
    if (folder.isDirectory())
        kest::openExternally (folder.getFullPathName());
}

void openPresetsFolder()
{
    openFolder (userPresetsFolder());
}

void openLogFolder()
{
    openFolder (kest::logFolder());
}
} // namespace corvane::ui
