/*
 * Checks that httpFetch over TLS follows a redirect that stays on https, and one that goes from
 * http up to https. It must refuse a redirect from https down to plain http without ever
 * contacting the plain server. TlsServer launches an external TLS server process on a free
 * loopback port and writes each page as a file holding a whole raw HTTP response. The test skips
 * unless the test TLS folder variable names an existing directory holding the certificate and key.
 */
#include "OnlineTestSupport.h"
#include "kit/online/HttpFetch.h"
#include "tests/support/http/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <cstdlib>

// httpFetch over TLS: the openssl tool serves 127.0.0.1 with a certificate that
// the test's wrapper (support/http/run-with-test-ca.sh) has made the only
// trusted one. Run without that wrapper, these tests are skipped.
namespace
{
using kest::online::httpFetch;
using Server = vamor::test::LoopbackHttpServer;

constexpr int generousMs = 20000;

// "openssl s_server -HTTP": answers each request with the file of that name in
// its folder, which holds a whole HTTP response.
class TlsServer
{
public:
    explicit TlsServer (const juce::File& tlsFolder)
    {
        // Binding port 0 lets the system pick a free port. The probe is closed again so the server
        // process can take that port.
        juce::StreamingSocket probe;
        if (probe.createListener (0, "127.0.0.1"))
            boundPort = probe.getBoundPort();
        probe.close();

        pages.createDirectory();
        // The tool reads pages from its working folder.
        const auto previous = juce::File::getCurrentWorkingDirectory();
        pages.setAsCurrentWorkingDirectory();
        // started stays false when no port was found or the process could not launch, and
        // waitUntilListening then returns false at once.
        started = boundPort > 0
               && process.start ({ "openssl", "s_server", "-HTTP", "-quiet", "-accept", "127.0.0.1:" + juce::String (boundPort),
                                   "-cert", tlsFolder.getChildFile ("cert.pem").getFullPathName(),
                                   "-key", tlsFolder.getChildFile ("key.pem").getFullPathName() },
                                 0);
        // Restores the test's working folder right after launch; the child process keeps the pages
        // folder it started in.
        previous.setAsCurrentWorkingDirectory();
    }

    ~TlsServer()
    {
        // Kills the server before deleting its pages, so nothing is served from a half-removed
        // folder.
        process.kill();
        pages.deleteRecursively();
    }

    // Whether it accepts connections (within a deadline).
    bool waitUntilListening() const
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) generousMs;
        while (started && juce::Time::getMillisecondCounter() < end)
        {
            juce::StreamingSocket s;
            // Each try waits up to 200 ms to connect, then sleeps 20 ms, until the 20 second
            // deadline.
            if (s.connect ("127.0.0.1", boundPort, 200))
                return true;
            juce::Thread::sleep (20);
        }
        return false;
    }

    juce::String url (const juce::String& page) const { return "https://127.0.0.1:" + juce::String (boundPort) + "/" + page; }

    void serve (const juce::String& page, const juce::String& response) const
    {
        // Written without a byte-order mark and with line endings left as they are, because the
        // file is sent byte for byte as the raw response.
        pages.getChildFile (page).replaceWithText (response, false, false, nullptr);
    }

    static juce::String redirect (const juce::String& location)
    {
        return "HTTP/1.0 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n";
    }

    static juce::String text (const juce::String& body)
    {
        // Content-Length counts UTF-8 bytes rather than characters, so bodies with non-ASCII text
        // are framed correctly.
        return "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + juce::String (body.getNumBytesAsUTF8())
             + "\r\n\r\n" + body;
    }

private:
    juce::File pages = onlinetest::scratchFolder().getNonexistentChildFile ("tls-pages", "");
    int boundPort = 0;
    juce::ChildProcess process;
    bool started = false;
};

juce::File tlsFolder()
{
    // When the variable is unset, a default File is returned; it is not a directory, so the test
    // skips.
    const auto* dir = std::getenv ("VAMOR_TEST_TLS_DIR");
    return dir != nullptr ? juce::File (dir) : juce::File();
}
} // namespace

TEST (HttpsFetch, ARedirectFromHttpsNeverDropsToHttp)
{
    if (! tlsFolder().isDirectory())
        GTEST_SKIP() << "needs the test certificate authority of run-with-test-ca.sh";

    Server plain;
    plain.serve ("/doc", Server::Response::text ("{\"over\": \"http\"}"));

    TlsServer tls (tlsFolder());
    tls.serve ("doc", TlsServer::text ("{\"over\": \"https\"}"));
    tls.serve ("to-https", TlsServer::redirect (tls.url ("doc")));
    tls.serve ("to-http", TlsServer::redirect (plain.url ("/doc")));
    ASSERT_TRUE (tls.waitUntilListening());

    EXPECT_EQ (httpFetch (juce::URL (tls.url ("doc")), {}, generousMs), "{\"over\": \"https\"}");
    EXPECT_EQ (httpFetch (juce::URL (tls.url ("to-https")), {}, generousMs), "{\"over\": \"https\"}");

    // The downgrading redirect yields an empty result.
    EXPECT_EQ (httpFetch (juce::URL (tls.url ("to-http")), {}, generousMs), "");
    EXPECT_TRUE (plain.requests().empty()) << "the plain address was never asked";

    // Up from http to https is no downgrade.
    plain.serve ("/up", Server::Response::redirect (tls.url ("doc")));
    EXPECT_EQ (httpFetch (juce::URL (plain.url ("/up")), {}, generousMs), "{\"over\": \"https\"}");
}
