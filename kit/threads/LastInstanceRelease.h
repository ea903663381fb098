#pragma once

namespace kest
{
// Process-wide things that only instances use (decoded panel images, say) register
// their release here, and the processor runs the releases when the last instance of
// the process goes. So the core needs to know nothing about what they are. A release
// registered once runs at every such end; registering it again changes nothing.
void releaseWithLastInstance (void (*release)());
void runLastInstanceReleases();
} // namespace kest
