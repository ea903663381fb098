/*
 * Turns an error number into a short phrase for the user. Several numbers share a phrase: a quota
 * or an oversized file also reads as a full disk.
 */
#include "kit/files/FileErrorWords.h"

#include <cerrno>
#include <cstring>

namespace kest
{
juce::String fileErrorWords (int error)
{
    switch (error)
    {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return "the disk is full";
        case EACCES:
        case EPERM:
        case EROFS:
            return "the folder is not writable";
        case ENOENT:
        case ENOTDIR:
            return "the folder does not exist";
        case EISDIR:
            return "a folder has that name";
        default:
            // Any other number falls back to the system's message, in lower case.
            return juce::String (std::strerror (error)).toLowerCase();
    }
}
} // namespace kest
