#include "kit/files/ReplaceFileContents.h"
#include "kit/files/FileErrorWords.h"

#include <atomic>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <cerrno>
 #include <cstring>
 #include <ctime>
 #include <dirent.h>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace kest
{
namespace
{
// Hidden, and with an ending no reader of the folder lists (presets are "*.vamor").
std::string temporaryNameFor (const std::string& fileName)
{
    static std::atomic<juce::uint32> counter { 0 };
    return "." + fileName + "." + juce::String::toHexString ((juce::int64) juce::Time::getHighResolutionTicks()).toStdString()
         + "-" + std::to_string (counter.fetch_add (1)) + ".tmp";
}

#if JUCE_WINDOWS
juce::File temporarySibling (const juce::File& target)
{
    return target.getSiblingFile (juce::String::fromUTF8 (temporaryNameFor (target.getFileName().toStdString()).c_str()));
}
#else
constexpr std::time_t staleAfterSeconds = 60;

bool isDigit (char c) { return c >= '0' && c <= '9'; }
bool isLowerHexDigit (char c) { return isDigit (c) || (c >= 'a' && c <= 'f'); }

// The name of the file a temporary of temporaryNameFor was written for, or empty
// when the name is not exactly of that form.
std::string fileNameOfTemporary (const std::string& name)
{
    const std::string tail (".tmp");
    if (name.size() <= tail.size() || name[0] != '.' || name.compare (name.size() - tail.size(), tail.size(), tail) != 0)
        return {};

    size_t end = name.size() - tail.size();
    size_t start = end;
    while (start > 0 && isDigit (name[start - 1]))
        --start;
    if (end - start < 1 || end - start > 10 || start == 0 || name[start - 1] != '-')
        return {};

    end = start - 1;
    start = end;
    while (start > 0 && isLowerHexDigit (name[start - 1]))
        --start;
    if (end - start < 1 || end - start > 16 || start < 3 || name[start - 1] != '.')
        return {};

    return name.substr (1, start - 2);
}

// ".xml" of "settings.xml", in lower case; empty without one.
std::string extensionOf (const std::string& fileName)
{
    const auto dot = fileName.find_last_of ('.');
    if (dot == std::string::npos || dot == 0)
        return {};

    auto extension = fileName.substr (dot);
    for (auto& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');
    return extension;
}

// Files of one kind: both with the same extension, or the same name where the
// target has none.
bool sameKind (const std::string& fileName, const std::string& targetName)
{
    const auto kind = extensionOf (targetName);
    return kind.empty() ? fileName == targetName : extensionOf (fileName) == kind;
}

// New files a process killed while writing left in the folder: only names this
// writer makes for files of the target's kind (a user's own files in a folder an
// export goes to are never looked at), regular files of this user, unchanged for a
// minute. A write still running elsewhere changes its file all the while; one
// stalled for longer finds its file gone and fails, leaving its target as it was.
void removeStaleTemporaries (const std::string& folder, const std::string& targetName)
{
    DIR* dir = ::opendir (folder.c_str());
    if (dir == nullptr)
        return;

    const auto now = std::time (nullptr);
    while (const auto* e = ::readdir (dir))
    {
        // Most names in a folder of presets are not hidden: they cost no more than this.
        if (e->d_name[0] != '.')
            continue;

        const auto writtenFor = fileNameOfTemporary (e->d_name);
        if (writtenFor.empty() || ! sameKind (writtenFor, targetName))
            continue;

        struct stat st {};
        if (::fstatat (::dirfd (dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG (st.st_mode)
            && st.st_uid == ::geteuid() && now - st.st_mtime > staleAfterSeconds)
            ::unlinkat (::dirfd (dir), e->d_name, 0);
    }
    ::closedir (dir);
}

juce::Result failure (int error)
{
    return juce::Result::fail (fileErrorWords (error));
}

std::string folderOf (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    return slash == std::string::npos ? std::string (".") : slash == 0 ? std::string ("/") : path.substr (0, slash);
}

bool isFolder (const std::string& path)
{
    struct stat st {};
    return ::stat (path.c_str(), &st) == 0 && S_ISDIR (st.st_mode);
}

// Where a link leads, followed one link at a time (a relative one from the folder it
// lies in): true with the path of a regular file, or of nothing yet in a folder that
// exists; false for a circle, a folder, a device or FIFO, or a missing folder.
bool linkLeadsToAFile (const std::string& link, std::string& end)
{
    end = link;
    for (int hops = 0; hops < 40; ++hops)
    {
        struct stat st {};
        if (::lstat (end.c_str(), &st) != 0)
            return errno == ENOENT && isFolder (folderOf (end));
        if (! S_ISLNK (st.st_mode))
            return S_ISREG (st.st_mode);

        char leadsTo[4096];
        const auto length = ::readlink (end.c_str(), leadsTo, sizeof (leadsTo));
        if (length <= 0 || (size_t) length >= sizeof (leadsTo))
            return false;
        const std::string next (leadsTo, (size_t) length);
        end = next[0] == '/' ? next : folderOf (end) + "/" + next;
    }
    return false;
}

// A mode the new file could not be given.
constexpr int modeNotKept = -1;

// mode < 0: the new file keeps the mode it was made with.
int writeSyncAndClose (int fd, const void* data, size_t numBytes, int mode)
{
    int error = writeAll (fd, static_cast<const char*> (data), numBytes);

    if (error == 0 && mode >= 0 && ! giveMode (fd, mode))
        error = modeNotKept;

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
void syncFolder (const std::string& folder)
{
    const int fd = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

bool giveMode (int fd, int mode)
{
    // Only a mode that differs is set: where the file system has one mode for all its
    // files (a FAT drive), the new file has the old one's already and no change is asked.
    struct stat made {};
    return (::fstat (fd, &made) == 0 && (made.st_mode & 07777) == (mode_t) mode) || ::fchmod (fd, (mode_t) mode) == 0;
}
#endif

juce::Result replaceFileContents (const juce::File& target, const void* data, size_t numBytes,
                                  const WriteThroughLink& writeThrough)
{
   #if JUCE_WINDOWS
    juce::ignoreUnused (writeThrough);
    // An empty path would put the new file in the working folder.
    if (target.getFullPathName().isEmpty())
        return juce::Result::fail ("the file has no name");
    if (target.isDirectory())
        return juce::Result::fail ("a folder has that name");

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
    return replaceFileContentsAt (target.getFullPathName().toStdString(), data, numBytes, writeThrough);
   #endif
}

juce::Result replaceFileContentsAt (const std::string& path, const void* data, size_t numBytes,
                                    const WriteThroughLink& writeThrough)
{
   #if JUCE_WINDOWS
    if (path.empty())
        return juce::Result::fail ("the file has no name");
    return replaceFileContents (juce::File (juce::String::fromUTF8 (path.data(), (int) path.size())), data, numBytes, writeThrough);
   #else
    // An empty path would put the new file in the working folder.
    if (path.empty())
        return juce::Result::fail ("the file has no name");

    // The file replaced: the path itself, or a file of ours a link leads to.
    std::string target = path;
    struct stat old {};
    bool exists = ::lstat (path.c_str(), &old) == 0;
    if (exists && S_ISLNK (old.st_mode) && writeThrough != nullptr)
    {
        std::string linked;
        if (linkLeadsToAFile (path, linked) && writeThrough (linked))
        {
            target = linked;
            exists = ::lstat (target.c_str(), &old) == 0;
        }
    }
    if (exists && S_ISDIR (old.st_mode))
        return failure (EISDIR);

    // Only in the folder the caller named: one a link leads to may hold another
    // program's files that merely look like ours.
    const auto slash = path.find_last_of ('/');
    const auto fileName = slash == std::string::npos ? path : path.substr (slash + 1);
    removeStaleTemporaries (folderOf (path), fileName);

    // A replaced file keeps who may read it; its owner never loses reading and
    // writing it, or every later write would fail or read nothing. Until its mode
    // is set the new file is its owner's alone: it never shows a private file's
    // text to others, not even for a moment or after a failed change of mode.
    const bool replacing = exists && S_ISREG (old.st_mode);
    const int mode = replacing ? (int) ((old.st_mode & 07777) | S_IRUSR | S_IWUSR) : -1;

    const auto folder = folderOf (target);
    const auto targetName = target.substr (target.find_last_of ('/') + 1);
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt)
    {
        temp = folder + "/" + temporaryNameFor (targetName);
        fd = ::open (temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replacing ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            return failure (errno);
    }
    if (fd < 0)
        return failure (EEXIST);

    int error = writeSyncAndClose (fd, data, numBytes, mode);
    if (error == 0 && ::rename (temp.c_str(), target.c_str()) != 0)
        error = errno;

    if (error != 0)
    {
        ::unlink (temp.c_str());
        return error == modeNotKept ? juce::Result::fail ("the file's permissions could not be kept") : failure (error);
    }

    syncFolder (folder);
    return juce::Result::ok();
   #endif
}
} // namespace kest
