/*
 * Reads the settings file into a FileContents, with a FileStamp that shows whether the file
 * changed since. On Windows this goes through the framework's file classes, and device, inode and
 * changed stay zero. Elsewhere the file is opened once and stamped with fstat on that descriptor,
 * so the stamp belongs to the bytes actually read. Both paths read at most one byte past
 * maxFileBytes, which is enough for readDocument to refuse a larger file. FileStamp equality
 * compares every field.
 */
#include "core/settings/SettingsFileReading.h"

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <cstring>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace kest::settings
{
#if JUCE_WINDOWS
FileStamp stampOf (const juce::File& file)
{
    FileStamp s;
    s.exists = file.existsAsFile();
    if (s.exists)
    {
        s.size = file.getSize();
        s.modified = file.getLastModificationTime().toMilliseconds();
    }
    return s;
}

FileContents readSettingsFile (const juce::File& file)
{
    FileContents c;
    c.stamp = stampOf (file);
    if (! c.stamp.exists)
        return c;

    juce::FileInputStream in (file);
    if (! in.openedOk())
    {
        c.readError = in.getStatus().getErrorMessage().toLowerCase();
        return c;
    }
    // One byte past the bound is all readDocument needs to see to refuse the file, so the rest is
    // never read.
    in.readIntoMemoryBlock (c.bytes, (juce::ssize_t) maxFileBytes + 1);
    c.document = readDocument (c.bytes.getData(), c.bytes.getSize());
    return c;
}
#else
namespace
{
FileStamp stampOf (const struct stat& st)
{
    FileStamp s;
    s.exists = true;
    s.device = (juce::uint64) st.st_dev;
    s.inode = (juce::uint64) st.st_ino;
    s.size = (juce::int64) st.st_size;
    // These are nanoseconds, while the Windows stamp uses milliseconds; stamps only ever compare
    // with others from the same build.
    s.modified = (juce::int64) st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec;
    s.changed = (juce::int64) st.st_ctim.tv_sec * 1000000000 + st.st_ctim.tv_nsec;
    return s;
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

FileContents notReadable (const juce::File& file, int error)
{
    FileContents c;
    c.stamp = settings::stampOf (file);
    c.readError = juce::String (std::strerror (error)).toLowerCase();
    return c;
}
} // namespace

FileStamp stampOf (const juce::File& file)
{
    struct stat st {};
    if (::stat (file.getFullPathName().toRawUTF8(), &st) != 0)
        return {};
    return stampOf (st);
}

FileContents readSettingsFile (const juce::File& file)
{
    // O_NONBLOCK keeps open from blocking on a FIFO that has no writer; the regular-file check
    // below then turns it away unread.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        const int error = errno;
        return isMissing (error) ? FileContents() : notReadable (file, error);
    }

    struct stat st {};
    if (::fstat (fd, &st) != 0)
    {
        const int error = errno;
        ::close (fd);
        return notReadable (file, error);
    }

    FileContents c;
    if (! S_ISREG (st.st_mode))
    {
        c.stamp.exists = true;
        c.document = notAFile();
        ::close (fd);
        return c;
    }
    c.stamp = stampOf (st);
    c.mode = (int) (st.st_mode & 0777);

    auto& data = c.bytes;
    // The buffer starts at the reported size, capped one byte past the bound. For example, st_size
    // 0 gives an empty block that the loop first grows to 4096.
    data.setSize (juce::jmin ((size_t) st.st_size, maxFileBytes + 1));
    size_t got = 0;
    // The loop ends at end of file or once got reaches maxFileBytes + 1; the buffer never grows
    // beyond that.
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

    // The buffer is trimmed to the bytes actually read, since the file may have shrunk after
    // fstat.
    data.setSize (got);
    c.document = readDocument (data.getData(), got);
    return c;
}
#endif

bool FileStamp::operator== (const FileStamp& other) const noexcept
{
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size
        && modified == other.modified && changed == other.changed;
}
} // namespace kest::settings
