#pragma once

#include <juce_core/juce_core.h>

#include <string>

// The desktop's trash, so that a deleted preset can be restored from the file
// manager. On Linux this is the freedesktop home trash: the file goes into
// "files" and a ".trashinfo" beside it in "info" says where it came from and when.
namespace corvane
{
// The home trash folder: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash when that
// variable is unset or not an absolute path.
juce::File homeTrashFolder();

// Moves the file into the trash; false when the trash cannot take it (nothing
// then changed: the file stays where it was). The path is the file system's bytes.
bool moveFileToTrash (const std::string& path);
bool moveFileToTrash (const juce::File& file);
} // namespace corvane
