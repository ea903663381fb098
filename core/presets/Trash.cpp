#include "core/presets/Trash.h"

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <cstring>
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace corvane
{
namespace
{
#if JUCE_LINUX || JUCE_BSD
// The original path as the trash info wants it: every byte but the unreserved
// characters and "/" escaped as %XX.
std::string encodeTrashPath (const juce::String& path)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const char* p = path.toRawUTF8(); *p != 0; ++p)
    {
        const auto c = (unsigned char) *p;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                        || std::strchr ("-_.!~*'()/", (int) c) != nullptr;
        if (plain)
        {
            out += (char) c;
        }
        else
        {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Creates the info file only when no item of that name is in the trash yet, so
// two deletions can never claim the same name. 1 made, 0 name taken, -1 failed.
int reserveTrashName (const juce::File& info, const juce::File& target, const std::string& text)
{
    if (target.exists() || target.isSymbolicLink())
        return 0;

    const int fd = ::open (info.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST ? 0 : -1;

    const bool written = ::write (fd, text.data(), text.size()) == (ssize_t) text.size();
    const bool closed = ::close (fd) == 0;
    if (written && closed)
        return 1;

    info.deleteFile();
    return -1;
}

// "Kick.vamor", then "Kick.2.vamor", "Kick.3.vamor" ...
juce::String trashName (const juce::File& file, int attempt)
{
    if (attempt == 1)
        return file.getFileName();
    return file.getFileNameWithoutExtension() + "." + juce::String (attempt) + file.getFileExtension();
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
   #if JUCE_LINUX || JUCE_BSD
    if (! file.existsAsFile())
        return false;

    const auto trash = homeTrashFolder();
    const auto filesFolder = trash.getChildFile ("files");
    const auto infoFolder = trash.getChildFile ("info");
    if (trash == juce::File() || ! filesFolder.createDirectory().wasOk() || ! infoFolder.createDirectory().wasOk())
        return false;

    const std::string info = "[Trash Info]\nPath=" + encodeTrashPath (file.getFullPathName())
                           + "\nDeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S").toStdString()
                           + "\n";

    for (int attempt = 1; attempt <= 1000; ++attempt)
    {
        const auto name = trashName (file, attempt);
        const auto target = filesFolder.getChildFile (name);
        const auto infoFile = infoFolder.getChildFile (name + ".trashinfo");

        const int reserved = reserveTrashName (infoFile, target, info);
        if (reserved < 0)
            return false;
        if (reserved == 0)
            continue;

        if (file.moveFileTo (target))
            return true;

        infoFile.deleteFile();
        return false;
    }
    return false;
   #else
    return file.moveToTrash();
   #endif
}
} // namespace corvane
