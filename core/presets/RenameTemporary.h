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
// the name written inside it), unless a preset of that name exists meanwhile: then
// both stay. Only a name a save would write is given back (the name as cleaned,
// ".vamor" as written); a temporary that stands for any other stays hidden and is
// logged. A temporary younger than a minute is left alone: another process's rename
// may be between its two steps. Each temporary is read once while it stays as it
// is. True when one was given its name back; `waiting` is set when one was left
// alone for its age, so that a later listing looks again.
bool restoreInterruptedRenames (const std::string& folder, bool& waiting);
bool restoreInterruptedRenames (const std::string& folder);

// Tests move the clock that a temporary's age is measured on ahead, rather than
// wait for a minute to pass.
void setRenameTemporaryClockAhead (int seconds);
} // namespace corvane
