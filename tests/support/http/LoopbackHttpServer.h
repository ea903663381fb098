#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vamor::test
{
// A small HTTP/1.1 server on 127.0.0.1 and a port the system picks, running in
// the test process. Each path answers as scripted (unscripted paths: 404) and
// every request is recorded. One thread per connection; each closes after one answer.
class LoopbackHttpServer
{
public:
    struct Response
    {
        int status = 200;
        juce::MemoryBlock body;
        juce::StringArray headers;     // extra header lines, e.g. "Location: /next"
        bool contentLength = true;     // false: the body ends when the connection closes
        juce::int64 declaredLength = -1; // a Content-Length other than the body's size
        int stallMs = 0;               // silence before the answer
        int trickleIntervalMs = 0;     // the body one byte at a time, this far apart

        static Response text (const juce::String& body, int status = 200);
        static Response redirect (const juce::String& location);
    };

    struct Request
    {
        juce::String method, path;
        juce::StringArray headers; // as received, "Name: value"
        juce::String body;

        // The value of the first header of that name (any letter case), or empty.
        juce::String header (const juce::String& name) const;
    };

    LoopbackHttpServer();
    ~LoopbackHttpServer();

    int port() const noexcept { return boundPort; }
    juce::String url (const juce::String& path) const;

    void serve (const juce::String& path, Response response);
    std::vector<Request> requests() const;

    // libcurl honours proxy variables; tests must reach the loopback server directly.
    static void clearProxyEnvironment();

private:
    void acceptLoop();
    void answer (std::unique_ptr<juce::StreamingSocket> socket);
    bool readRequest (juce::StreamingSocket& socket, Request& request);
    bool send (juce::StreamingSocket& socket, const void* data, int size);

    juce::StreamingSocket listener;
    int boundPort = 0;
    juce::WaitableEvent stopping { true };

    mutable std::mutex mutex;
    std::map<juce::String, Response> script;
    std::vector<Request> received;
    std::vector<std::thread> connections;
    std::thread acceptor;

    JUCE_DECLARE_NON_COPYABLE (LoopbackHttpServer)
};
} // namespace vamor::test
