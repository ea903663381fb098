#include "core/presets/RenameTemporary.h"
#include "core/presets/PresetFile.h"
#include "core/presets/PresetStore.h"
#include "core/xml/StrictUtf8.h"
#include "kit/online/Log.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <map>
#include <mutex>

#if JUCE_WINDOWS
 #include <filesystem>
#else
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

constexpr std::time_t leftAloneSeconds = 60;
std::atomic<int> clockAheadSeconds { 0 };

// What a temporary is compared by: while this stays, so does what it stands for.
struct Stamp
{
    juce::uint64 device = 0, inode = 0;
    juce::int64 size = -1, modifiedNs = 0;
    std::time_t changed = 0; // the last change of the file or of its name

    bool sameFile (const Stamp& o) const
    {
        return device == o.device && inode == o.inode && size == o.size && modifiedNs == o.modifiedNs;
    }
};

// A file or a link (a preset that is a link is renamed as one), never a folder.
bool stampOfPreset (const std::string& path, Stamp& stamp)
{
   #if JUCE_WINDOWS
    std::error_code error;
    const auto native = std::filesystem::u8path (path);
    if (! std::filesystem::is_regular_file (native, error))
        return false;
    stamp.size = (juce::int64) std::filesystem::file_size (native, error);
    stamp.modifiedNs = (juce::int64) std::filesystem::last_write_time (native, error).time_since_epoch().count();
    stamp.changed = 0;
    return true;
   #else
    struct stat info;
    if (::lstat (path.c_str(), &info) != 0 || ! (S_ISREG (info.st_mode) || S_ISLNK (info.st_mode)))
        return false;
    stamp = { (juce::uint64) info.st_dev, (juce::uint64) info.st_ino, (juce::int64) info.st_size,
              (juce::int64) info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec,
              std::max (info.st_mtim.tv_sec, info.st_ctim.tv_sec) };
    return true;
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

// A file name the save path itself writes: a cleaned name it takes, then ".vamor"
// as it writes it. "Kick.VAMOR" would list beside a "Kick.vamor", and "..vamor"
// would be a preset named ".".
bool isNameASaveWrites (const std::string& fileName)
{
    const std::string extension (".vamor");
    if (fileName.size() <= extension.size() || fileName.compare (fileName.size() - extension.size(), extension.size(), extension) != 0)
        return false;

    const auto stem = fileName.substr (0, fileName.size() - extension.size());
    if (! isStrictUtf8 (stem.data(), stem.size()))
        return false;
    const auto name = juce::String::fromUTF8 (stem.data(), (int) stem.size());
    return sanitisePresetName (name) == name && userPresetFile (name) != juce::File();
}

// The file name a temporary gives back, or empty (and a line in the log) when it
// gives back none.
std::string nameToGiveBack (const std::string& temporary, const std::string& path)
{
    auto original = originalFileName (temporary);
    if (original.empty())
        original = nameWrittenInside (path);

    if (! original.empty() && isNameASaveWrites (original))
        return original;

    kest::log ("Preset kept hidden as " + textOfBytes (temporary.data(), temporary.size()) + ": "
               + (original.empty() ? juce::String ("it holds no name a preset can have")
                                   : "a preset is never saved as " + textOfBytes (original.data(), original.size())));
    return {};
}

// Temporaries already looked at, by path: one that stays as it was is not read
// again at each listing (a folder of them took seconds), nor logged again.
struct Looked
{
    Stamp stamp;
    std::string givesBack;
};
std::mutex lookedLock;
std::map<std::string, Looked> looked;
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

bool restoreInterruptedRenames (const std::string& folder, bool& waiting)
{
    const auto separator = std::string (1, (char) juce::File::getSeparatorChar());
    const auto now = std::time (nullptr) + clockAheadSeconds.load();

    std::map<std::string, Looked> known;
    {
        const std::lock_guard<std::mutex> sl (lookedLock);
        known.swap (looked);
    }

    std::map<std::string, Looked> stillThere;
    bool restored = false;
    for (const auto& temporary : entriesOfFolder (folder, isRenameTemporary))
    {
        const auto path = folder + separator + temporary;
        Stamp stamp;
        if (! stampOfPreset (path, stamp))
            continue;

        // Renamed a moment ago: another process may be about to take it on to its new name.
        if (now - stamp.changed < leftAloneSeconds)
        {
            waiting = true;
            continue;
        }

        const auto before = known.find (path);
        const auto original = before != known.end() && before->second.stamp.sameFile (stamp) ? before->second.givesBack
                                                                                              : nameToGiveBack (temporary, path);

        // Never onto a preset that has the name now (in any case where the drive
        // ignores it, or with the extension in another case): that may be the
        // user's newer preset.
        const auto target = folder + separator + original;
        if (! original.empty() && existingPresetFile (target).empty() && renameWithoutReplacing (path, target) == 0)
        {
            restored = true;
            continue;
        }
        stillThere[path] = { stamp, original };
    }

    const std::lock_guard<std::mutex> sl (lookedLock);
    looked = std::move (stillThere);
    return restored;
}

bool restoreInterruptedRenames (const std::string& folder)
{
    bool waiting = false;
    return restoreInterruptedRenames (folder, waiting);
}

void setRenameTemporaryClockAhead (int seconds)
{
    clockAheadSeconds = seconds;
}
} // namespace corvane
