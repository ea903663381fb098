#pragma once

#include "core/presets/PresetRecord.h"
#include "core/presets/UserPresetPath.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvane
{
// The parsed user presets, kept per file so that listing the presets folder
// again re-reads only the files whose size or modification time changed. The
// program's own renames, deletes and saves update their entries at once.
// One process-wide instance (shared); message thread, guarded all the same.
class UserPresetCache
{
public:
    using Reader = std::function<std::optional<PresetRecord> (const UserPresetPath&)>;

    struct Entry
    {
        UserPresetPath file; // by its path's bytes, which need not be UTF-8
        std::shared_ptr<const PresetRecord> record; // null: the file could not be read
    };

    // An empty reader reads with readPresetFile.
    explicit UserPresetCache (Reader reader = {});

    static UserPresetCache& shared();

    // Every file that listUserPresets gives, in that order, with its record.
    std::vector<Entry> list();

    // The same files without their records, for a step to the next preset: while
    // the folder is as it was, no file is examined and the folder is not read.
    std::shared_ptr<const std::vector<UserPresetPath>> files();
    // One file's record, read only when the file changed since it was kept;
    // null when it cannot be read.
    std::shared_ptr<const PresetRecord> recordOf (const UserPresetPath& file);

    void noteWritten (const std::string& path, const PresetRecord& record);
    void noteRenamed (const std::string& from, const std::string& to, const juce::String& newName);
    void noteRemoved (const std::string& path);

    // Tests and the benchmark count reads through their own reader; empty restores the default.
    void setReader (Reader newReader);
    void clear();

    // What a listing compares to see whether a file changed.
    struct Stamp
    {
        bool regular = false;
        juce::int64 size = -1;
        juce::int64 modifiedNs = 0;

        bool operator== (const Stamp& o) const
        {
            return regular == o.regular && size == o.size && modifiedNs == o.modifiedNs;
        }
    };

private:
    struct Kept
    {
        Stamp stamp;
        std::shared_ptr<const PresetRecord> record;
        juce::String name; // decoded once: 10,000 names cost more than the rest of a listing
    };

    struct Found
    {
        std::string name; // UTF-8, as the folder gives it
        Stamp stamp;
    };

    // The presets folder's own stamp: it changes when a name comes, goes or changes.
    struct FolderStamp
    {
        bool valid = false;
        juce::int64 inode = 0, size = 0, modifiedNs = 0, changedNs = 0;

        bool operator== (const FolderStamp& o) const
        {
            return valid == o.valid && inode == o.inode && size == o.size && modifiedNs == o.modifiedNs && changedNs == o.changedNs;
        }
    };

    static Stamp stampOf (const std::string& path);
    // `renamesWaiting`: a rename's temporary was left alone for now (see restoreInterruptedRenames).
    static std::vector<Found> scan (const juce::File& folder, bool& renamesWaiting);
    static std::vector<Found> restat (const juce::File& folder, const std::vector<std::string>& names);
    static FolderStamp folderStampOf (const juce::File& folder);
    std::shared_ptr<const PresetRecord> read (const UserPresetPath& file, const Stamp& stamp);

    juce::CriticalSection lock;
    Reader reader;
    std::unordered_map<std::string, Kept> kept;      // by full path
    std::vector<std::string> sortedNames, orderedNames; // the last listing's names, by bytes and in natural order
    FolderStamp listedFolder; // the folder's stamp when its names were last read
    bool namesTrusted = false; // that stamp was old enough then to show any later change
    std::shared_ptr<const std::vector<UserPresetPath>> orderedFiles; // of the names above; null when they changed

    JUCE_DECLARE_NON_COPYABLE (UserPresetCache)
};
} // namespace corvane
