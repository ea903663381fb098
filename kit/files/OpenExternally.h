#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace kest
{
// Opens a file, a folder or a web address with the desktop's default application:
// "xdg-open" started from an argument list, never through a shell, and never the
// target itself. Only an absolute path of an existing file or folder, or an address
// that passes isDownloadLink, is opened. Returns false when the target is refused or
// the opener could not be started; onFailure (if any) runs later, on the message
// thread, when the opener ends with a non-zero exit code. Message thread.
bool openExternally (const juce::String& target, std::function<void()> onFailure = {});

// Starts a program from its argument list; null when it could not be started.
using ProcessLauncher = std::function<std::unique_ptr<juce::ChildProcess> (const juce::StringArray&)>;

// Replaces the launcher (tests); returns the previous one. An empty launcher restores the default.
ProcessLauncher setProcessLauncher (ProcessLauncher launcher);
} // namespace kest
