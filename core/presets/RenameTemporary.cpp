#include "core/presets/RenameTemporary.h"
#include "core/presets/PresetFile.h"
#include "core/presets/PresetStore.h"

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace corvane
{
namespace
{
const std::string marker = ".vamor-rename-";
constexpr size_t maxFileNameBytes = 255;

bool isLowerHex (const std::string& text)
{
    return ! text.empty() && text.size() <= 16 && text.find_first_not_of ("0123456789abcdef") == std::string::npos;
}

// The file name a temporary stands for; empty for one of the older form, or no temporary.
std::string originalFileName (const std::string& temporary)
{
    const auto at = temporary.rfind (marker);
    if (temporary.size() < 2 || temporary[0] != '.' || at == std::string::npos || at < 2
        || ! isLowerHex (temporary.substr (at + marker.size())))
        return {};

    const auto original = temporary.substr (1, at - 1);
    return hasPresetExtension (original) && original.size() > 6 ? original : std::string();
}

bool isOlderForm (const std::string& fileName)
{
    return fileName.compare (0, marker.size(), marker) == 0 && isLowerHex (fileName.substr (marker.size()));
}

// A file or a link (a preset that is a link is renamed as one), never a folder.
bool mayBeAPreset (const std::string& path)
{
   #if JUCE_WINDOWS
    return isRegularFileAt (path);
   #else
    struct stat info;
    return ::lstat (path.c_str(), &info) == 0 && (S_ISREG (info.st_mode) || S_ISLNK (info.st_mode));
   #endif
}

// The name an older temporary stands for: the one written inside it, which the
// rename had not yet changed; empty when that gives no usable file name.
std::string nameWrittenInside (const std::string& path)
{
    const auto record = readPresetFile (UserPresetPath { path, {} });
    const auto name = record.has_value() ? sanitisePresetName (record->name) : juce::String();
    return name.isEmpty() ? std::string() : name.toStdString() + ".vamor";
}
} // namespace

std::string renameTemporaryFor (const std::string& path)
{
    const auto name = "." + fileNameOfPath (path) + marker
                    + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()).paddedLeft ('0', 16).toStdString();
    if (name.size() > maxFileNameBytes)
        return {};
    return folderOfPath (path) + std::string (1, (char) juce::File::getSeparatorChar()) + name;
}

bool isRenameTemporary (const std::string& fileName)
{
    return ! originalFileName (fileName).empty() || isOlderForm (fileName);
}

bool restoreInterruptedRenames (const std::string& folder)
{
    const auto separator = std::string (1, (char) juce::File::getSeparatorChar());
    bool restored = false;
    for (const auto& temporary : entriesOfFolder (folder, isRenameTemporary))
    {
        const auto path = folder + separator + temporary;
        if (! mayBeAPreset (path))
            continue;

        auto original = originalFileName (temporary);
        if (original.empty())
            original = nameWrittenInside (path);

        // Never onto a file that has the name now (in any case where the drive
        // ignores it): that may be the user's newer preset.
        const auto target = folder + separator + original;
        if (! original.empty() && ! existsAt (target) && renameWithoutReplacing (path, target) == 0)
            restored = true;
    }
    return restored;
}
} // namespace corvane
