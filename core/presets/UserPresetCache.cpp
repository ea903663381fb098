#include "core/presets/UserPresetCache.h"
#include "core/presets/PresetFile.h"
#include "core/presets/PresetStore.h"

#include <filesystem>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace corvane
{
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
    reader = newReader ? std::move (newReader) : Reader (&readPresetFile);
}

void UserPresetCache::clear()
{
    const juce::ScopedLock sl (lock);
    kept.clear();
}

// Nanoseconds, not the framework's whole seconds: a preset rewritten with the same
// size within one second (another instance saving it again) must still be seen.
UserPresetCache::Stamp UserPresetCache::stampOf (const juce::File& file)
{
    Stamp stamp;
   #if JUCE_WINDOWS
    std::error_code error;
    const std::filesystem::path path (file.getFullPathName().toWideCharPointer());
    stamp.regular = std::filesystem::is_regular_file (path, error);
    if (stamp.regular)
    {
        stamp.size = (juce::int64) std::filesystem::file_size (path, error);
        stamp.modifiedNs = (juce::int64) std::filesystem::last_write_time (path, error).time_since_epoch().count();
    }
   #else
    struct stat info;
    if (::stat (file.getFullPathName().toRawUTF8(), &info) == 0)
    {
        stamp.regular = S_ISREG (info.st_mode);
        stamp.size = (juce::int64) info.st_size;
        stamp.modifiedNs = (juce::int64) info.st_mtim.tv_sec * 1000000000 + (juce::int64) info.st_mtim.tv_nsec;
    }
   #endif
    return stamp;
}

std::shared_ptr<const PresetRecord> UserPresetCache::read (const juce::File& file, const Stamp& stamp)
{
    // A FIFO or device named like a preset is never opened.
    if (! stamp.regular)
        return {};

    if (auto record = reader (file))
        return std::make_shared<const PresetRecord> (std::move (*record));
    return {};
}

std::vector<UserPresetCache::Entry> UserPresetCache::list()
{
    const auto files = listUserPresets();

    const juce::ScopedLock sl (lock);
    std::map<juce::String, Kept> next;
    std::vector<Entry> entries;
    entries.reserve ((size_t) files.size());

    for (const auto& file : files)
    {
        const auto path = file.getFullPathName();
        const auto stamp = stampOf (file);

        Kept entry;
        if (auto found = kept.find (path); found != kept.end() && found->second.stamp == stamp)
            entry = std::move (found->second);
        else
            entry = { stamp, read (file, stamp) };

        entries.push_back ({ file, entry.record });
        next.emplace (path, std::move (entry));
    }

    // Files that left the folder are forgotten.
    kept = std::move (next);
    return entries;
}

void UserPresetCache::noteWritten (const juce::File& file, const PresetRecord& record)
{
    const juce::ScopedLock sl (lock);
    kept[file.getFullPathName()] = { stampOf (file), std::make_shared<const PresetRecord> (record) };
}

void UserPresetCache::noteRenamed (const juce::File& from, const juce::File& to, const juce::String& newName)
{
    const juce::ScopedLock sl (lock);
    const auto found = kept.find (from.getFullPathName());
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
    kept[to.getFullPathName()] = std::move (entry);
}

void UserPresetCache::noteRemoved (const juce::File& file)
{
    const juce::ScopedLock sl (lock);
    kept.erase (file.getFullPathName());
}
} // namespace corvane
