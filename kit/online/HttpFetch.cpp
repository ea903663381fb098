#include "kit/online/HttpFetch.h"
#include "kit/online/Product.h"

#include <curl/curl.h>

#include <memory>

namespace kest::online
{
namespace
{
constexpr long maxRedirects = 2;

bool curlReady()
{
    // libcurl's global set-up is not thread-safe; the first caller does it once.
    static const bool ready = curl_global_init (CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

struct EasyDeleter
{
    void operator() (CURL* c) const { curl_easy_cleanup (c); }
};

struct ListDeleter
{
    void operator() (curl_slist* l) const { curl_slist_free_all (l); }
};

size_t collect (char* data, size_t size, size_t count, void* user)
{
    auto& out = *static_cast<juce::MemoryBlock*> (user);
    const auto bytes = size * count;

    // A body without a length can still run past the cap: stop reading it.
    if (out.getSize() + bytes > (size_t) maxResponseBytes)
        return 0;

    out.append (data, bytes);
    return bytes;
}

// Called often during a transfer and about once a second while it stalls.
int keepGoing (void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return juce::Thread::currentThreadShouldExit() ? 1 : 0;
}

// Where a redirect may lead: from an https address only to https, so that no
// redirect drops the request to plain HTTP. Up from http is allowed.
const char* redirectSchemes (const juce::String& address)
{
    return address.startsWithIgnoreCase ("https://") ? "https" : "http,https";
}

curl_slist* append (curl_slist* list, const juce::String& line)
{
    auto* grown = curl_slist_append (list, line.toRawUTF8());
    if (grown == nullptr)
        curl_slist_free_all (list);
    return grown;
}
} // namespace

juce::String userAgent()
{
    return juce::String (productName) + "/" + productVersion + " (" + juce::SystemStats::getOperatingSystemName() + ")";
}

juce::String httpFetch (const juce::URL& url, const juce::String& body, int timeoutMs)
{
    if (! curlReady() || timeoutMs <= 0)
        return {};

    std::unique_ptr<CURL, EasyDeleter> curl (curl_easy_init());
    if (curl == nullptr)
        return {};

    curl_slist* headers = append (nullptr, "User-Agent: " + userAgent());
    if (body.isNotEmpty())
    {
        headers = headers != nullptr ? append (headers, "Content-Type: application/json") : nullptr;
        // No "100-continue" round trip: the body is small.
        headers = headers != nullptr ? append (headers, "Expect:") : nullptr;
    }
    std::unique_ptr<curl_slist, ListDeleter> headerList (headers);
    if (headerList == nullptr)
        return {};

    juce::MemoryBlock received;
    const auto address = url.toString (true);
    const auto utf8Body = body.toStdString();
    auto* c = curl.get();

    bool ok = curl_easy_setopt (c, CURLOPT_URL, address.toRawUTF8()) == CURLE_OK
           && curl_easy_setopt (c, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK
           && curl_easy_setopt (c, CURLOPT_REDIR_PROTOCOLS_STR, redirectSchemes (address)) == CURLE_OK
           && curl_easy_setopt (c, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK
           && curl_easy_setopt (c, CURLOPT_MAXREDIRS, maxRedirects) == CURLE_OK
           && curl_easy_setopt (c, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
           && curl_easy_setopt (c, CURLOPT_CONNECTTIMEOUT_MS, (long) timeoutMs) == CURLE_OK
           && curl_easy_setopt (c, CURLOPT_TIMEOUT_MS, (long) timeoutMs) == CURLE_OK
           && curl_easy_setopt (c, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t) maxResponseBytes) == CURLE_OK
           && curl_easy_setopt (c, CURLOPT_HTTPHEADER, headerList.get()) == CURLE_OK
           && curl_easy_setopt (c, CURLOPT_WRITEFUNCTION, collect) == CURLE_OK
           && curl_easy_setopt (c, CURLOPT_WRITEDATA, &received) == CURLE_OK
           && curl_easy_setopt (c, CURLOPT_NOPROGRESS, 0L) == CURLE_OK
           && curl_easy_setopt (c, CURLOPT_XFERINFOFUNCTION, keepGoing) == CURLE_OK;

    if (ok && body.isNotEmpty())
        ok = curl_easy_setopt (c, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t) utf8Body.size()) == CURLE_OK
          && curl_easy_setopt (c, CURLOPT_POSTFIELDS, utf8Body.data()) == CURLE_OK;

    if (! ok || curl_easy_perform (c) != CURLE_OK)
        return {};

    long status = 0;
    if (curl_easy_getinfo (c, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || (status != 0 && status != 200))
        return {};

    return responseText (received.getData(), received.getSize());
}

juce::String responseText (const void* data, size_t size)
{
    // The framework's reader skips a UTF-8 byte-order mark and, when nothing
    // follows it, reads one byte past the data: give it a terminator to find.
    juce::MemoryBlock terminated (data, size);
    terminated.append ("", 1);
    return juce::String::createStringFromData (terminated.getData(), (int) size);
}
} // namespace kest::online
