/*
 * Exposes the CLAP entry point and a factory that offers one plug-in. The host reads clap_entry
 * and asks it for the factory by id. The factory builds a ClapPluginInstance only when the
 * requested id matches the descriptor and the host's CLAP version is compatible. From then on the
 * instance is deleted through its own destroy callback.
 */
#include "formats/clap/ClapPluginInstance.h"

#include <cstring>

// The module's one exported symbol; everything else stays hidden.
#if defined(_WIN32)
 #define VAMOR_CLAP_EXPORT __declspec(dllexport)
#else
 #define VAMOR_CLAP_EXPORT __attribute__((visibility ("default")))
#endif

namespace
{
using vamor::clap::ClapPluginInstance;

const clap_plugin_factory_t factory = {
    [] (const clap_plugin_factory_t*) -> uint32_t { return 1; },
    [] (const clap_plugin_factory_t*, uint32_t index) -> const clap_plugin_descriptor_t*
    { return index == 0 ? &ClapPluginInstance::descriptor : nullptr; },
    [] (const clap_plugin_factory_t*, const clap_host_t* host, const char* pluginId) -> const clap_plugin_t*
    {
        // A null host or id, any other plug-in id, or an incompatible host version returns null,
        // which the host reads as a refused creation.
        if (host == nullptr || pluginId == nullptr || std::strcmp (pluginId, ClapPluginInstance::descriptor.id) != 0
            || ! clap_version_is_compatible (host->clap_version))
            return nullptr;
        return (new ClapPluginInstance (*host))->getClapPlugin();
    }
};
} // namespace

extern "C" VAMOR_CLAP_EXPORT const clap_plugin_entry_t clap_entry = {
    { CLAP_VERSION_MAJOR, CLAP_VERSION_MINOR, CLAP_VERSION_REVISION },
    // JUCE starts with the first plug-in instance (on the host's main thread), not here.
    [] (const char*) { return true; },
    [] () {},
    [] (const char* id) -> const void* { return id != nullptr && std::strcmp (id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr; }
};
