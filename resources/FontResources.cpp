/*
 * Thin wrappers over the build-generated font data: a lookup of bytes or original filename by
 * resource name, and its name and filename arrays, which share one count.
 */
#include "resources/FontResources.h"

#include "VamorFontData.h"

const char* getFontResource (const char* resourceName, int& sizeInBytes)
{
    return VamorFontData::getNamedResource (resourceName, sizeInBytes);
}

const char* getFontResourceFilename (const char* resourceName)
{
    // The generated lookup compares with strcmp, which must not see a null.
    if (resourceName == nullptr)
        return nullptr;

    return VamorFontData::getNamedResourceOriginalFilename (resourceName);
}

ResourceNameList fontResourceNames() noexcept
{
    // Names and original filenames share namedResourceListSize, so the two arrays are indexed
    // alike.
    return { VamorFontData::namedResourceList, VamorFontData::namedResourceListSize };
}

ResourceNameList fontResourceFilenames() noexcept
{
    return { VamorFontData::originalFilenames, VamorFontData::namedResourceListSize };
}
