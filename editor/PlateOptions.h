#pragma once

#include "kit/presets/PresetMetaPlate.h"

namespace corvane::ui
{
// What the save and edit cards offer: "User" and the factory categories, the
// preset file's own tag rule, and every factory tag once for completion.
kest::PresetMetaPlate::Options plateOptions();
} // namespace corvane::ui
