#pragma once

#include "resources/ResourceNameList.h"

// The embedded typeface files, generated from the font files at build time.
// A null or unknown name gives a null pointer and a size of 0.
const char* getFontResource (const char* resourceName, int& sizeInBytes);
const char* getFontResourceFilename (const char* resourceName);
ResourceNameList fontResourceNames() noexcept;
ResourceNameList fontResourceFilenames() noexcept;
