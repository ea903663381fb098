#pragma once

#include <juce_core/juce_core.h>

#include <string>

// The one way the program writes a file a user keeps (presets, exports, the settings
// file): the bytes go to a new file beside the target, every write is checked (a
// short write is a failure: the framework's stream takes one for success), the file
// is synced and its size checked, and only then is it renamed over the target in one
// step. On any failure the target stays as it was and the new file is removed.
//
// A target that is a symbolic link (a dotfiles folder) stays one: the file it leads
// to is replaced, with the new file written beside that file. A link that leads
// nowhere or round in a circle is a failure; nothing is written.
//
// The replaced file keeps its permissions, except that its owner can always read and
// write it. New files left by a process that died while writing into the same folder
// (hidden, named after a file of the target's kind, untouched for a minute) are removed.
namespace kest
{
// The most bytes the new file's name takes beyond the target's own name ("." before
// it, then "." + sixteen hex digits + "-" + ten digits + ".tmp"): a target whose
// name is longer than the file system's limit less this cannot be written.
inline constexpr int temporaryNameExtraBytes = 33;

// The folder must exist. A failed result's message says why in words for the user
// ("the disk is full", "the folder is not writable", ...).
juce::Result replaceFileContents (const juce::File& target, const void* data, size_t numBytes);

inline juce::Result replaceFileContents (const juce::File& target, const juce::MemoryBlock& data)
{
    return replaceFileContents (target, data.getData(), data.getSize());
}

// The same for a path given as the file system's bytes: on Linux a file name need
// not be UTF-8, and a juce::File cannot name such a file.
juce::Result replaceFileContentsAt (const std::string& path, const void* data, size_t numBytes);

#if ! JUCE_WINDOWS
// Every byte to an open file, written again where a write took fewer: 0, or the
// error that stopped it (ENOSPC where the disk took nothing more).
int writeAll (int fd, const char* data, size_t numBytes);
#endif
} // namespace kest
