#pragma once

#include <juce_core/juce_core.h>

namespace kest::online
{
// The largest response body httpFetch hands back; anything longer counts as a failure.
inline constexpr int maxResponseBytes = 64 * 1024;

// "VAMOR/1.1.3 (Linux)": the product, its version and the operating system.
juce::String userAgent();

// One HTTP or HTTPS request on the calling thread: a GET, or a POST of body as
// JSON when body is not empty. Returns the response body, or an empty text on any
// failure: no connection, a final status other than 200, more than two redirects
// or, for a request that starts at an https address, any redirect to http (one
// that starts at http may be redirected to either), a body over maxResponseBytes,
// timeoutMs passed for the whole request, or the calling juce::Thread asked to exit.
juce::String httpFetch (const juce::URL& url, const juce::String& body, int timeoutMs);

// A response body as text, as httpFetch reads it: UTF-8 (a byte-order mark
// dropped), UTF-16 with a byte-order mark, else Windows-1252.
juce::String responseText (const void* data, size_t size);
} // namespace kest::online
