#pragma once

namespace kest
{
// The maker's web site: update documents, manual page and the about card's link live under it.
inline constexpr const char* makerWebAddress = "https://kestdsp.example";
} // namespace kest
