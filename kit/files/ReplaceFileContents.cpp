#include "kit/files/ReplaceFileContents.h"

#include <atomic>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <cerrno>
 #include <cstring>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace kest
{
namespace
{
// Hidden, and with an ending no reader of the folder lists (presets are "*.vamor").
juce::File temporarySibling (const juce::File& target)
{
    static std::atomic<juce::uint32> counter { 0 };
    const auto unique = juce::String::toHexString ((juce::int64) juce::Time::getHighResolutionTicks()) + "-"
                      + juce::String (counter.fetch_add (1));
    return target.getSiblingFile ("." + target.getFileName() + "." + unique + ".tmp");
}

#if ! JUCE_WINDOWS
juce::Result failure (int error)
{
    switch (error)
    {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return juce::Result::fail ("the disk is full");
        case EACCES:
        case EPERM:
        case EROFS:
            return juce::Result::fail ("the folder is not writable");
        case ENOENT:
        case ENOTDIR:
            return juce::Result::fail ("the folder does not exist");
        case EISDIR:
            return juce::Result::fail ("a folder has that name");
        default:
            return juce::Result::fail (juce::String (std::strerror (error)).toLowerCase());
    }
}

int writeSyncAndClose (int fd, const void* data, size_t numBytes)
{
    int error = writeAll (fd, static_cast<const char*> (data), numBytes);
    if (error == 0 && ::fsync (fd) != 0)
        error = errno;

    // What the file system holds now, not what was asked for.
    struct stat written {};
    if (error == 0 && (::fstat (fd, &written) != 0 || (size_t) written.st_size != numBytes))
        error = ENOSPC;

    // A network file system may report a failed write only here.
    if (::close (fd) != 0 && error == 0)
        error = errno;
    return error;
}

// The folder's entry for the new name is on disk too, so a power cut after this
// call finds the new file, not an empty name.
void syncFolder (const juce::File& folder)
{
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        ::fsync (fd);
        ::close (fd);
    }
}
#endif
} // namespace

#if ! JUCE_WINDOWS
// Each write may take fewer bytes than asked: the rest is written again, and the
// error that stops it (the disk is full) is the answer.
int writeAll (int fd, const char* data, size_t numBytes)
{
    while (numBytes > 0)
    {
        const auto written = ::write (fd, data, numBytes);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return ENOSPC;

        data += written;
        numBytes -= (size_t) written;
    }
    return 0;
}
#endif

juce::Result replaceFileContents (const juce::File& target, const void* data, size_t numBytes)
{
    // An empty path would put the new file in the working folder.
    if (target.getFullPathName().isEmpty())
        return juce::Result::fail ("the file has no name");
    if (target.isDirectory())
        return juce::Result::fail ("a folder has that name");

   #if JUCE_WINDOWS
    const auto temp = temporarySibling (target);
    {
        juce::FileOutputStream out (temp);
        if (! out.openedOk())
            return juce::Result::fail ("the folder is not writable");
        out.write (data, numBytes);
        out.flush();
        if (out.getStatus().failed())
        {
            temp.deleteFile();
            return juce::Result::fail ("the disk is full");
        }
    }
    if (temp.getSize() != (juce::int64) numBytes)
    {
        temp.deleteFile();
        return juce::Result::fail ("the disk is full");
    }
    if (! ::MoveFileExW (temp.getFullPathName().toWideCharPointer(), target.getFullPathName().toWideCharPointer(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    {
        temp.deleteFile();
        return juce::Result::fail ("the file could not be replaced");
    }
    return juce::Result::ok();
   #else
    juce::File temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt)
    {
        temp = temporarySibling (target);
        fd = ::open (temp.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return failure (errno);
    }
    if (fd < 0)
        return failure (EEXIST);

    // A replaced file keeps who may read it.
    struct stat old {};
    if (::stat (target.getFullPathName().toRawUTF8(), &old) == 0 && S_ISREG (old.st_mode))
        ::fchmod (fd, old.st_mode & 07777);

    int error = writeSyncAndClose (fd, data, numBytes);
    if (error == 0 && ::rename (temp.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        error = errno;

    if (error != 0)
    {
        ::unlink (temp.getFullPathName().toRawUTF8());
        return failure (error);
    }

    syncFolder (target.getParentDirectory());
    return juce::Result::ok();
   #endif
}
} // namespace kest
