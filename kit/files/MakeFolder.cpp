#include "kit/files/MakeFolder.h"

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <sys/stat.h>
#endif

namespace kest
{
bool makeFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        return true;

   #if JUCE_WINDOWS
    return folder.createDirectory().wasOk() || folder.isDirectory();
   #else
    const auto parent = folder.getParentDirectory();
    if (parent != folder && ! makeFolder (parent))
        return false;

    // Made by someone else between the look above and here: there all the same.
    return ::mkdir (folder.getFullPathName().toRawUTF8(), 0777) == 0 || (errno == EEXIST && folder.isDirectory());
   #endif
}
} // namespace kest
