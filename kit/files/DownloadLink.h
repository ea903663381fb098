#pragma once

#include "kit/online/UpdateInfo.h"

namespace kest
{
// An address the kit will hand to the system's opener: "https://" (any letter
// case), a host of ASCII letters, digits, dots and hyphens with an optional port,
// then nothing or a path, query or fragment of URL characters only
// (letters, digits, -._~/?#&=+:@,;! and %XX escapes); at most 2048 characters.
// Quotes, blanks, back-quotes, dollar signs and the like never pass.
bool isDownloadLink (const juce::String& address);

// The update information's download address, by the same test.
bool isDownloadLink (const online::UpdateInfo& info);
} // namespace kest
