#include "resources/PanelImageSets.h"

#include "kit/threads/LastInstanceRelease.h"
#include "kit/threads/JoinedThread.h"
#include "kit/online/Log.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#if JUCE_LINUX
 #include <sys/resource.h>
 #include <unistd.h>
#endif

namespace
{
struct Decoded
{
    std::vector<juce::Image> images, keyFrames;
};

// Work that nothing waits for yields to the message thread (and to the host's).
void lowerThisThreadsPriority()
{
   #if JUCE_LINUX
    setpriority (PRIO_PROCESS, (id_t) gettid(), 10);
   #endif
}

// The images of the keys, on up to `maxThreads` threads (the calling one among
// them): a set waits for its largest image rather than for the sum of all. An
// image that cannot be decoded (no memory for it) stays null, which the caches
// keep as missing, so the panel draws what it has; a thread that cannot be
// started leaves its share to the others.
Decoded decodeInParallel (const std::vector<PanelImageKey>& keys, size_t maxThreads, bool lowPriority,
                          PanelImageDecoder decode)
{
    Decoded out;
    out.images.resize (keys.size());
    out.keyFrames.resize (keys.size());

    std::atomic<size_t> next { 0 };
    std::mutex failuresLock;
    juce::StringArray failures;
    const auto work = [&]
    {
        for (auto i = next++; i < keys.size(); i = next++)
        {
            const auto failure = kest::failureOf ([&] { out.images[i] = decode (keys[i], out.keyFrames[i]); });
            if (failure.isNotEmpty())
            {
                const std::lock_guard<std::mutex> lock (failuresLock);
                failures.add (keys[i].fileName + " (" + failure + ")");
            }
        }
    };

    {
        std::vector<kest::JoinedThread> helpers;
        const auto threads = juce::jlimit<size_t> (1, maxThreads, juce::jmin<size_t> (keys.size(), std::thread::hardware_concurrency()));
        helpers.reserve (threads - 1);
        for (size_t t = 1; t < threads; ++t)
        {
            helpers.emplace_back ("Panel image decoding", [&]
            {
                if (lowPriority)
                    lowerThisThreadsPriority();
                work();
            });
            if (! helpers.back().started())
                break;
        }

        work();
    }

    if (! failures.isEmpty())
        kest::log ("Panel images not decoded, drawn without: " + failures.joinIntoString (", "));

    return out;
}

void store (const std::vector<PanelImageKey>& keys, const Decoded& decoded)
{
    for (size_t i = 0; i < keys.size(); ++i)
        storePanelImage (keys[i], decoded.images[i], decoded.keyFrames[i]);
}

// Without a thread of its own the set never arrives: the panel keeps drawing
// with the set it has.
struct BackgroundSet
{
    BackgroundSet (std::vector<PanelImageKey> k, PanelImageDecoder decode)
        : keys (std::move (k)),
          thread ("Panel image decoding", [this, decode]
          {
              lowerThisThreadsPriority();
              decoded = decodeInParallel (keys, 2, true, decode);
              done = true;
          })
    {
    }

    const std::vector<PanelImageKey> keys;
    Decoded decoded;
    std::atomic<bool> done { false };
    kest::JoinedThread thread; // last: joined before the rest goes
};

struct Sets
{
    bool ready[2] { false, false };
    std::unique_ptr<BackgroundSet> pending[2];
};

void release();

Sets& sets()
{
    static Sets s;
    // With the last plug-in instance go the sets' readiness and their unfinished decoding.
    static const bool releasedWithLastInstance = (kest::releaseWithLastInstance (release), true);
    juce::ignoreUnused (releasedWithLastInstance);
    return s;
}

void release()
{
    auto& s = sets();
    for (int i = 0; i < 2; ++i)
    {
        s.pending[i].reset(); // waits for its threads
        s.ready[i] = false;
    }
}

std::vector<PanelImageKey> missing (const std::vector<PanelImageKey>& keys)
{
    std::vector<PanelImageKey> out;
    for (const auto& key : keys)
        if (! cachedPanelImage (key).isValid() && std::find (out.begin(), out.end(), key) == out.end())
            out.push_back (key);
    return out;
}
} // namespace

bool isPanelImageSetReady (bool hiRes)
{
    return sets().ready[hiRes ? 1 : 0];
}

void decodePanelImageSet (const std::vector<PanelImageKey>& keys, bool hiRes, PanelImageDecoder decode)
{
    const auto todo = missing (keys);
    store (todo, decodeInParallel (todo, 4, false, decode));
    sets().ready[hiRes ? 1 : 0] = true;
}

void decodePanelImageSetInBackground (std::vector<PanelImageKey> keys, bool hiRes, PanelImageDecoder decode)
{
    auto& s = sets();
    const auto set = hiRes ? 1 : 0;

    if (s.ready[set] || s.pending[set] != nullptr)
        return;

    s.pending[set] = std::make_unique<BackgroundSet> (missing (keys), decode);
}

bool takeDecodedPanelImageSets()
{
    auto& s = sets();
    auto arrived = false;

    for (int set = 0; set < 2; ++set)
    {
        if (s.pending[set] == nullptr || ! s.pending[set]->done)
            continue;

        const auto finished = std::move (s.pending[set]);
        store (finished->keys, finished->decoded);
        s.ready[set] = true;
        arrived = true;
    }

    return arrived;
}
