/*
 * Mounts a size-limited tmpfs over a folder while the object lives and fills it to an exact free
 * space for disk-full tests. The constructor records either success or the errno reason. leaveFree
 * writes one zero-filled file sized from statvfs, and removeFiller deletes that file.
 */
#include "tests/support/mounts/ScopedTmpfs.h"

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/statvfs.h>

namespace vamor::test
{
ScopedTmpfs::ScopedTmpfs (const juce::File& f, size_t sizeBytes) : folder (f)
{
    folder.createDirectory();
    const auto options = "size=" + juce::String ((juce::int64) sizeBytes) + ",mode=0755";
    if (::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, options.toRawUTF8()) == 0)
    {
        mounted = true;
        return;
    }

    // EPERM is the errno a caller without mount rights gets.
    permissionDenied = errno == EPERM;
    failure = "mounting a tmpfs on " + folder.getFullPathName() + " failed: " + juce::String (std::strerror (errno));
}

ScopedTmpfs::~ScopedTmpfs()
{
    // MNT_DETACH unmounts lazily, so files still open under the folder do not make the unmount
    // fail.
    if (mounted)
        ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
}

juce::int64 ScopedTmpfs::freeBytes() const
{
    struct statvfs s {};
    if (::statvfs (folder.getFullPathName().toRawUTF8(), &s) != 0)
        return -1;
    // f_bavail counts the blocks free to unprivileged users, in units of f_frsize.
    return (juce::int64) s.f_bavail * (juce::int64) s.f_frsize;
}

bool ScopedTmpfs::leaveFree (juce::int64 bytes)
{
    const auto fill = freeBytes() - bytes;
    if (fill < 0)
        return false;

    juce::MemoryBlock filler ((size_t) fill, true);
    juce::FileOutputStream out (folder.getChildFile ("filler"));
    if (! out.openedOk() || ! out.write (filler.getData(), filler.getSize()))
        return false;
    out.flush();
    // Checked afterwards, because free space need not fall exactly to bytes after the write.
    return freeBytes() == bytes;
}

bool ScopedTmpfs::removeFiller()
{
    return folder.getChildFile ("filler").deleteFile();
}
} // namespace vamor::test
