/*
 * Runs a scripted HTTP/1.1 server on loopback for tests. The constructor binds a system-chosen
 * port and starts acceptLoop on its own thread. Each accepted socket gets a thread running answer:
 * it reads one request with readRequest, records it, looks up the scripted Response by exact path
 * and writes it with send. The mutex guards script, received and connections. stopping is a
 * manual-reset event that the destructor signals, so every accept loop, read, stall and trickle
 * ends before the threads are joined.
 */
#include "tests/support/http/LoopbackHttpServer.h"

#include <csignal>
#include <cstdlib>

namespace vamor::test
{
namespace
{
// The whole request, head and body, must arrive within this time; pollMs is how often each wait
// wakes to check the deadline and stopping.
constexpr int readTimeoutMs = 5000;
constexpr int pollMs = 20;

juce::String reason (int status)
{
    switch (status)
    {
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        // Any other code gets the placeholder phrase "Status".
        default:  return "Status";
    }
}
} // namespace

LoopbackHttpServer::Response LoopbackHttpServer::Response::text (const juce::String& body, int status)
{
    Response r;
    r.status = status;
    // Stored as raw UTF-8 bytes, so body.getSize() is the byte count that answer sends as
    // Content-Length.
    r.body.append (body.toRawUTF8(), body.getNumBytesAsUTF8());
    return r;
}

LoopbackHttpServer::Response LoopbackHttpServer::Response::redirect (const juce::String& location)
{
    Response r;
    r.status = 302;
    r.headers.add ("Location: " + location);
    return r;
}

juce::String LoopbackHttpServer::Request::header (const juce::String& name) const
{
    // Matches the trimmed part before the first colon without regard to case and returns the
    // trimmed rest, so a line "content-length:  12" gives "12" for "Content-Length".
    for (const auto& line : headers)
        if (line.upToFirstOccurrenceOf (":", false, false).trim().equalsIgnoreCase (name))
            return line.fromFirstOccurrenceOf (":", false, false).trim();
    return {};
}

LoopbackHttpServer::LoopbackHttpServer()
{
    // A client that gives up closes its end; a later write must fail, not end the process.
    std::signal (SIGPIPE, SIG_IGN);

    // Port 0 lets the system choose; if binding fails, boundPort stays 0 and no thread starts.
    if (listener.createListener (0, "127.0.0.1"))
    {
        boundPort = listener.getBoundPort();
        acceptor = std::thread ([this] { acceptLoop(); });
    }
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // Signalled first so acceptLoop and every answer leave their waits; closing the listener ends
    // a blocking waitForNextConnection.
    stopping.signal();
    listener.close();
    if (acceptor.joinable())
        acceptor.join();

    // Swapped out under the lock and joined without it, because a connection thread still in
    // answer takes the same mutex to record its request.
    std::vector<std::thread> running;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        running.swap (connections);
    }
    for (auto& t : running)
        t.join();
}

juce::String LoopbackHttpServer::url (const juce::String& path) const
{
    return "http://127.0.0.1:" + juce::String (boundPort) + path;
}

void LoopbackHttpServer::serve (const juce::String& path, Response response)
{
    const std::lock_guard<std::mutex> lock (mutex);
    script[path] = std::move (response);
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return received;
}

void LoopbackHttpServer::clearProxyEnvironment()
{
    for (const char* name : { "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY" })
        unsetenv (name);
}

void LoopbackHttpServer::acceptLoop()
{
    while (! stopping.wait (0))
    {
        // Null when the listener closes or fails; the loop then checks stopping again.
        std::unique_ptr<juce::StreamingSocket> socket (listener.waitForNextConnection());
        if (socket == nullptr)
            continue;

        const std::lock_guard<std::mutex> lock (mutex);
        // Checked again under the lock so that no connection thread starts once stopping is set;
        // on break, the unique_ptr still owns and closes the socket.
        if (stopping.wait (0))
            break;
        // The raw pointer is adopted at once by answer's unique_ptr, which closes the socket when
        // answer returns.
        connections.emplace_back ([this, s = socket.release()] { answer (std::unique_ptr<juce::StreamingSocket> (s)); });
    }
}

bool LoopbackHttpServer::readRequest (juce::StreamingSocket& socket, Request& request)
{
    juce::MemoryBlock data;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) readTimeoutMs;
    juce::String head;
    int bodyStart = -1;

    // Appends at most one read of up to 4096 bytes; returns false on the deadline, on stop, on a
    // socket error, or when the peer closes (read returns 0).
    auto readSome = [&]
    {
        while (juce::Time::getMillisecondCounter() < deadline && ! stopping.wait (0))
        {
            const int ready = socket.waitUntilReady (true, pollMs);
            if (ready < 0)
                return false;
            if (ready == 0)
                continue;

            char buffer[4096];
            const int n = socket.read (buffer, (int) sizeof (buffer), false);
            if (n <= 0)
                return false;
            data.append (buffer, (size_t) n);
            return true;
        }
        return false;
    };

    while (bodyStart < 0)
    {
        if (! readSome())
            return false;
        const auto text = data.toString();
        // The head ends at the first blank line; the search runs again over all the data after
        // each read.
        bodyStart = text.indexOf ("\r\n\r\n");
        if (bodyStart >= 0)
            head = text.substring (0, bodyStart);
    }

    auto lines = juce::StringArray::fromLines (head);
    // The request line splits on spaces, so a query string stays part of the path and must match a
    // scripted path exactly.
    const auto first = juce::StringArray::fromTokens (lines[0], " ", "");
    request.method = first[0];
    request.path = first[1];
    lines.remove (0);
    lines.removeEmptyStrings();
    request.headers = lines;

    // A missing header reads as 0, so such a request gets an empty body.
    const auto length = request.header ("Content-Length").getIntValue();
    // The body starts after the head's bytes plus the 4-byte blank line; e.g. a 120-byte head with
    // Content-Length 5 needs 129 bytes in data.
    const auto headBytes = (size_t) head.getNumBytesAsUTF8() + 4;
    while (data.getSize() < headBytes + (size_t) length)
        if (! readSome())
            return false;

    // Bytes past the declared length are ignored.
    request.body = juce::String::fromUTF8 (static_cast<const char*> (data.getData()) + headBytes, length);
    return true;
}

bool LoopbackHttpServer::send (juce::StreamingSocket& socket, const void* data, int size)
{
    // A zero-length send counts as success without touching the socket; any short write counts as
    // failure.
    return size == 0 || socket.write (data, size) == size;
}

void LoopbackHttpServer::answer (std::unique_ptr<juce::StreamingSocket> socket)
{
    Request request;
    if (! readRequest (*socket, request))
        return;

    Response response;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // Recorded before the lookup, so a request that gets a 404 still shows up in requests().
        received.push_back (request);
        const auto found = script.find (request.path);
        // Copied under the lock, so serve() may replace the entry while this answer is being sent.
        response = found != script.end() ? found->second : Response::text ("", 404);
    }

    // wait returns true only when stopping is set during the stall; on shutdown the answer is
    // dropped and the socket closes.
    if (response.stallMs > 0 && stopping.wait (response.stallMs))
        return;

    juce::String head;
    head << "HTTP/1.1 " << response.status << " " << reason (response.status) << "\r\n";
    for (const auto& h : response.headers)
        head << h << "\r\n";
    if (response.contentLength)
        head << "Content-Length: "
             << (response.declaredLength >= 0 ? response.declaredLength : (juce::int64) response.body.getSize()) << "\r\n";
    // Every answer closes the connection, which is what marks the end of a body sent without
    // Content-Length.
    head << "Connection: close\r\n\r\n";

    if (! send (*socket, head.toRawUTF8(), (int) head.getNumBytesAsUTF8()))
        return;

    const auto* bytes = static_cast<const char*> (response.body.getData());
    if (response.trickleIntervalMs <= 0)
    {
        send (*socket, bytes, (int) response.body.getSize());
        return;
    }

    // Trickled one byte per write with the interval between writes; a failed write or a stop ends
    // the body early.
    for (size_t i = 0; i < response.body.getSize(); ++i)
        if (! send (*socket, bytes + i, 1) || stopping.wait (response.trickleIntervalMs))
            return;
}
} // namespace vamor::test
