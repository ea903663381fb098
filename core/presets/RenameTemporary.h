#pragma once

#include <string>

// A change of letter case alone, on a drive that takes both names for one file,
// goes through a temporary name. The temporary keeps the file's name in its own,
// so a rename cut short (the process killed, the drive gone between two steps)
// is undone the next time the folder is listed.
namespace corvane
{
// ".Kick.vamor.vamor-rename-" + sixteen hex digits, beside the file; empty when
// that would be longer than a file name may be.
std::string renameTemporaryFor (const std::string& path);

// Whether a file name is such a temporary, or one of the form the program used
// before, ".vamor-rename-" + hex digits, which does not say the name.
bool isRenameTemporary (const std::string& fileName);

// Each temporary in the presets folder gets its name back (one of the older form
// the name written inside it), unless a file of that name exists meanwhile: then
// both stay. True when one was given its name back.
bool restoreInterruptedRenames (const std::string& folder);
} // namespace corvane
