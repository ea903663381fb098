#include "core/settings/SettingsStore.h"
#include "core/settings/DamagedCopies.h"
#include "core/settings/SettingsLinkTarget.h"

#include "kit/files/CrossProcessLock.h"
#include "kit/files/MakeFolder.h"
#include "kit/files/ReplaceFileContents.h"
#include "kit/online/Log.h"
#include "kit/online/Product.h"

#include <new>

namespace kest::settings
{
namespace
{
constexpr const char* tooLarge = "the settings would be too large";
} // namespace

SettingsStore::SettingsStore (juce::File settingsFile, int endTimeout)
    : file (std::move (settingsFile)),
      lockFile (lockFileFor (file)),
      endTimeoutMs (endTimeout),
      writer (juce::String (kest::online::productName) + " settings", [this] { return writePending(); },
              { [this] { lock.enter(); },
                [this] { lock.exit(); },
                [this]
                {
                    // The parent writes what it changed; the child starts afresh.
                    values.forgetPending();
                    writerHoldsFile = false;
                    // Held for the fork by a thread whose id the child's does not
                    // share: a re-entrant lock refuses to be let go by another id.
                    new (&lock) juce::CriticalSection();
                } })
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
    bool pending = false;
    {
        const juce::ScopedLock sl (lock);
        pending = values.hasPending();
    }
    if (pending)
        writer.wake();
    writer.stop (endTimeoutMs);
}

juce::File SettingsStore::lockFileFor (const juce::File& settingsFile)
{
    return settingsFile.getSiblingFile (settingsFile.getFileName() + ".lock");
}

juce::String SettingsStore::getValue (const juce::String& key, const juce::String& fallback)
{
    const juce::ScopedLock sl (lock);
    refresh();
    return values.current().getValue (key, fallback);
}

bool SettingsStore::getBoolValue (const juce::String& key, bool fallback)
{
    const juce::ScopedLock sl (lock);
    refresh();
    // As the framework's property set reads a flag.
    const auto& current = values.current();
    return current.containsKey (key) ? current[key].getIntValue() != 0 : fallback;
}

bool SettingsStore::containsKey (const juce::String& key)
{
    const juce::ScopedLock sl (lock);
    refresh();
    return values.current().containsKey (key);
}

void SettingsStore::update (Change change)
{
    {
        const juce::ScopedLock sl (lock);
        if (values.isReplaying())
            return;

        refresh();
        if (! values.add (std::move (change)))
        {
            tellRefused (1);
            return;
        }
    }
    writer.wake();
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
        if (! values.hasPending())
            return true;
        target = values.lastNumber();
    }
    return writer.wakeAndWait (timeoutMs, [this, target] { return writtenUpTo.load() >= target; });
}

juce::String SettingsStore::takeSaveFailure()
{
    if (! news.hasSomethingToTell())
        return {};
    const juce::ScopedLock sl (lock);
    return news.takeSaveFailure();
}

juce::String SettingsStore::takeRefusal()
{
    if (! news.hasSomethingToTell())
        return {};
    const juce::ScopedLock sl (lock);
    return news.takeRefusal();
}

juce::File SettingsStore::takeDamagedCopy()
{
    if (! news.hasSomethingToTell())
        return {};
    const juce::ScopedLock sl (lock);
    return news.takeDamagedCopy();
}

void SettingsStore::refresh()
{
    // The writer holds the file: nobody else changes it, and what it is about to
    // hold is in memory already.
    if (writerHoldsFile)
        return;

    if (! seen.has_value() || stampOf (file) != *seen)
        takeIn (readSettingsFile (file));
}

void SettingsStore::takeIn (FileContents contents)
{
    seen = contents.stamp;
    readError = contents.readError;

    // A file that cannot be read now keeps the values last read from it.
    if (readError.isEmpty())
    {
        fileKind = contents.document.kind;
        tellRefused (values.takeIn (std::move (contents.document.values)));
    }

    const auto problem = readError.isNotEmpty() ? readError : contents.document.problem;
    if (problem.isNotEmpty() && (! logged.has_value() || contents.stamp != *logged))
    {
        logged = contents.stamp;
        log ("Settings file " + file.getFullPathName() + " not read (" + problem + "): "
             + (readError.isNotEmpty() ? "the values in memory are used, and the file is kept as it is"
                : fileKind == Document::Kind::refused ? "defaults are used, and the file is kept as it is"
                : "defaults are used"));
    }
}

void SettingsStore::tellRefused (int count)
{
    if (count > 0)
        news.refused (tooLarge);
}

std::unique_ptr<CrossProcessLock> SettingsStore::waitForFileLock (juce::String& failure)
{
    // In short waits, so that the store's end is not held up by a process that hangs;
    // the user hears of a long wait once, and the writer goes on waiting in its place
    // in the queue.
    constexpr int sliceMs = 100;
    const auto tellAt = juce::Time::getMillisecondCounterHiRes() + lockTimeoutMs;
    bool told = false;

    auto fileLock = std::make_unique<CrossProcessLock> (lockFile);
    while (! fileLock->waitFor (sliceMs))
    {
        failure = fileLock->failureReason();
        if (! fileLock->wasBusy() || writer.givingUp())
            return {};

        if (! told && juce::Time::getMillisecondCounterHiRes() >= tellAt)
        {
            told = true;
            const juce::ScopedLock sl (lock);
            news.saveFailed (failure);
        }
    }
    return fileLock;
}

BackgroundWriter::Outcome SettingsStore::writePending()
{
    using Outcome = BackgroundWriter::Outcome;

    // Asked twice for the same changes (a change, then a flush): the lock is not taken
    // again for nothing.
    {
        const juce::ScopedLock sl (lock);
        if (! values.hasPending())
            return Outcome::done;
    }

    juce::String failure;
    std::unique_ptr<CrossProcessLock> fileLock;
    if (! makeFolder (file.getParentDirectory()))
        failure = "the settings folder cannot be made";
    else
        fileLock = waitForFileLock (failure);

    if (fileLock == nullptr)
    {
        const juce::ScopedLock sl (lock);
        news.saveFailed (failure);
        return Outcome::failed;
    }

    // Read again under the lock: what the other instances wrote up to now.
    auto contents = readSettingsFile (file);
    const auto damaged = contents.document.kind == Document::Kind::damaged ? contents.bytes : juce::MemoryBlock();
    const auto mode = contents.mode;

    juce::StringPairArray written;
    std::optional<juce::MemoryBlock> bytes;
    juce::uint64 upTo = 0;
    {
        const juce::ScopedLock sl (lock);
        takeIn (std::move (contents));
        upTo = values.lastNumber();

        // Writing over a file that was not read would lose everything in it.
        const auto refusal = readError.isNotEmpty()                 ? "the settings file cannot be read (" + readError + ")"
                           : fileKind == Document::Kind::refused ? juce::String ("the settings file is too large to read")
                                                                  : juce::String();
        if (refusal.isNotEmpty())
        {
            news.saveFailed (refusal);
            return Outcome::failed;
        }

        written = values.current();
        if (written == values.file() && damaged.isEmpty())
        {
            // Nothing to write: the changes are in the file as it is (or were dropped).
            tellRefused (values.written (upTo, written));
            writtenUpTo = upTo;
            news.saved();
            return Outcome::done;
        }

        bytes = writeDocument (written);
        if (! bytes.has_value())
        {
            // Only where the file another program wrote is too large already.
            news.saveFailed (tooLarge);
            return Outcome::failed;
        }
        writerHoldsFile = true;
    }

    juce::File copy;
    auto result = damaged.isEmpty() ? juce::Result::ok() : keepDamagedCopy (file, damaged, mode, copy);
    if (result.wasOk())
        result = replaceFileContents (file, *bytes, mayWriteSettingsThrough);

    const juce::ScopedLock sl (lock);
    writerHoldsFile = false;
    if (result.failed())
    {
        news.saveFailed (result.getErrorMessage());
        return Outcome::failed;
    }

    // Still under the file lock: nobody else wrote since.
    fileKind = Document::Kind::read;
    seen = stampOf (file);
    tellRefused (values.written (upTo, written));
    writtenUpTo = upTo;
    if (copy != juce::File())
    {
        news.keptDamagedCopy (copy);
        log ("Settings file " + file.getFullPathName() + " was damaged: replaced, and kept as " + copy.getFileName());
    }
    news.saved();
    return Outcome::done;
}
} // namespace kest::settings
