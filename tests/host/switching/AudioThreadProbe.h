#pragma once

// Counts heap allocations and blocking locks made by the thread that is inside
// a Watch scope, through the process-wide real-time probe. Not available under
// ThreadSanitizer, which owns those symbols.
#if defined(__SANITIZE_THREAD__)
 #define VAMOR_PROBE_AVAILABLE 0
#elif defined(__has_feature)
 #if __has_feature(thread_sanitizer)
  #define VAMOR_PROBE_AVAILABLE 0
 #endif
#endif
#ifndef VAMOR_PROBE_AVAILABLE
 #define VAMOR_PROBE_AVAILABLE 1
#endif

#if VAMOR_PROBE_AVAILABLE
 #include "tests/support/RealtimeProbe.h"
#endif

namespace probe
{
constexpr bool available = VAMOR_PROBE_AVAILABLE != 0;

#if VAMOR_PROBE_AVAILABLE
using Watch = rtprobe::ScopedAudioThread;
inline int allocations() { return rtprobe::count (rtprobe::Kind::allocation); }
inline int locks() { return rtprobe::count (rtprobe::Kind::lock); }
#else
struct Watch
{
    Watch() {}
};
inline int allocations() { return 0; }
inline int locks() { return 0; }
#endif
} // namespace probe
