#pragma once

#include "core/settings/SettingsDocument.h"

namespace kest::settings
{
// Enough of a look at the file to tell that it changed (another instance wrote it).
struct FileStamp
{
    bool exists = false;
    juce::uint64 device = 0, inode = 0;
    juce::int64 size = 0, modified = 0, changed = 0;

    bool operator== (const FileStamp& other) const noexcept;
    bool operator!= (const FileStamp& other) const noexcept { return ! operator== (other); }
};

FileStamp stampOf (const juce::File& file);

// What reading the file found.
struct FileContents
{
    FileStamp stamp;
    Document document;
    juce::MemoryBlock bytes; // what was read, kept for a copy of a damaged file
    juce::String readError;  // why the file could not be read; empty when it was or is missing
    int mode = 0600;         // its permission bits, for a copy of it
};

// The stamp is that of the file actually read (it may be replaced meanwhile). Only a
// regular file is read, never more than the bound: a larger one is refused unread,
// anything else reads as damaged without waiting (a FIFO would block a reader).
// Only a missing file is an empty one: one that is there but cannot be read (no
// permission, an I/O error, a loop of links) says why.
FileContents readSettingsFile (const juce::File& file);
} // namespace kest::settings
