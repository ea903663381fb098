/*
 * Wraps the VamorUiData tables: a resource's bytes looked up by resource name, and the
 * resource-name and file-name lists, which share one count and one index.
 */
#include "resources/UiResources.h"

#include "VamorUiData.h"

const char* getUiResource (const char* resourceName, int& sizeInBytes)
{
    return VamorUiData::getNamedResource (resourceName, sizeInBytes);
}

ResourceNameList uiResourceNames() noexcept
{
    return { VamorUiData::namedResourceList, VamorUiData::namedResourceListSize };
}

ResourceNameList uiResourceFilenames() noexcept
{
    return { VamorUiData::originalFilenames, VamorUiData::namedResourceListSize };
}
