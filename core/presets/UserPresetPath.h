#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane
{
// One file of the presets folder, by its path as the file system gives it. On
// Linux a file name is bytes that need not be UTF-8: a juce::File holds text and
// would turn such a name into another path, so the bytes are kept and the file
// is reached through them. The name is what the user sees.
struct UserPresetPath
{
    std::string path;  // full path, the file system's bytes; empty: no file
    juce::String name; // the file name without ".vamor" (in any letter case)

    bool isEmpty() const noexcept { return path.empty(); }
};

// Text of bytes meant as UTF-8; each byte that begins no well-formed sequence shows as U+FFFD.
juce::String textOfBytes (const char* bytes, size_t size);

// True when the file name's bytes end in ".vamor", in any letter case.
bool hasPresetExtension (const std::string& fileName);

// The preset name a file name stands for: "Kick.VAMOR" gives "Kick".
juce::String presetNameOfFileName (const std::string& fileName);

// The path of a file, with the name it stands for.
UserPresetPath userPresetPathOf (std::string path);
UserPresetPath userPresetPathOf (const juce::File& file);

// The same file as a juce::File; an empty one when its path is not UTF-8.
juce::File fileOf (const UserPresetPath& file);

// The last component of a path and the folder before it, as bytes.
std::string fileNameOfPath (const std::string& path);
std::string folderOfPath (const std::string& path);

// File operations on paths as bytes. A link is followed, except by existsAt,
// which also sees a dangling one.
bool isRegularFileAt (const std::string& path);
bool existsAt (const std::string& path);
// The whole file, or nothing when it cannot be read or holds more than `limit` bytes.
std::optional<std::string> readFileAt (const std::string& path, size_t limit);
// Never replaces `to`: fails with EEXIST when it exists. 0 or the error number.
int renameWithoutReplacing (const std::string& from, const std::string& to);
bool removeFileAt (const std::string& path);
// Whether the folder has an entry of exactly that name (letter case counts even
// where the file system ignores it).
bool folderHasEntry (const std::string& folder, const std::string& name);
// The names of the folder's entries that `wanted` takes, as bytes.
std::vector<std::string> entriesOfFolder (const std::string& folder, const std::function<bool (const std::string&)>& wanted);
} // namespace corvane
