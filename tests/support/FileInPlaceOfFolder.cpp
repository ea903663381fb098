/*
 * Swaps a plain file into a folder's path and back again. The constructor writes a sibling file.
 * It then trades places with an existing folder and moves the folder aside, or just moves the file
 * in where there was no folder. putBack undoes whichever it did.
 */
#include "tests/support/FileInPlaceOfFolder.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace vamor::test
{
namespace
{
bool exchange (const juce::File& a, const juce::File& b)
{
    // RENAME_EXCHANGE swaps both paths in one call, so the folder's path never stands empty.
    return ::renameat2 (AT_FDCWD, a.getFullPathName().toRawUTF8(), AT_FDCWD, b.getFullPathName().toRawUTF8(), RENAME_EXCHANGE) == 0;
}
} // namespace

FileInPlaceOfFolder::FileInPlaceOfFolder (juce::File f)
    : folder (std::move (f)), aside (folder.getSiblingFile (folder.getFileName() + " (aside)"))
{
    const auto file = folder.getSiblingFile (folder.getFileName() + " (in the way)");
    if (aside.exists() || ! file.replaceWithText ("a file where a folder should be"))
        return;

    hadFolder = folder.isDirectory();
    inPlace = hadFolder ? exchange (file, folder) && file.moveFileTo (aside) : file.moveFileTo (folder);
}

bool FileInPlaceOfFolder::putBack()
{
    if (! inPlace)
        return true;

    // The file goes aside in the folder's place, and only then away.
    inPlace = ! (hadFolder ? exchange (aside, folder) && aside.deleteFile() : folder.deleteFile());
    return ! inPlace;
}
} // namespace vamor::test
