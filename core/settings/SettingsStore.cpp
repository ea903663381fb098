#include "core/settings/SettingsStore.h"
#include "core/settings/SettingsLinkTarget.h"

#include "kit/files/CrossProcessLock.h"
#include "kit/files/ReplaceFileContents.h"
#include "kit/online/Log.h"
#include "kit/online/Product.h"

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <cstring>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace kest::settings
{
namespace
{
using Contents = SettingsStore::Contents;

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

Contents readContents (const juce::File& file)
{
    Contents c;
    c.stamp = stampOf (file);
    if (! c.stamp.exists)
        return c;

    juce::FileInputStream in (file);
    if (! in.openedOk())
    {
        c.readError = in.getStatus().getErrorMessage().toLowerCase();
        return c;
    }
    in.readIntoMemoryBlock (c.bytes, (juce::ssize_t) maxFileBytes + 1);
    c.document = readDocument (c.bytes.getData(), c.bytes.getSize());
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

// Where a folder on the way is a file, no settings file can be there either.
bool isMissing (int error)
{
    return error == ENOENT || error == ENOTDIR;
}

Contents notReadable (const juce::File& file, int error)
{
    Contents c;
    c.stamp = stampOf (file);
    c.readError = juce::String (std::strerror (error)).toLowerCase();
    return c;
}

// The stamp is that of the file actually read (it may be replaced meanwhile). Only a
// regular file is read, never more than the bound: a larger one is refused unread.
// Only a missing file is an empty one: one that is there but cannot be read (no
// permission, an I/O error, a loop of links) says why.
Contents readContents (const juce::File& file)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        const int error = errno;
        return isMissing (error) ? Contents() : notReadable (file, error);
    }

    struct stat st {};
    if (::fstat (fd, &st) != 0)
    {
        const int error = errno;
        ::close (fd);
        return notReadable (file, error);
    }

    Contents c;
    if (! S_ISREG (st.st_mode))
    {
        c.stamp.exists = true;
        c.document = notAFile();
        ::close (fd);
        return c;
    }
    c.stamp = stampOf (st);

    auto& data = c.bytes;
    data.setSize (juce::jmin ((size_t) st.st_size, maxFileBytes + 1));
    size_t got = 0;
    while (got <= maxFileBytes)
    {
        if (got == data.getSize())
            data.setSize (juce::jmin (got * 2 + 4096, maxFileBytes + 1));

        const auto n = ::read (fd, static_cast<char*> (data.getData()) + got, data.getSize() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            const int error = errno;
            ::close (fd);
            return notReadable (file, error);
        }
        if (n == 0)
            break;
        got += (size_t) n;
    }
    ::close (fd);

    data.setSize (got);
    c.document = readDocument (data.getData(), got);
    return c;
}
#endif
} // namespace

bool SettingsStore::Stamp::operator== (const Stamp& other) const noexcept
{
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size
        && modified == other.modified && changed == other.changed;
}

SettingsStore::SettingsStore (juce::File settingsFile)
    : file (std::move (settingsFile)), lockFile (lockFileFor (file))
{
    // The framework's process-wide objects that the writer uses (the pool behind XML
    // names) are made before this store is: statics go in the reverse order of their
    // making, so at the process's end a static store, whose end ends its writer, goes
    // before them rather than after, with its writer still at work.
    juce::StringPairArray sample;
    sample.set ("key", "value");
    if (const auto bytes = writeDocument (sample))
        readDocument (bytes->getData(), bytes->getSize());
}

SettingsStore::~SettingsStore()
{
    {
        const juce::ScopedLock sl (lock);
        const std::lock_guard<std::mutex> guard (signal);
        if (! pending.empty())
            askWriter(); // also when the last instance ended the writer
        stopping = true;
        stopAt = std::chrono::steady_clock::now() + std::chrono::milliseconds (finalWriteTimeoutMs);
    }
    wake.notify_all();
    if (writer.joinable())
        writer.join();
}

juce::File SettingsStore::lockFileFor (const juce::File& settingsFile)
{
    return settingsFile.getSiblingFile (settingsFile.getFileName() + ".lock");
}

juce::File SettingsStore::damagedCopyFor (const juce::File& settingsFile)
{
    return settingsFile.getSiblingFile (settingsFile.getFileName() + ".damaged");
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

void SettingsStore::update (Change change)
{
    {
        const juce::ScopedLock sl (lock);

        // A change made by a change function that runs again was kept at its first run.
        if (replaying)
            return;

        refresh();
        const auto queuedBefore = lastQueued;
        juce::PropertySet values (false);
        values.getAllProperties() = current;
        change (values);

        pending.push_back ({ ++lastQueued, std::make_shared<const Change> (std::move (change)) });

        // A change made inside this one came first and is in current already; this
        // run's copy of the values does not have it.
        if (lastQueued != queuedBefore + 1)
            rebuildCurrent();
        else
            current = values.getAllProperties();
    }
    wakeWriter();
}

bool SettingsStore::updateAndWait (Change change, int timeoutMs)
{
    update (std::move (change));
    return flush (timeoutMs);
}

bool SettingsStore::flush (int timeoutMs)
{
    juce::uint64 target = 0;
    {
        const juce::ScopedLock sl (lock);
        if (pending.empty())
            return true;
        target = pending.back().number;
    }

    std::unique_lock<std::mutex> sl (signal);
    // An attempt under way may have read the changes before the last of these.
    const auto endedBefore = attemptsEnded + (attempting ? 1 : 0);
    askWriter();

    attemptEnded.wait_for (sl, std::chrono::milliseconds (juce::jmax (0, timeoutMs)),
                           [&] { return writtenUpTo.load() >= target || attemptsEnded > endedBefore; });
    return writtenUpTo.load() >= target;
}

void SettingsStore::finishWriting (int timeoutMs)
{
    flush (timeoutMs);

    std::thread ending;
    {
        const std::lock_guard<std::mutex> guard (signal);
        stopping = true;
        stopAt = std::chrono::steady_clock::now();
        ending = std::move (writer);
    }
    wake.notify_all();
    if (ending.joinable())
        ending.join();

    // A change made meanwhile may have found no writer to start.
    const juce::ScopedLock sl (lock);
    const std::lock_guard<std::mutex> guard (signal);
    stopping = false;
    if (! pending.empty())
        askWriter();
}

juce::String SettingsStore::takeSaveFailure()
{
    if (! hasNews.load())
        return {};

    const juce::ScopedLock sl (lock);
    const auto failure = std::exchange (untoldFailure, {});
    hasNews = untoldDamagedCopy != juce::File();
    return failure;
}

juce::File SettingsStore::takeDamagedCopy()
{
    if (! hasNews.load())
        return {};

    const juce::ScopedLock sl (lock);
    const auto copy = std::exchange (untoldDamagedCopy, {});
    hasNews = untoldFailure.isNotEmpty();
    return copy;
}

void SettingsStore::refresh()
{
    // The writer holds the file: nobody else changes it, and what it is about to
    // hold is in memory already.
    if (writerHoldsFile)
        return;

    if (! seen.has_value() || stampOf (file) != *seen)
        takeIn (readContents (file));
}

void SettingsStore::takeIn (Contents contents)
{
    seen = contents.stamp;
    readError = contents.readError;

    // A file that cannot be read now keeps the values last read from it.
    if (readError.isEmpty())
    {
        diskKind = contents.document.kind;
        disk = std::move (contents.document.values);
    }

    const auto problem = readError.isNotEmpty() ? readError : contents.document.problem;
    if (problem.isNotEmpty() && (! logged.has_value() || contents.stamp != *logged))
    {
        logged = contents.stamp;
        log ("Settings file " + file.getFullPathName() + " not read (" + problem + "): "
             + (readError.isNotEmpty() ? "the values in memory are used, and the file is kept as it is"
                : diskKind == Document::Kind::refused ? "defaults are used, and the file is kept as it is"
                : "defaults are used"));
    }

    rebuildCurrent();
}

juce::StringPairArray SettingsStore::replayed (const juce::StringPairArray& values)
{
    const juce::ScopedValueSetter<bool> again (replaying, true);
    juce::PropertySet set (false);
    set.getAllProperties() = values;
    for (const auto& p : pending)
        (*p.change) (set);
    return set.getAllProperties();
}

void SettingsStore::rebuildCurrent()
{
    current = replayed (disk);
}

void SettingsStore::wakeWriter()
{
    const std::lock_guard<std::mutex> guard (signal);
    askWriter();
}

void SettingsStore::askWriter()
{
    writeWanted = true;
    if (! writer.joinable() && ! stopping)
        writer = std::thread ([this] { runWriter(); });
    wake.notify_all();
}

void SettingsStore::runWriter()
{
    juce::Thread::setCurrentThreadName (juce::String (kest::online::productName) + " settings");
    std::unique_lock<std::mutex> sl (signal);
    for (;;)
    {
        wake.wait (sl, [this] { return writeWanted || stopping; });
        if (! writeWanted)
            return;

        writeWanted = false;
        attempting = true;
        sl.unlock();
        writePending();
        sl.lock();
        attempting = false;
        ++attemptsEnded;
        attemptEnded.notify_all();

        if (stopping)
            return;
    }
}

bool SettingsStore::givingUp()
{
    const std::lock_guard<std::mutex> guard (signal);
    return stopping && std::chrono::steady_clock::now() >= stopAt;
}

std::unique_ptr<CrossProcessLock> SettingsStore::waitForFileLock (juce::String& failure)
{
    // In short waits, so that the store's end is not held up by a process that hangs;
    // the user hears of a long wait once, and the writer goes on waiting.
    constexpr int sliceMs = 100;
    const auto tellAt = std::chrono::steady_clock::now() + std::chrono::milliseconds (lockTimeoutMs);
    bool told = false;
    for (;;)
    {
        auto fileLock = std::make_unique<CrossProcessLock> (lockFile, sliceMs);
        if (fileLock->isLocked())
            return fileLock;

        failure = fileLock->failureReason();
        if (! fileLock->wasBusy() || givingUp())
            return {};

        if (! told && std::chrono::steady_clock::now() >= tellAt)
        {
            told = true;
            const juce::ScopedLock sl (lock);
            noteSaveResult (juce::Result::fail (failure));
        }
    }
}

bool SettingsStore::writePending()
{
    // Asked twice for the same changes (a change, then a flush): the lock is not taken
    // again for nothing.
    {
        const juce::ScopedLock sl (lock);
        if (pending.empty())
            return true;
    }

    juce::String failure;
    std::unique_ptr<CrossProcessLock> fileLock;
    if (file.getParentDirectory().createDirectory().failed())
        failure = "the settings folder cannot be made";
    else
        fileLock = waitForFileLock (failure);

    if (fileLock == nullptr)
    {
        const juce::ScopedLock sl (lock);
        noteSaveResult (juce::Result::fail (failure));
        return false;
    }

    // Read again under the lock: what the other instances wrote up to now.
    auto contents = readContents (file);
    const auto damagedBytes = contents.document.kind == Document::Kind::damaged ? contents.bytes : juce::MemoryBlock();

    juce::StringPairArray values;
    std::optional<juce::MemoryBlock> bytes;
    juce::uint64 upTo = 0;
    {
        const juce::ScopedLock sl (lock);
        takeIn (std::move (contents));
        if (pending.empty())
            return true;

        // Writing over a file that was not read would lose everything in it.
        const auto refusal = readError.isNotEmpty()                 ? "the settings file cannot be read (" + readError + ")"
                           : diskKind == Document::Kind::refused ? juce::String ("the settings file is too large to read")
                                                                  : juce::String();
        if (refusal.isNotEmpty())
        {
            noteSaveResult (juce::Result::fail (refusal));
            return false;
        }

        upTo = pending.back().number;
        values = current;
        if (values == disk)
        {
            // Nothing to write: the changes are in the file as it is.
            pending.clear();
            writtenUpTo = upTo;
            noteSaveResult (juce::Result::ok());
            return true;
        }

        bytes = writeDocument (values);
        if (! bytes.has_value())
        {
            noteSaveResult (juce::Result::fail ("the settings would be too large"));
            return false;
        }
        writerHoldsFile = true;
    }

    // A damaged file is kept beside the new one: it may hold what the user can still
    // get back by hand.
    const bool keepsDamaged = ! damagedBytes.isEmpty();
    auto result = keepsDamaged ? replaceFileContents (damagedCopyFor (file), damagedBytes) : juce::Result::ok();
    if (result.wasOk())
        result = replaceFileContents (file, *bytes, mayWriteSettingsThrough);

    const juce::ScopedLock sl (lock);
    writerHoldsFile = false;
    if (result.wasOk())
    {
        // Still under the file lock: nobody else wrote since.
        disk = values;
        diskKind = Document::Kind::read;
        seen = stampOf (file);
        pending.erase (std::remove_if (pending.begin(), pending.end(), [upTo] (const Pending& p) { return p.number <= upTo; }),
                       pending.end());
        rebuildCurrent();
        writtenUpTo = upTo;

        if (keepsDamaged)
        {
            untoldDamagedCopy = damagedCopyFor (file);
            hasNews = true;
            log ("Settings file " + file.getFullPathName() + " was damaged: replaced, and kept as " + untoldDamagedCopy.getFileName());
        }
    }
    noteSaveResult (result);
    return result.wasOk();
}

void SettingsStore::noteSaveResult (const juce::Result& result)
{
    if (result.wasOk())
    {
        failing = false;
        untoldFailure.clear(); // saved after all: nothing is lost
        hasNews = untoldDamagedCopy != juce::File();
        return;
    }

    if (failing)
        return;

    failing = true;
    untoldFailure = result.getErrorMessage();
    hasNews = true;
    log ("Settings could not be saved: " + untoldFailure);
}
} // namespace kest::settings
