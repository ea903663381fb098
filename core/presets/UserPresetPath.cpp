/*
 * Reaches preset files through their paths as raw bytes, so that a Linux file name that is not
 * UTF-8 is never turned into another path by juce::File. Names for the user are decoded with
 * textOfBytes, which keeps every well-formed sequence and shows each stray byte as U+FFFD. The
 * file operations come in two builds: on Windows they go through std::filesystem, taking the bytes
 * as UTF-8; elsewhere they go through POSIX calls on the bytes themselves. fileOf hands out a
 * juce::File only for a path that is strict UTF-8.
 */
#include "core/presets/UserPresetPath.h"
#include "core/xml/StrictUtf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>

#if JUCE_WINDOWS
 #include <filesystem>
#else
 #include <dirent.h>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace corvane
{
namespace
{
constexpr const char* extension = ".vamor";
// Must equal the length of `extension`; hasPresetExtension compares exactly this many trailing
// bytes.
constexpr size_t extensionLength = 6;

#if JUCE_WINDOWS
std::filesystem::path nativePath (const std::string& path)
{
    // u8path reads the bytes as UTF-8, so on Windows every path is taken to be UTF-8.
    return std::filesystem::u8path (path);
}
#endif
} // namespace

juce::String textOfBytes (const char* bytes, size_t size)
{
    // The common case: the whole text is well-formed and is decoded in one step.
    if (isStrictUtf8 (bytes, size))
        return juce::String::fromUTF8 (bytes, (int) size);

    static const juce::String replacement (juce::CharPointer_UTF8 ("\xef\xbf\xbd"));
    juce::String text;
    // Goes one sequence at a time. For "A\xffB", 'A' is a sequence of length 1, 0xff begins none
    // and gives one U+FFFD, then 'B' follows, so a bad byte never swallows the byte after it.
    for (size_t i = 0; i < size;)
    {
        const auto length = strictUtf8SequenceLength (bytes + i, size - i);
        if (length == 0)
        {
            text += replacement;
            ++i;
            continue;
        }
        text += juce::String::fromUTF8 (bytes + i, (int) length);
        i += length;
    }
    return text;
}

bool hasPresetExtension (const std::string& fileName)
{
    if (fileName.size() < extensionLength)
        return false;

    const auto* tail = fileName.data() + fileName.size() - extensionLength;
    for (size_t i = 0; i < extensionLength; ++i)
        if (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) tail[i]) != extension[i])
            return false;
    return true;
}

juce::String presetNameOfFileName (const std::string& fileName)
{
    // As juce::File::getFileNameWithoutExtension: a leading dot starts no extension.
    const auto dot = fileName.find_last_of ('.');
    // "Kick.VAMOR" has its dot at 4 and gives "Kick"; ".vamor" has its dot at 0 and stays whole;
    // "Kick" has no dot and stays whole.
    const auto stem = dot == std::string::npos || dot == 0 ? fileName : fileName.substr (0, dot);
    return textOfBytes (stem.data(), stem.size());
}

UserPresetPath userPresetPathOf (std::string path)
{
    // The name is taken from the path before the path is moved into the result.
    auto name = presetNameOfFileName (fileNameOfPath (path));
    return { std::move (path), std::move (name) };
}

UserPresetPath userPresetPathOf (const juce::File& file)
{
    // A default juce::File maps to the empty UserPresetPath, which isEmpty reports as no file.
    if (file == juce::File())
        return {};
    return userPresetPathOf (file.getFullPathName().toStdString());
}

juce::File fileOf (const UserPresetPath& file)
{
    // Bytes that are not strict UTF-8 would decode to other text and so to another file, so an
    // empty juce::File is returned for them.
    if (file.isEmpty() || ! isStrictUtf8 (file.path.data(), file.path.size()))
        return {};
    return juce::File (juce::String::fromUTF8 (file.path.data(), (int) file.path.size()));
}

std::string fileNameOfPath (const std::string& path)
{
    // Only the platform's own separator splits a path; a path without one is all file name.
    const auto slash = path.find_last_of (static_cast<char> (juce::File::getSeparatorChar()));
    return slash == std::string::npos ? path : path.substr (slash + 1);
}

std::string folderOfPath (const std::string& path)
{
    const auto slash = path.find_last_of (static_cast<char> (juce::File::getSeparatorChar()));
    // With no separator there is no folder, and the empty string is returned.
    return slash == std::string::npos ? std::string() : path.substr (0, slash);
}

#if JUCE_WINDOWS
bool isRegularFileAt (const std::string& path)
{
    std::error_code error;
    // The error_code overload reports failure as false instead of throwing.
    return std::filesystem::is_regular_file (nativePath (path), error);
}

bool existsAt (const std::string& path)
{
    std::error_code error;
    // symlink_status does not follow a link, so a dangling link still counts as existing.
    return std::filesystem::exists (std::filesystem::symlink_status (nativePath (path), error));
}

std::optional<std::string> readFileAt (const std::string& path, size_t limit)
{
    std::ifstream in (nativePath (path), std::ios::binary);
    if (! in)
        return {};

    // Room for the size the file has now and one byte more; a file that grows
    // meanwhile grows the buffer, up to one past the limit.
    std::error_code error;
    const auto size = std::filesystem::file_size (nativePath (path), error);
    // The size is capped at the limit, and a failed size query starts from one byte; either way
    // the loop below grows the buffer.
    std::string data ((error ? 0 : (size_t) std::min<std::uintmax_t> (size, limit)) + 1, '\0');
    size_t filled = 0;
    for (;;)
    {
        in.read (data.data() + filled, (std::streamsize) (data.size() - filled));
        filled += (size_t) in.gcount();
        // More than `limit` bytes read means the file is too large, and nothing is returned.
        if (in.bad() || filled > limit)
            return {};
        if (in.eof())
            break;
        // For example, a buffer filled with 1 byte grows to min(4098, limit + 1).
        data.resize (std::min (filled * 2 + 4096, limit + 1));
    }
    data.resize (filled);
    return data;
}

int renameWithoutReplacing (const std::string& from, const std::string& to)
{
    // MoveFileW without MOVEFILE_REPLACE_EXISTING refuses an existing target.
    if (existsAt (to))
        return EEXIST;
    std::error_code error;
    std::filesystem::rename (nativePath (from), nativePath (to), error);
    // An error whose value is 0 becomes EIO, so a failure never reads as the success value 0.
    return error ? (error.value() != 0 ? error.value() : EIO) : 0;
}

bool removeFileAt (const std::string& path)
{
    std::error_code error;
    // remove gives false when nothing was there, so a missing file counts as a failure.
    return std::filesystem::remove (nativePath (path), error) && ! error;
}

std::vector<std::string> entriesOfFolder (const std::string& folder, const std::function<bool (const std::string&)>& wanted)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator (nativePath (folder), error))
        if (auto name = entry.path().filename().u8string(); wanted (name))
            names.push_back (std::move (name));
    return names;
}
#else
bool isRegularFileAt (const std::string& path)
{
    struct stat info;
    // stat follows links, so a link to a regular file counts; an empty path is refused first.
    return ! path.empty() && ::stat (path.c_str(), &info) == 0 && S_ISREG (info.st_mode);
}

bool existsAt (const std::string& path)
{
    struct stat info;
    return ! path.empty() && ::lstat (path.c_str(), &info) == 0;
}

std::optional<std::string> readFileAt (const std::string& path, size_t limit)
{
    // Non-blocking, so a FIFO put in the file's place meanwhile cannot hold the open.
    const int fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};

    std::optional<std::string> result;
    struct stat info;
    // A file that is not regular, or that is already over the limit, gives nothing.
    if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && (size_t) info.st_size <= limit)
    {
        // Room for the size fstat gave and one byte more, so the end shows without
        // growing; a file that grows meanwhile grows the buffer, up to one past the limit.
        std::string data ((size_t) info.st_size + 1, '\0');
        size_t filled = 0;
        for (;;)
        {
            if (filled == data.size())
                data.resize (std::min (filled * 2 + 4096, limit + 1));

            const auto n = ::read (fd, data.data() + filled, data.size() - filled);
            // A read cut short by a signal is retried.
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
            {
                // Only a clean end of file keeps the data; any other failure, EAGAIN included,
                // gives nothing.
                if (n == 0 && filled <= limit)
                {
                    data.resize (filled);
                    result = std::move (data);
                }
                break;
            }
            filled += (size_t) n;
            if (filled > limit)
                break;
        }
    }
    ::close (fd);
    return result;
}

int renameWithoutReplacing (const std::string& from, const std::string& to)
{
    // RENAME_NOREPLACE has the kernel itself refuse an existing target.
    if (::renameat2 (AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL or ENOSYS means the flag or the call is unsupported; any other error is returned as
    // it is.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;

    // The file system cannot refuse a replacement itself (some FUSE ones): look first.
    if (existsAt (to))
        return EEXIST;
    return ::rename (from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool removeFileAt (const std::string& path)
{
    // unlink removes a link itself, never its target.
    return ::unlink (path.c_str()) == 0;
}

std::vector<std::string> entriesOfFolder (const std::string& folder, const std::function<bool (const std::string&)>& wanted)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir (folder.c_str());
    if (dir == nullptr)
        return names;

    // readdir also gives "." and ".."; `wanted` decides whether they are kept.
    while (const auto* e = ::readdir (dir))
        if (std::string name (e->d_name); wanted (name))
            names.push_back (std::move (name));
    ::closedir (dir);
    return names;
}
#endif

bool folderHasEntry (const std::string& folder, const std::string& name)
{
    // The names are compared byte for byte, so "kick.vamor" and "Kick.vamor" count as different
    // entries.
    return ! entriesOfFolder (folder, [&name] (const std::string& entry) { return entry == name; }).empty();
}
} // namespace corvane
