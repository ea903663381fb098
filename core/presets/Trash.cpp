/*
 * Moves a preset file into the desktop trash. On Linux and BSD it follows the freedesktop home
 * trash: for each candidate name it first claims the ".trashinfo" file exclusively, then moves the
 * preset into "files". The move falls back to a synced copy and unlink when the trash is on
 * another file system. If the move fails, the claimed info file is removed again. On other
 * platforms the file goes to the framework's moveToTrash.
 */
#include "core/presets/Trash.h"
#include "core/presets/UserPresetPath.h"
#include "kit/files/MakeFolder.h"
#include "kit/files/ReplaceFileContents.h"

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <cstdio>
 #include <cstring>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace corvane
{
namespace
{
#if JUCE_LINUX || JUCE_BSD
// The original path as the trash info wants it: every byte but the unreserved
// characters and "/" escaped as %XX.
std::string encodeTrashPath (const std::string& path)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const char ch : path)
    {
        const auto c = (unsigned char) ch;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                        || std::strchr ("-_.!~*'()/", (int) c) != nullptr;
        if (plain)
        {
            out += (char) c;
        }
        else
        {
            out += '%';
            // High nibble, then low: a space (0x20) becomes "%20" and a byte 0xC3 becomes "%C3".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Creates the info file only when no item of that name is in the trash yet, so
// two deletions can never claim the same name. 1 made, 0 name taken, -1 failed.
int reserveTrashName (const std::string& info, const std::string& target, const std::string& text)
{
    // Catches an item in "files" whose info file is gone; O_EXCL below then settles two deleters
    // racing for the same name.
    if (existsAt (target))
        return 0;

    const int fd = ::open (info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // EEXIST means the name is taken, and the caller tries the next one; any other error ends the
    // deletion.
    if (fd < 0)
        return errno == EEXIST ? 0 : -1;

    // The info must be on disk before the preset is moved, and a partial info file is unlinked
    // rather than left claiming the name.
    const bool written = kest::writeAll (fd, text.data(), text.size()) == 0 && ::fsync (fd) == 0;
    const bool closed = ::close (fd) == 0;
    if (written && closed)
        return 1;

    ::unlink (info.c_str());
    return -1;
}

// A copy that is whole or absent: every byte written and synced before the
// source may go. The trash on another file system than the preset is reached so.
bool copyWhole (const std::string& from, const std::string& to)
{
    // O_NONBLOCK keeps the open from waiting if the path is a FIFO.
    const int in = ::open (from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return false;

    // O_EXCL: a copy never overwrites an item already in the trash.
    const int out = ::open (to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0)
    {
        ::close (in);
        return false;
    }

    bool ok = true;
    char buffer[16384];
    for (;;)
    {
        const auto n = ::read (in, buffer, sizeof (buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        // A read of 0 (end of file) leaves the loop with ok unchanged; a read error or failed
        // write leaves it with ok false.
        if (n <= 0 || ! (ok = kest::writeAll (out, buffer, (size_t) n) == 0))
            break;
    }

    struct stat info;
    // The copy takes the source's permission bits, so a restored preset keeps its mode.
    if (ok && ::fstat (in, &info) == 0)
        ::fchmod (out, info.st_mode & 07777);

    ok = ok && ::fsync (out) == 0;
    // close runs even after a failure, and a failing close also fails the copy.
    ok = (::close (out) == 0) && ok;
    ::close (in);

    if (! ok)
        ::unlink (to.c_str());
    return ok;
}

bool moveInto (const std::string& from, const std::string& to)
{
    if (::rename (from.c_str(), to.c_str()) == 0)
        return true;
    // Only a cross-device rename is retried as a copy; any other error leaves the file untouched.
    if (errno != EXDEV)
        return false;

    if (! copyWhole (from, to))
        return false;
    // If the source cannot be removed, the copy is removed, so the preset is never in both places.
    if (::unlink (from.c_str()) == 0)
        return true;

    ::unlink (to.c_str());
    return false;
}

// "Kick.vamor", then "Kick.2.vamor", "Kick.3.vamor" ... from the name's bytes.
std::string trashName (const std::string& fileName, int attempt)
{
    if (attempt == 1)
        return fileName;

    // A dot at index 0 counts as no extension: ".vamor" on attempt 2 becomes ".vamor.2".
    const auto dot = fileName.find_last_of ('.');
    if (dot == std::string::npos || dot == 0)
        return fileName + "." + std::to_string (attempt);
    return fileName.substr (0, dot) + "." + std::to_string (attempt) + fileName.substr (dot);
}
#endif
} // namespace

juce::File homeTrashFolder()
{
   #if JUCE_LINUX || JUCE_BSD
    const juce::String dataHome (juce::CharPointer_UTF8 (::getenv ("XDG_DATA_HOME")));
    if (juce::File::isAbsolutePath (dataHome))
        return juce::File (dataHome).getChildFile ("Trash");
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash");
   #else
    return {};
   #endif
}

bool moveFileToTrash (const juce::File& file)
{
    return file != juce::File() && moveFileToTrash (file.getFullPathName().toStdString());
}

bool moveFileToTrash (const std::string& path)
{
   #if JUCE_LINUX || JUCE_BSD
    if (! isRegularFileAt (path))
        return false;

    const auto trash = homeTrashFolder();
    const auto filesFolder = trash.getChildFile ("files");
    const auto infoFolder = trash.getChildFile ("info");
    if (trash == juce::File() || ! kest::makeFolder (filesFolder) || ! kest::makeFolder (infoFolder))
        return false;

    // Built once; every attempted name gets the same text.
    const std::string info = "[Trash Info]\nPath=" + encodeTrashPath (path)
                           + "\nDeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S").toStdString()
                           + "\n";

    const auto filesPath = filesFolder.getFullPathName().toStdString() + "/";
    const auto infoPath = infoFolder.getFullPathName().toStdString() + "/";
    const auto fileName = fileNameOfPath (path);

    // When all 1000 names are taken, nothing has moved and the call returns false.
    for (int attempt = 1; attempt <= 1000; ++attempt)
    {
        const auto name = trashName (fileName, attempt);
        const auto target = filesPath + name;
        const auto infoFile = infoPath + name + ".trashinfo";

        const int reserved = reserveTrashName (infoFile, target, info);
        if (reserved < 0)
            return false;
        if (reserved == 0)
            continue;

        // On failure the reserved info file is unlinked, so the trash lists no item for a file
        // that stayed.
        if (moveInto (path, target))
            return true;

        ::unlink (infoFile.c_str());
        return false;
    }
    return false;
   #else
    const auto file = fileOf (userPresetPathOf (path));
    return file != juce::File() && file.moveToTrash();
   #endif
}
} // namespace corvane
