#pragma once

namespace kest::online
{
// The running product as the update service and the support texts name it; both
// come from the build, so they cannot drift from what the plug-in reports to hosts.
inline constexpr const char* productName = JucePlugin_Name;
inline constexpr const char* productVersion = JucePlugin_VersionString;
} // namespace kest::online
