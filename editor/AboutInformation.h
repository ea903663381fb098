#pragma once

#include "kit/about/AboutInfo.h"

namespace corvane::ui
{
// What the about card shows of VAMOR: names, logos, version and build, links,
// the brick accent, the update state and the manual. checkNow is the editor's.
// Parses the logos anew on every call. Message thread.
kest::AboutInfo aboutInfo();
} // namespace corvane::ui
