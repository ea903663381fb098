#include "core/settings/DamagedCopies.h"
#include "kit/files/FileErrorWords.h"
#include "kit/files/ReplaceFileContents.h"

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <cstdio>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace kest::settings
{
namespace
{
// How far along the names a copy is looked for: past every name taken by something
// that is not a copy.
constexpr int namesLookedAt = 50;
} // namespace

juce::File damagedCopyName (const juce::File& settingsFile, int number)
{
    return settingsFile.getSiblingFile (settingsFile.getFileName() + ".damaged"
                                        + (number > 1 ? "-" + juce::String (number) : juce::String()));
}

#if JUCE_WINDOWS
juce::Result keepDamagedCopy (const juce::File& settingsFile, const juce::MemoryBlock& bytes, int, juce::File& copy)
{
    for (int n = 1; n <= namesLookedAt; ++n)
    {
        copy = damagedCopyName (settingsFile, n);
        if (! copy.exists())
            return copy.replaceWithData (bytes.getData(), bytes.getSize()) ? juce::Result::ok()
                                                                            : juce::Result::fail ("the disk is full");
    }
    return juce::Result::fail ("no name is free for a copy of the damaged settings file");
}
#else
namespace
{
enum class Slot
{
    free,
    copy,  // a regular file of this user: an earlier copy
    taken  // anything else (a link, a folder, another user's file): never touched
};

Slot slotAt (const juce::File& name)
{
    struct stat st {};
    if (::lstat (name.getFullPathName().toRawUTF8(), &st) != 0)
        return errno == ENOENT ? Slot::free : Slot::taken;
    return S_ISREG (st.st_mode) && st.st_uid == ::geteuid() ? Slot::copy : Slot::taken;
}

constexpr int modeNotKept = -1;

// A new file only, private until it holds everything; its mode after.
int writeNewFile (const juce::File& file, const juce::MemoryBlock& bytes, int mode)
{
    const auto path = file.getFullPathName().toRawUTF8();
    const int fd = ::open (path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;

    int error = writeAll (fd, static_cast<const char*> (bytes.getData()), bytes.getSize());
    if (error == 0 && ! giveMode (fd, mode & 0777))
        error = modeNotKept;
    if (error == 0 && ::fsync (fd) != 0)
        error = errno;
    if (::close (fd) != 0 && error == 0)
        error = errno;

    if (error != 0)
        ::unlink (path);
    return error;
}
} // namespace

juce::Result keepDamagedCopy (const juce::File& settingsFile, const juce::MemoryBlock& bytes, int mode, juce::File& copy)
{
    // The names a copy may have, past those taken by something else.
    juce::Array<juce::File> names;
    juce::Array<Slot> slots;
    for (int n = 1; n <= namesLookedAt && names.size() < maxDamagedCopies; ++n)
    {
        const auto name = damagedCopyName (settingsFile, n);
        const auto slot = slotAt (name);
        if (slot != Slot::taken)
        {
            names.add (name);
            slots.add (slot);
        }
    }

    // The copies move one name along, as a log's do: the newest is always the first,
    // and the oldest goes when they are as many as are kept.
    if (! names.isEmpty())
    {
        const auto last = names.size() - 1;
        if (names.size() == maxDamagedCopies && slots[last] == Slot::copy)
            ::unlink (names[last].getFullPathName().toRawUTF8());
        for (int i = juce::jmin (last, maxDamagedCopies - 2); i >= 0; --i)
            if (slots[i] == Slot::copy)
                ::renameat2 (AT_FDCWD, names[i].getFullPathName().toRawUTF8(), AT_FDCWD,
                             names[i + 1].getFullPathName().toRawUTF8(), RENAME_NOREPLACE);
    }

    // Something may have come to a name meanwhile: it is stepped past too.
    for (int n = 1; n <= namesLookedAt; ++n)
    {
        copy = damagedCopyName (settingsFile, n);
        const int error = writeNewFile (copy, bytes, mode);
        if (error == 0)
            return juce::Result::ok();
        if (error == modeNotKept)
            return juce::Result::fail ("the file's permissions could not be kept");
        if (error != EEXIST && error != ELOOP)
            return juce::Result::fail (fileErrorWords (error));
    }
    copy = juce::File();
    return juce::Result::fail ("no name is free for a copy of the damaged settings file");
}
#endif
} // namespace kest::settings
