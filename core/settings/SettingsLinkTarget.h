#pragma once

#include <string>

namespace kest::settings
{
// Whether the settings file, where it is a link (kept in a dotfiles folder), is
// written where the link leads: only when the file there reads as a settings file,
// is empty, or is not there yet. Anything else it leads to (another program's file)
// is left as it is, and the link itself is replaced by the settings file.
bool mayWriteSettingsThrough (const std::string& linkedFile);
} // namespace kest::settings
