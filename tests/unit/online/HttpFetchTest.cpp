/*
 * Tests httpFetch against a loopback HTTP server that serves scripted responses and records each
 * request. It returns a body only for a complete status-200 answer within maxResponseBytes, and
 * decodes bodies through responseText. It follows at most two redirects, only to http or https,
 * and keeps to its deadline against stalling or trickling servers. It also stops when its thread
 * is asked to exit, sends a fixed user agent, and posts JSON as the request body. Every failure
 * shows up as an empty string.
 */
#include "OnlineTestSupport.h"
#include "kit/online/HttpFetch.h"
#include "tests/support/http/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace
{
using kest::online::httpFetch;
using kest::online::maxResponseBytes;
using Server = vamor::test::LoopbackHttpServer;
using Response = Server::Response;

constexpr int generousMs = 20000;

// Builds a body of count 'x' bytes. withLength false turns the response's contentLength flag off,
// the unsized cases below.
Response bytes (int count, bool withLength = true)
{
    Response r;
    r.body.setSize ((size_t) count);
    r.body.fillWith ('x');
    r.contentLength = withLength;
    return r;
}

// httpFetch on its own thread, so that a test can wait for it with a deadline or ask it to stop.
class FetchThread : public juce::Thread
{
public:
    FetchThread (juce::String u, int t) : juce::Thread ("fetch"), url (std::move (u)), timeoutMs (t) {}
    // Waits up to 20 seconds for run to end, so a test that fails its own wait still joins the
    // thread.
    ~FetchThread() override { stopThread (generousMs); }

    void run() override
    {
        result = httpFetch (juce::URL (url), {}, timeoutMs);
        // Set after result is written; tests read result only after seeing done true.
        done = true;
    }

    juce::String url;
    int timeoutMs;
    juce::String result;
    std::atomic<bool> done { false };
};

// Polls every 5 ms and returns the flag's final value, so a flag set just at the deadline still
// counts.
bool waitFor (const std::atomic<bool>& flag, int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    while (! flag && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (5);
    return flag;
}
} // namespace

TEST (HttpFetch, ReturnsTheBodyOnlyForACompleteAnswerWithStatus200)
{
    Server server;
    server.serve ("/ok", Response::text ("{\"latest\": \"1.2.0\"}"));
    server.serve ("/missing", Response::text ("not here", 404));
    server.serve ("/error", Response::text ("oops", 500));
    server.serve ("/empty", Response::text (""));
    // Exactly maxResponseBytes passes. One byte more fails whether or not the length was sent.
    server.serve ("/cap", bytes (maxResponseBytes));
    server.serve ("/cap+1", bytes (maxResponseBytes + 1));
    server.serve ("/cap+1-unsized", bytes (maxResponseBytes + 1, false));
    auto overdeclared = Response::text ("short");
    // Declares a length over the cap while sending only five bytes, so the declared length alone
    // must make the fetch fail.
    overdeclared.declaredLength = maxResponseBytes + 1;
    server.serve ("/declared-over-cap", overdeclared);
    server.serve ("/unsized", bytes (1000, false));

    const struct
    {
        const char* path;
        // With -1 the body is compared with expectedText exactly; otherwise only its length is
        // checked, which suits the large bodies.
        int expectedLength; // -1: that exact text
        const char* expectedText;
    } cases[] = {
        { "/ok", -1, "{\"latest\": \"1.2.0\"}" },
        { "/missing", -1, "" },
        { "/error", -1, "" },
        { "/unscripted", -1, "" },
        { "/empty", -1, "" },
        { "/cap", maxResponseBytes, nullptr },
        { "/cap+1", -1, "" },
        { "/cap+1-unsized", -1, "" },
        { "/declared-over-cap", -1, "" },
        { "/unsized", 1000, nullptr },
    };

    for (const auto& c : cases)
    {
        const auto body = httpFetch (juce::URL (server.url (c.path)), {}, generousMs);
        if (c.expectedLength >= 0)
            EXPECT_EQ (body.length(), c.expectedLength) << c.path;
        else
            EXPECT_EQ (body, c.expectedText) << c.path;
    }
}

TEST (HttpFetch, ABodyIsReadAsUtf8Utf16OrWindows1252)
{
    using kest::online::responseText;
    // Takes a vector so each case can be a brace list, including zero bytes and empty input.
    const auto textOf = [] (std::vector<char> bytes) { return responseText (bytes.data(), bytes.size()); };

    EXPECT_EQ (textOf ({}), juce::String());
    EXPECT_EQ (textOf ({ '\xef', '\xbb', '\xbf' }), juce::String()) << "a lone byte-order mark";
    EXPECT_EQ (textOf ({ '\xef', '\xbb', '\xbf', '{', '}' }), juce::String ("{}"));
    EXPECT_EQ (textOf ({ '\xc3', '\xa9' }), juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")));
    // Starts with a UTF-16 byte-order mark, so the six bytes decode as two characters, "ok".
    EXPECT_EQ (textOf ({ '\xff', '\xfe', 'o', 0, 'k', 0 }), juce::String ("ok"));
    EXPECT_EQ (textOf ({ 'a', '\xe9' }), juce::String (juce::CharPointer_UTF8 ("a\xc3\xa9"))) << "Windows-1252";
}

TEST (HttpFetch, FollowsTwoRedirectsButNotThree)
{
    Server server;
    // /r1 reaches /doc after two redirects. /r3 needs three, through /r1 and /r2, one too many.
    server.serve ("/r1", Response::redirect ("/r2"));
    server.serve ("/r2", Response::redirect ("/doc"));
    server.serve ("/r3", Response::redirect ("/r1"));
    server.serve ("/doc", Response::text ("arrived"));
    server.serve ("/to-file", Response::redirect ("file:///etc/hostname"));

    EXPECT_EQ (httpFetch (juce::URL (server.url ("/r1")), {}, generousMs), "arrived");
    EXPECT_EQ (httpFetch (juce::URL (server.url ("/r3")), {}, generousMs), "");
    EXPECT_EQ (httpFetch (juce::URL (server.url ("/to-file")), {}, generousMs), "") << "only http and https";

    juce::StringArray paths;
    for (const auto& r : server.requests())
        paths.add (r.path);
    // The order shows the /r3 chain stopping after /r2 answers, with /doc never asked for, and the
    // file redirect never leaving the server.
    EXPECT_EQ (paths.joinIntoString (" "), "/r1 /r2 /doc /r3 /r1 /r2 /to-file");
}

TEST (HttpFetch, OnlyHttpAndHttps)
{
    const auto local = onlinetest::scratchFolder().getChildFile ("local.json");
    local.replaceWithText ("{}");
    EXPECT_EQ (httpFetch (juce::URL ("file://" + local.getFullPathName()), {}, generousMs), "");
    // Neither scheme is attempted; the ftp address on port 1 also gives an empty result.
    EXPECT_EQ (httpFetch (juce::URL ("ftp://127.0.0.1:1/x"), {}, generousMs), "");
}

TEST (HttpFetch, AStalledOrTricklingServerCostsNoMoreThanTheDeadline)
{
    Server server;
    auto stall = Response::text ("late");
    stall.stallMs = 60000;
    server.serve ("/stall", stall);
    auto trickle = Response::text (juce::String::repeatedString ("x", 200));
    trickle.trickleIntervalMs = 50; // ten seconds for the whole body
    server.serve ("/trickle", trickle);

    for (const char* path : { "/stall", "/trickle" })
    {
        // A one second deadline against a one minute stall and a ten second trickle. Ending within
        // the wait shows the deadline covers the whole exchange, not each read.
        FetchThread fetch (server.url (path), 1000);
        fetch.startThread();
        ASSERT_TRUE (waitFor (fetch.done, generousMs)) << path;
        EXPECT_EQ (fetch.result, "") << path;
    }
}

TEST (HttpFetch, EndsSoonAfterItsThreadIsAskedToExit)
{
    Server server;
    auto stall = Response::text ("late");
    stall.stallMs = 60000;
    server.serve ("/stall", stall);

    FetchThread fetch (server.url ("/stall"), 60000);
    fetch.startThread();
    // Waits until the request reaches the server, so the exit request arrives mid-fetch.
    ASSERT_TRUE (onlinetest::pumpUntil ([&] { return ! server.requests().empty(); }));

    fetch.signalThreadShouldExit();
    ASSERT_TRUE (waitFor (fetch.done, generousMs)) << "the request's own deadline is a minute away";
    EXPECT_EQ (fetch.result, "");
}

TEST (HttpFetch, SendsTheUserAgentAndPostsJson)
{
    Server server;
    server.serve ("/get", Response::text ("a"));
    server.serve ("/post", Response::text ("b"));

    EXPECT_EQ (kest::online::userAgent(), "VAMOR/1.1.3 (Linux)");
    EXPECT_EQ (httpFetch (juce::URL (server.url ("/get")), {}, generousMs), "a");
    EXPECT_EQ (httpFetch (juce::URL (server.url ("/post")), juce::String::fromUTF8 ("{\"q\": \"\xc3\xa9\"}"), generousMs), "b");

    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[0].method, "GET");
    EXPECT_EQ (requests[0].header ("User-Agent"), "VAMOR/1.1.3 (Linux)");
    // A GET without a body sends no Content-Type header.
    EXPECT_EQ (requests[0].header ("Content-Type"), "");

    EXPECT_EQ (requests[1].method, "POST");
    EXPECT_EQ (requests[1].header ("User-Agent"), "VAMOR/1.1.3 (Linux)");
    EXPECT_EQ (requests[1].header ("Content-Type"), "application/json");
    // The posted body arrives as the same UTF-8 text that was passed in.
    EXPECT_EQ (requests[1].body, juce::String::fromUTF8 ("{\"q\": \"\xc3\xa9\"}"));
}
