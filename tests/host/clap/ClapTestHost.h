#pragma once

// A small CLAP host for the tests: loads a .clap module with dlopen and drives
// its plug-ins through the project's own ABI declarations.

#include "formats/clap/abi/ClapExtensions.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vamor::test
{
class ClapModule
{
public:
    explicit ClapModule (const std::string& path);
    ~ClapModule();

    bool isLoaded() const noexcept { return entry != nullptr && initialised; }
    const clap_plugin_entry_t* getEntry() const noexcept { return entry; }
    const clap_plugin_factory_t* getFactory() const;

private:
    void* handle = nullptr;
    const clap_plugin_entry_t* entry = nullptr;
    bool initialised = false;
};

// An input event list built by the test, kept sorted by time.
class EventList
{
public:
    void addParamValue (uint32_t time, clap_id id, double value);
    void addMidi (uint32_t time, uint8_t status, uint8_t data1, uint8_t data2);
    void addGesture (uint32_t time, clap_id id, bool begin);
    void clear() { events.clear(); }
    const clap_input_events_t* get();

private:
    std::vector<std::vector<uint8_t>> events;
    clap_input_events_t list {};
};

// Records what the plug-in pushes.
struct RecordedEvent
{
    uint16_t type = 0;
    clap_id paramId = CLAP_INVALID_ID;
    double value = 0.0;
};

class OutputEvents
{
public:
    OutputEvents();
    const clap_output_events_t* get() const noexcept { return &list; }
    std::vector<RecordedEvent> events;

private:
    clap_output_events_t list {};
};

// The host side of one plug-in instance: host extensions, timers, descriptors.
class TestHost
{
public:
    struct Options
    {
        bool timerSupport = true;
        bool fdSupport = true;
        bool params = true;
    };

    TestHost();
    explicit TestHost (Options);
    ~TestHost();

    const clap_host_t* getHost() const noexcept { return &host; }

    // Creates and initialises the plug-in; null on failure.
    const clap_plugin_t* createPlugin (const ClapModule& module);
    // Takes a plug-in created elsewhere and initialises it; null on failure.
    const clap_plugin_t* adoptPlugin (const clap_plugin_t* created);
    void destroyPlugin();
    const clap_plugin_t* plugin() const noexcept { return instance; }

    template <typename T>
    const T* extension (const char* id) const
    {
        return static_cast<const T*> (instance->get_extension (instance, id));
    }

    // One turn of the host's main loop: ready descriptors, due timers, callbacks.
    void pump();
    // Pumps until `condition` holds or `deadlineMs` has passed, waiting for a
    // descriptor (at most a millisecond) between turns. Returns the condition.
    bool pumpUntil (int deadlineMs, const std::function<bool()>& condition);

    // Processes `audio` in place in blocks, with an optional sidechain.
    // `eventsForBlock` (may be null) fills the input events of each block.
    bool process (juce::AudioBuffer<float>& audio, int blockSize, const juce::AudioBuffer<float>* sidechain = nullptr,
                  std::function<void (int blockIndex, int start, EventList&)> eventsForBlock = {},
                  OutputEvents* out = nullptr);

    // Host-side records.
    struct Timer { clap_id id; uint32_t periodMs; double nextMs; };
    std::vector<Timer> timers;
    std::map<int, clap_posix_fd_flags_t> fds;
    int timerCallbacks = 0;
    int fdCallbacks = 0;
    int flushRequests = 0;
    int callbackRequests = 0;
    int restartRequests = 0;
    int dirtyMarks = 0;
    std::vector<uint32_t> paramRescans;
    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;
    bool callbackPending = false;

    // Host functions that CLAP allows on the main thread only (all but the
    // request_* calls and the extension lookup), called from another thread.
    std::vector<std::string> mainThreadCallsElsewhere() const;

private:
    void checkMainThread (const char* function);

    static TestHost& from (const clap_host_t* h) { return *static_cast<TestHost*> (h->host_data); }
    static const void* getExtension (const clap_host_t* h, const char* id);

    Options options;
    clap_host_t host {};
    const clap_plugin_t* instance = nullptr;
    clap_id nextTimerId = 1;
    const std::thread::id mainThread = std::this_thread::get_id();
    mutable std::mutex elsewhereLock;
    std::vector<std::string> elsewhere;
};

// One process call's record over these buffers and event lists; steady time 0
// and no transport unless the caller sets them.
clap_process_t processCall (uint32_t frames, const clap_audio_buffer_t* inputs, uint32_t inputCount,
                            clap_audio_buffer_t* outputs, uint32_t outputCount,
                            const clap_input_events_t* in, const clap_output_events_t* out);

// Streams over a byte vector that move at most `chunk` bytes per call.
struct ChunkedOutput
{
    explicit ChunkedOutput (size_t chunk, int64_t failAfter = -1);
    const clap_ostream_t* get() const noexcept { return &stream; }
    std::vector<uint8_t> bytes;
    size_t chunk;
    int64_t failAfter; // -1: never; otherwise fail once this many bytes were written

private:
    clap_ostream_t stream {};
};

struct ChunkedInput
{
    ChunkedInput (std::vector<uint8_t> data, size_t chunk, bool failAtEnd = false);
    const clap_istream_t* get() const noexcept { return &stream; }
    std::vector<uint8_t> bytes;
    size_t position = 0;
    size_t chunk;
    bool failAtEnd;

private:
    clap_istream_t stream {};
};
} // namespace vamor::test
