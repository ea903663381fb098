#pragma once

// Counts heap allocations and mutex locks made by the thread that is inside a
// Watch scope. Not available under ThreadSanitizer, which owns those symbols.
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

namespace probe
{
constexpr bool available = VAMOR_PROBE_AVAILABLE != 0;

struct Watch
{
    Watch();
    ~Watch();
};

int allocations();
int locks();
} // namespace probe
