#include "resources/PanelImageSets.h"

#include "core/LastInstanceRelease.h"

#include <algorithm>
#include <atomic>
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
// them): a set waits for its largest image rather than for the sum of all.
Decoded decodeInParallel (const std::vector<PanelImageKey>& keys, size_t maxThreads, bool lowPriority)
{
    Decoded out;
    out.images.resize (keys.size());
    out.keyFrames.resize (keys.size());

    std::atomic<size_t> next { 0 };
    const auto work = [&]
    {
        for (auto i = next++; i < keys.size(); i = next++)
            out.images[i] = decodePanelImage (keys[i], out.keyFrames[i]);
    };

    std::vector<std::thread> helpers;
    const auto threads = juce::jlimit<size_t> (1, maxThreads, juce::jmin<size_t> (keys.size(), std::thread::hardware_concurrency()));
    for (size_t t = 1; t < threads; ++t)
        helpers.emplace_back ([&]
        {
            if (lowPriority)
                lowerThisThreadsPriority();
            work();
        });

    work();
    for (auto& helper : helpers)
        helper.join();

    return out;
}

void store (const std::vector<PanelImageKey>& keys, const Decoded& decoded)
{
    for (size_t i = 0; i < keys.size(); ++i)
        storePanelImage (keys[i], decoded.images[i], decoded.keyFrames[i]);
}

struct BackgroundSet
{
    explicit BackgroundSet (std::vector<PanelImageKey> k)
        : keys (std::move (k)),
          thread ([this]
          {
              lowerThisThreadsPriority();
              decoded = decodeInParallel (keys, 2, true);
              done = true;
          })
    {
    }

    ~BackgroundSet() { thread.join(); }

    const std::vector<PanelImageKey> keys;
    Decoded decoded;
    std::atomic<bool> done { false };
    std::thread thread;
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
    static const bool releasedWithLastInstance = (corvane::releaseWithLastInstance (release), true);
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

void decodePanelImageSet (const std::vector<PanelImageKey>& keys, bool hiRes)
{
    const auto todo = missing (keys);
    store (todo, decodeInParallel (todo, 4, false));
    sets().ready[hiRes ? 1 : 0] = true;
}

void decodePanelImageSetInBackground (std::vector<PanelImageKey> keys, bool hiRes)
{
    auto& s = sets();
    const auto set = hiRes ? 1 : 0;

    if (s.ready[set] || s.pending[set] != nullptr)
        return;

    s.pending[set] = std::make_unique<BackgroundSet> (missing (keys));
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
