#include "core/presets/UserPresetCache.h"
#include "core/presets/PresetFile.h"
#include "core/presets/PresetStore.h"
#include "core/presets/RenameTemporary.h"

#include <algorithm>
#include <chrono>

#if JUCE_WINDOWS
 #include <filesystem>
#else
 #include <dirent.h>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace corvane
{
#if ! JUCE_WINDOWS
namespace
{
UserPresetCache::Stamp stampFrom (const struct stat& info)
{
    return { S_ISREG (info.st_mode), (juce::int64) info.st_size,
             (juce::int64) info.st_mtim.tv_sec * 1000000000 + (juce::int64) info.st_mtim.tv_nsec };
}
} // namespace
#endif

UserPresetCache::UserPresetCache (Reader r)
{
    setReader (std::move (r));
}

UserPresetCache& UserPresetCache::shared()
{
    static UserPresetCache cache;
    return cache;
}

void UserPresetCache::setReader (Reader newReader)
{
    const juce::ScopedLock sl (lock);
    reader = newReader ? std::move (newReader) : Reader ([] (const UserPresetPath& file) { return readPresetFile (file); });
}

void UserPresetCache::clear()
{
    const juce::ScopedLock sl (lock);
    kept.clear();
    namesTrusted = false;
    orderedFiles.reset();
}

// Nanoseconds, not the framework's whole seconds: a preset rewritten with the same
// size within one second (another instance saving it again) must still be seen.
UserPresetCache::Stamp UserPresetCache::stampOf (const std::string& filePath)
{
    Stamp stamp;
   #if JUCE_WINDOWS
    std::error_code error;
    const auto path = std::filesystem::u8path (filePath);
    stamp.regular = std::filesystem::is_regular_file (path, error);
    if (stamp.regular)
    {
        stamp.size = (juce::int64) std::filesystem::file_size (path, error);
        stamp.modifiedNs = (juce::int64) std::filesystem::last_write_time (path, error).time_since_epoch().count();
    }
   #else
    struct stat info;
    if (::stat (filePath.c_str(), &info) == 0)
        stamp = stampFrom (info);
   #endif
    return stamp;
}

std::shared_ptr<const PresetRecord> UserPresetCache::read (const UserPresetPath& file, const Stamp& stamp)
{
    // A FIFO or device named like a preset is never opened.
    if (! stamp.regular)
        return {};

    if (auto record = reader (file))
        return std::make_shared<const PresetRecord> (std::move (*record));
    return {};
}

// The same files as listUserPresets, with one stat each and no juce::File per
// entry until the order is known.
std::vector<UserPresetCache::Found> UserPresetCache::scan (const juce::File& folder, bool& renamesWaiting)
{
    std::vector<Found> found;
   #if JUCE_WINDOWS
    juce::ignoreUnused (renamesWaiting);
    for (const auto& file : listUserPresets())
        found.push_back ({ file.getFileName().toStdString(), stampOf (file.getFullPathName().toStdString()) });
   #else
    DIR* dir = ::opendir (folder.getFullPathName().toRawUTF8());
    if (dir == nullptr)
        return found;

    bool interruptedRename = false;
    while (const auto* e = ::readdir (dir))
    {
        // The framework's wildcard match ignores case here too.
        if (! hasPresetExtension (e->d_name))
        {
            interruptedRename = interruptedRename || (e->d_name[0] == '.' && isRenameTemporary (e->d_name));
            continue;
        }

        // As the framework's listing: links are followed, folders left out, and an
        // entry that cannot be examined (a dangling link) still counts as a file.
        struct stat info;
        Stamp stamp;
        if (::fstatat (::dirfd (dir), e->d_name, &info, 0) == 0)
        {
            if (S_ISDIR (info.st_mode))
                continue;
            stamp = stampFrom (info);
        }
        found.push_back ({ e->d_name, stamp });
    }
    ::closedir (dir);

    // A preset left under a temporary name is listed under its own once more.
    if (interruptedRename && restoreInterruptedRenames (folder.getFullPathName().toStdString(), renamesWaiting))
        return scan (folder, renamesWaiting);
   #endif
    return found;
}

#if ! JUCE_WINDOWS
// The kept names again, each examined anew (a file rewritten in place keeps the
// folder as it was), without reading the folder.
std::vector<UserPresetCache::Found> UserPresetCache::restat (const juce::File& folder, const std::vector<std::string>& names)
{
    std::vector<Found> found;
    const int dir = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return found;

    found.reserve (names.size());
    for (const auto& name : names)
    {
        struct stat info;
        Stamp stamp;
        if (::fstatat (dir, name.c_str(), &info, 0) == 0)
        {
            if (S_ISDIR (info.st_mode))
                continue;
            stamp = stampFrom (info);
        }
        found.push_back ({ name, stamp });
    }
    ::close (dir);
    return found;
}

UserPresetCache::FolderStamp UserPresetCache::folderStampOf (const juce::File& folder)
{
    struct stat info;
    if (::stat (folder.getFullPathName().toRawUTF8(), &info) != 0)
        return {};
    return { true, (juce::int64) info.st_ino, (juce::int64) info.st_size,
             (juce::int64) info.st_mtim.tv_sec * 1000000000 + (juce::int64) info.st_mtim.tv_nsec,
             (juce::int64) info.st_ctim.tv_sec * 1000000000 + (juce::int64) info.st_ctim.tv_nsec };
}
#endif

std::vector<UserPresetCache::Entry> UserPresetCache::list()
{
    const auto folder = userPresetsFolder();

    // Reading a folder of 10,000 names costs more than all the rest of a listing.
    // Its names are taken as kept while the folder's own stamp is as it was, and
    // that stamp was already old when the names were read: a change made in the
    // same tick of the file system's clock as the reading would leave it alone.
    std::vector<Found> found;
   #if JUCE_WINDOWS
    bool renamesWaiting = false;
    found = scan (folder, renamesWaiting);
   #else
    const auto folderStamp = folderStampOf (folder);
    std::vector<std::string> keptNames;
    {
        const juce::ScopedLock sl (lock);
        if (folderStamp.valid && namesTrusted && folderStamp == listedFolder)
            keptNames = sortedNames;
    }

    // A rename's temporary left alone for now is looked at again by the next listing.
    const bool reuse = ! keptNames.empty();
    bool renamesWaiting = false;
    found = reuse ? restat (folder, keptNames) : scan (folder, renamesWaiting);
    if (! reuse)
    {
        const auto now = std::chrono::duration_cast<std::chrono::nanoseconds> (
                             std::chrono::system_clock::now().time_since_epoch()).count();
        const juce::ScopedLock sl (lock);
        listedFolder = folderStamp;
        namesTrusted = folderStamp.valid && ! renamesWaiting && (juce::int64) now - folderStamp.modifiedNs > 2000000000LL;
    }
   #endif
    std::sort (found.begin(), found.end(), [] (const Found& a, const Found& b) { return a.name < b.name; });

    const juce::ScopedLock sl (lock);

    // The natural order costs more than the rest of a refresh; it is kept while
    // the folder holds the same names.
    const bool sameNames = std::equal (found.begin(), found.end(), sortedNames.begin(), sortedNames.end(),
                                       [] (const Found& f, const std::string& n) { return f.name == n; });
    if (! sameNames)
    {
        orderedFiles.reset();
        std::vector<std::pair<juce::String, std::string>> names;
        sortedNames.clear();
        for (const auto& f : found)
        {
            sortedNames.push_back (f.name);
            names.emplace_back (juce::String::fromUTF8 (f.name.data(), (int) f.name.size()), f.name);
        }
        std::sort (names.begin(), names.end(), [] (const auto& a, const auto& b) { return presetFileOrder (a.first, b.first); });
        orderedNames.clear();
        for (auto& n : names)
            orderedNames.push_back (std::move (n.second));
    }

    // Paths are compared as bytes: juce::String comparison decodes every character
    // of the long shared folder prefix, and that dominated the refresh.
    const auto folderPath = (folder.getFullPathName() + juce::File::getSeparatorString()).toStdString();
    std::unordered_map<std::string, Kept> next;
    next.reserve (orderedNames.size());
    std::vector<Entry> entries;
    entries.reserve (orderedNames.size());

    for (const auto& name : orderedNames)
    {
        const auto& stamp = std::lower_bound (found.begin(), found.end(), name,
                                              [] (const Found& f, const std::string& n) { return f.name < n; })->stamp;
        UserPresetPath file { folderPath + name, {} };

        Kept entry;
        if (auto old = kept.find (file.path); old != kept.end() && old->second.stamp == stamp)
        {
            entry = std::move (old->second);
            file.name = entry.name;
        }
        else
        {
            file.name = presetNameOfFileName (name);
            entry = { stamp, read (file, stamp), file.name };
        }

        entries.push_back ({ file, entry.record });
        next.emplace (std::move (file.path), std::move (entry));
    }

    // Files that left the folder are forgotten.
    kept = std::move (next);
    return entries;
}

std::shared_ptr<const std::vector<UserPresetPath>> UserPresetCache::files()
{
   #if ! JUCE_WINDOWS
    const auto folderStamp = folderStampOf (userPresetsFolder());
    {
        const juce::ScopedLock sl (lock);
        if (orderedFiles != nullptr && folderStamp.valid && namesTrusted && folderStamp == listedFolder)
            return orderedFiles;
    }
   #endif

    const auto entries = list();
    auto result = std::make_shared<std::vector<UserPresetPath>>();
    result->reserve (entries.size());
    for (const auto& entry : entries)
        result->push_back (entry.file);

    const juce::ScopedLock sl (lock);
    orderedFiles = result;
    return result;
}

std::shared_ptr<const PresetRecord> UserPresetCache::recordOf (const UserPresetPath& file)
{
    const auto stamp = stampOf (file.path);
    {
        const juce::ScopedLock sl (lock);
        if (const auto found = kept.find (file.path); found != kept.end() && found->second.stamp == stamp)
            return found->second.record;
    }

    auto record = read (file, stamp);
    const juce::ScopedLock sl (lock);
    kept[file.path] = { stamp, record, file.name };
    return record;
}

void UserPresetCache::noteWritten (const std::string& path, const PresetRecord& record)
{
    const juce::ScopedLock sl (lock);
    namesTrusted = false; // a new name may have come with it
    orderedFiles.reset();
    kept[path] = { stampOf (path), std::make_shared<const PresetRecord> (record), presetNameOfFileName (fileNameOfPath (path)) };
}

void UserPresetCache::noteRenamed (const std::string& from, const std::string& to, const juce::String& newName)
{
    const juce::ScopedLock sl (lock);
    namesTrusted = false;
    orderedFiles.reset();
    const auto found = kept.find (from);
    if (found == kept.end())
        return;

    auto entry = std::move (found->second);
    kept.erase (found);

    // The rename wrote the new name into the file; the rest of the record is as kept.
    if (entry.record != nullptr)
    {
        auto renamed = *entry.record;
        renamed.name = newName;
        entry.record = std::make_shared<const PresetRecord> (std::move (renamed));
    }
    entry.stamp = stampOf (to);
    entry.name = presetNameOfFileName (fileNameOfPath (to));
    kept[to] = std::move (entry);
}

void UserPresetCache::noteRemoved (const std::string& path)
{
    const juce::ScopedLock sl (lock);
    namesTrusted = false;
    orderedFiles.reset();
    kept.erase (path);
}
} // namespace corvane
