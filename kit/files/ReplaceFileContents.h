#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

// The one way the program writes a file a user keeps (presets, exports, the settings
// file): the bytes go to a new file beside the target, every write is checked (a
// short write is a failure: the framework's stream takes one for success), the file
// is synced and its size checked, and only then is it renamed over the target in one
// step. On any failure the target stays as it was and the new file is removed.
//
// A target that is a symbolic link is written through only where the caller's
// policy takes the place it leads to (a file of ours kept in a dotfiles folder): that
// file is replaced, with the new file written beside it, and the link stays a link.
// Any other link (no policy, one it refuses, or one that leads round in a circle, to
// a folder or to what is no file) is itself replaced: a file a link in a folder of
// ours leads to is never written over unless it is ours.
//
// The replaced file keeps its permissions, except that its owner can always read and
// write it: the new file is private while it is written and gets those permissions
// after, and a failure to set them is a failed write. New files left by a process
// that died while writing into the target's own folder (hidden, named after a file of
// the target's kind, untouched for a minute) are removed; never in a folder a link
// leads to.
namespace kest
{
// The most bytes the new file's name takes beyond the target's own name ("." before
// it, then "." + sixteen hex digits + "-" + ten digits + ".tmp"): a target whose
// name is longer than the file system's limit less this cannot be written.
inline constexpr int temporaryNameExtraBytes = 33;

// Whether a link may be written through, asked with the path it leads to: a regular
// file, or nothing yet in a folder that exists. Empty: no link is.
using WriteThroughLink = std::function<bool (const std::string& linkedFile)>;

// The folder must exist. A failed result's message says why in words for the user
// ("the disk is full", "the folder is not writable", ...).
juce::Result replaceFileContents (const juce::File& target, const void* data, size_t numBytes,
                                  const WriteThroughLink& writeThrough = {});

inline juce::Result replaceFileContents (const juce::File& target, const juce::MemoryBlock& data,
                                         const WriteThroughLink& writeThrough = {})
{
    return replaceFileContents (target, data.getData(), data.getSize(), writeThrough);
}

// The same for a path given as the file system's bytes: on Linux a file name need
// not be UTF-8, and a juce::File cannot name such a file.
juce::Result replaceFileContentsAt (const std::string& path, const void* data, size_t numBytes,
                                    const WriteThroughLink& writeThrough = {});

#if ! JUCE_WINDOWS
// Every byte to an open file, written again where a write took fewer: 0, or the
// error that stopped it (ENOSPC where the disk took nothing more).
int writeAll (int fd, const char* data, size_t numBytes);

// Gives a new file, open for writing, these permission bits; false when they could
// not be given. Set only where they differ from the file's (a FAT drive has one mode
// for all its files and refuses a change).
bool giveMode (int fd, int mode);
#endif
} // namespace kest
