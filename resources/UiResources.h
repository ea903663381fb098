#pragma once

#include "resources/ResourceNameList.h"

// The embedded panel images, layout document and logos, generated at build
// time. getUiResource gives a null pointer and a size of 0 for an unknown name.
const char* getUiResource (const char* resourceName, int& sizeInBytes);
ResourceNameList uiResourceNames() noexcept;
ResourceNameList uiResourceFilenames() noexcept;
