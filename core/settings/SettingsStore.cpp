#include "core/settings/SettingsStore.h"

#include "kit/files/CrossProcessLock.h"
#include "kit/files/ReplaceFileContents.h"
#include "kit/online/Log.h"

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace kest::settings
{
namespace
{
struct FileContents
{
    SettingsStore::Stamp stamp;
    Document document;
};

#if JUCE_WINDOWS
SettingsStore::Stamp stampOf (const juce::File& file)
{
    SettingsStore::Stamp s;
    s.exists = file.existsAsFile();
    if (s.exists)
    {
        s.size = file.getSize();
        s.modified = file.getLastModificationTime().toMilliseconds();
    }
    return s;
}

FileContents readContents (const juce::File& file)
{
    FileContents c;
    c.stamp = stampOf (file);
    if (! c.stamp.exists)
        return c;

    juce::FileInputStream in (file);
    juce::MemoryBlock data;
    if (in.openedOk())
        in.readIntoMemoryBlock (data, (juce::ssize_t) maxFileBytes + 1);
    c.document = readDocument (data.getData(), data.getSize());
    return c;
}
#else
SettingsStore::Stamp stampOf (const struct stat& st)
{
    SettingsStore::Stamp s;
    s.exists = true;
    s.device = (juce::uint64) st.st_dev;
    s.inode = (juce::uint64) st.st_ino;
    s.size = (juce::int64) st.st_size;
    s.modified = (juce::int64) st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec;
    s.changed = (juce::int64) st.st_ctim.tv_sec * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

SettingsStore::Stamp stampOf (const juce::File& file)
{
    struct stat st {};
    if (::stat (file.getFullPathName().toRawUTF8(), &st) != 0)
        return {};
    return stampOf (st);
}

Document notAFile()
{
    Document d;
    d.kind = Document::Kind::damaged;
    d.problem = "not a file";
    return d;
}

// The stamp is that of the file actually read (it may be replaced meanwhile). Only a
// regular file is read, never more than the bound: a larger one is refused unread.
FileContents readContents (const juce::File& file)
{
    FileContents c;
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return c; // no file: the defaults

    struct stat st {};
    if (::fstat (fd, &st) != 0 || ! S_ISREG (st.st_mode))
    {
        c.stamp.exists = true;
        c.document = notAFile();
        ::close (fd);
        return c;
    }
    c.stamp = stampOf (st);

    juce::MemoryBlock data (juce::jmin ((size_t) st.st_size, maxFileBytes + 1));
    size_t got = 0;
    while (got <= maxFileBytes)
    {
        if (got == data.getSize())
            data.setSize (juce::jmin (got * 2 + 4096, maxFileBytes + 1));

        const auto n = ::read (fd, static_cast<char*> (data.getData()) + got, data.getSize() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += (size_t) n;
    }
    ::close (fd);

    c.document = readDocument (data.getData(), got);
    return c;
}
#endif

void applyTo (juce::StringPairArray& values, const std::vector<std::pair<juce::String, std::optional<juce::String>>>& changes)
{
    for (const auto& [key, value] : changes)
    {
        if (value.has_value())
            values.set (key, *value);
        else
            values.remove (juce::StringRef (key));
    }
}
} // namespace

bool SettingsStore::Stamp::operator== (const Stamp& other) const noexcept
{
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size
        && modified == other.modified && changed == other.changed;
}

SettingsStore::SettingsStore (juce::File settingsFile)
    : file (std::move (settingsFile)), lockFile (lockFileFor (file))
{
}

juce::File SettingsStore::lockFileFor (const juce::File& settingsFile)
{
    return settingsFile.getSiblingFile (settingsFile.getFileName() + ".lock");
}

juce::String SettingsStore::getValue (const juce::String& key, const juce::String& fallback)
{
    const juce::ScopedLock sl (lock);
    refresh();
    return current.getValue (key, fallback);
}

bool SettingsStore::getBoolValue (const juce::String& key, bool fallback)
{
    const juce::ScopedLock sl (lock);
    refresh();
    // As the framework's property set reads a flag.
    return current.containsKey (key) ? current[key].getIntValue() != 0 : fallback;
}

bool SettingsStore::containsKey (const juce::String& key)
{
    const juce::ScopedLock sl (lock);
    refresh();
    return current.containsKey (key);
}

bool SettingsStore::update (const std::function<void (juce::PropertySet&)>& change)
{
    const juce::ScopedLock sl (lock);

    // A change made by a change function joins the one that is being written.
    if (writing)
    {
        apply (change);
        return true;
    }
    const juce::ScopedValueSetter<bool> inWrite (writing, true);

    auto result = juce::Result::ok();
    std::unique_ptr<CrossProcessLock> fileLock;
    if (file.getParentDirectory().createDirectory().failed())
    {
        result = juce::Result::fail ("the settings folder cannot be made");
    }
    else
    {
        fileLock = std::make_unique<CrossProcessLock> (lockFile, lockTimeoutMs);
        if (fileLock->isLocked())
            reload(); // what the other instances wrote up to now, not what was read earlier
        else
            result = juce::Result::fail (fileLock->failureReason());
    }

    const bool changed = apply (change);
    if (! changed && unsaved.empty())
        return true;

    if (result.wasOk())
        result = save();

    fileLock.reset();
    noteSaveResult (result);
    return result.wasOk();
}

juce::String SettingsStore::takeSaveFailure()
{
    if (! hasUntoldFailure.load())
        return {};

    const juce::ScopedLock sl (lock);
    hasUntoldFailure = false;
    return std::exchange (untoldFailure, {});
}

void SettingsStore::refresh()
{
    if (! seen.has_value() || stampOf (file) != *seen)
        reload();
}

void SettingsStore::reload()
{
    auto contents = readContents (file);
    seen = contents.stamp;
    diskKind = contents.document.kind;
    disk = std::move (contents.document.values);

    if (diskKind != Document::Kind::read && contents.stamp != logged)
    {
        logged = contents.stamp;
        log ("Settings file " + file.getFullPathName() + " not read (" + contents.document.problem + "): defaults are used"
             + (diskKind == Document::Kind::refused ? ", and the file is kept as it is" : ""));
    }

    rebuildCurrent();
}

bool SettingsStore::apply (const std::function<void (juce::PropertySet&)>& change)
{
    // A change function that changes the settings itself (a nested update) changes
    // current meanwhile: only what this one changed counts here, or it would undo that.
    const auto before = current;
    juce::PropertySet values (false);
    values.getAllProperties() = before;
    change (values);
    const auto& after = values.getAllProperties();

    std::vector<Change> changes;
    for (int i = 0; i < after.size(); ++i)
    {
        const auto& key = after.getAllKeys()[i];
        if (! before.containsKey (key) || before[key] != after.getAllValues()[i])
            changes.emplace_back (key, after.getAllValues()[i]);
    }
    for (const auto& key : before.getAllKeys())
        if (! after.containsKey (key))
            changes.emplace_back (key, std::nullopt);

    // The latest change of a key replaces an earlier unsaved one.
    for (const auto& c : changes)
    {
        unsaved.erase (std::remove_if (unsaved.begin(), unsaved.end(), [&] (const Change& u) { return u.first == c.first; }),
                       unsaved.end());
        unsaved.push_back (c);
    }

    rebuildCurrent();
    return ! changes.empty();
}

juce::Result SettingsStore::save()
{
    // Writing over a file that was refused would lose everything in it.
    if (diskKind == Document::Kind::refused)
        return juce::Result::fail ("the settings file is too large to read");

    const auto bytes = writeDocument (current);
    if (! bytes.has_value())
        return juce::Result::fail ("the settings would be too large");

    if (auto written = replaceFileContents (file, *bytes); written.failed())
        return written;

    // Still under the lock: nobody else wrote since.
    disk = current;
    diskKind = Document::Kind::read;
    unsaved.clear();
    seen = stampOf (file);
    return juce::Result::ok();
}

void SettingsStore::noteSaveResult (const juce::Result& result)
{
    if (result.wasOk())
    {
        failing = false;
        untoldFailure.clear(); // saved after all: nothing is lost
        hasUntoldFailure = false;
        return;
    }

    if (failing)
        return;

    failing = true;
    untoldFailure = result.getErrorMessage();
    hasUntoldFailure = true;
    log ("Settings could not be saved: " + untoldFailure);
}

void SettingsStore::rebuildCurrent()
{
    current = disk;
    applyTo (current, unsaved);
}
} // namespace kest::settings
