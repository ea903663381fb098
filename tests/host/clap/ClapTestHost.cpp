/*
 * An in-process CLAP host for tests: it loads a plug-in module with dlopen, or adopts a plug-in
 * created in this binary, and answers the plug-in's host callbacks by counting requests and
 * recording main-thread-only calls made from other threads. EventList builds time-sorted input
 * event lists, OutputEvents records what the plug-in pushes, and ChunkedOutput/ChunkedInput are
 * state streams that move a bounded number of bytes per call. TestHost::process slices a buffer
 * into blocks around start_processing/stop_processing. pump and pumpUntil stand in for the host's
 * main loop, delivering fd, timer and main-thread callbacks. A plug-in is adopted first, then
 * activated before process is called.
 */
#include "tests/host/clap/ClapTestHost.h"

#include <juce_core/juce_core.h>

#include <dlfcn.h>
#include <poll.h>

#include <cstring>
#include <thread>

namespace vamor::test
{
// RTLD_NOW makes unresolved symbols fail at dlopen time. init is only called when clap_entry
// exists and reports a compatible version, and initialised records that init succeeded, so the
// destructor calls deinit only in that case.
ClapModule::ClapModule (const std::string& path)
{
    handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return;
    entry = static_cast<const clap_plugin_entry_t*> (dlsym (handle, "clap_entry"));
    if (entry != nullptr && clap_version_is_compatible (entry->clap_version))
        initialised = entry->init (path.c_str());
}

ClapModule::~ClapModule()
{
    // deinit runs before dlclose because the entry's code lives in the library being closed.
    if (initialised)
        entry->deinit();
    if (handle != nullptr)
        dlclose (handle);
}

const clap_plugin_factory_t* ClapModule::getFactory() const
{
    return isLoaded() ? static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID)) : nullptr;
}

//==============================================================================
void EventList::addParamValue (uint32_t time, clap_id id, double value)
{
    // The header holds size, time in samples from block start, the core event space, type and zero
    // flags. The -1 fields are CLAP wildcards, so the value applies to the parameter as a whole.
    clap_event_param_value_t e {};
    e.header = { sizeof (e), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
    e.param_id = id;
    e.note_id = -1;
    e.port_index = -1;
    e.channel = -1;
    e.key = -1;
    e.value = value;
    // Each event is copied into its own byte vector, so events of different types and sizes can
    // share one list.
    events.emplace_back (reinterpret_cast<uint8_t*> (&e), reinterpret_cast<uint8_t*> (&e) + sizeof (e));
}

void EventList::addMidi (uint32_t time, uint8_t status, uint8_t data1, uint8_t data2)
{
    clap_event_midi_t e {};
    e.header = { sizeof (e), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0 };
    e.port_index = 0;
    e.data[0] = status;
    e.data[1] = data1;
    e.data[2] = data2;
    events.emplace_back (reinterpret_cast<uint8_t*> (&e), reinterpret_cast<uint8_t*> (&e) + sizeof (e));
}

void EventList::addGesture (uint32_t time, clap_id id, bool begin)
{
    clap_event_param_gesture_t e {};
    e.header = { sizeof (e), time, CLAP_CORE_EVENT_SPACE_ID,
                 begin ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END, 0 };
    e.param_id = id;
    events.emplace_back (reinterpret_cast<uint8_t*> (&e), reinterpret_cast<uint8_t*> (&e) + sizeof (e));
}

// Events are stable-sorted by time before being handed out, because a plug-in reads them in order.
// Events with equal times keep the order in which they were added. Events added after this call
// are visible through size/get but stay unsorted until get is called again.
const clap_input_events_t* EventList::get()
{
    std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b)
    {
        return reinterpret_cast<const clap_event_header_t*> (a.data())->time
             < reinterpret_cast<const clap_event_header_t*> (b.data())->time;
    });
    list.ctx = this;
    list.size = [] (const clap_input_events_t* l) { return (uint32_t) static_cast<EventList*> (l->ctx)->events.size(); };
    list.get = [] (const clap_input_events_t* l, uint32_t i) -> const clap_event_header_t*
    {
        auto& e = static_cast<EventList*> (l->ctx)->events;
        // Out-of-range indices return null instead of reading past the vector.
        return i < e.size() ? reinterpret_cast<const clap_event_header_t*> (e[i].data()) : nullptr;
    };
    return &list;
}

OutputEvents::OutputEvents()
{
    list.ctx = this;
    // Every push is accepted. Only the type is recorded for every event, while the parameter id
    // and value are read only when the event type matches and the header size covers that struct.
    // Growing the vector allocates on the pushing thread, so callers that push from process
    // reserve capacity first.
    list.try_push = [] (const clap_output_events_t* l, const clap_event_header_t* e)
    {
        auto& self = *static_cast<OutputEvents*> (l->ctx);
        RecordedEvent r;
        r.type = e->type;
        if (e->type == CLAP_EVENT_PARAM_VALUE && e->size >= sizeof (clap_event_param_value_t))
        {
            const auto* v = reinterpret_cast<const clap_event_param_value_t*> (e);
            r.paramId = v->param_id;
            r.value = v->value;
        }
        else if ((e->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || e->type == CLAP_EVENT_PARAM_GESTURE_END)
                 && e->size >= sizeof (clap_event_param_gesture_t))
        {
            r.paramId = reinterpret_cast<const clap_event_param_gesture_t*> (e)->param_id;
        }
        self.events.push_back (r);
        return true;
    };
}

//==============================================================================
TestHost::TestHost() : TestHost (Options {}) {}

TestHost::TestHost (Options o) : options (o)
{
    host.clap_version = { CLAP_VERSION_MAJOR, CLAP_VERSION_MINOR, CLAP_VERSION_REVISION };
    // host_data points back at this object, which is how the capture-free callbacks below find
    // their TestHost.
    host.host_data = this;
    host.name = "VAMOR test host";
    host.vendor = "Kest DSP";
    host.url = "";
    host.version = "1.0";
    host.get_extension = getExtension;
    host.request_restart = [] (const clap_host_t* h) { ++from (h).restartRequests; };
    host.request_process = [] (const clap_host_t*) {};
    // The callback is not run here; pump runs on_main_thread later, as a host's main loop would.
    host.request_callback = [] (const clap_host_t* h)
    {
        ++from (h).callbackRequests;
        from (h).callbackPending = true;
    };
}

TestHost::~TestHost()
{
    // Destroying the plug-in here keeps it from outliving the host callbacks it may still call.
    destroyPlugin();
}

// The extension tables are function-local statics shared by every TestHost, so all per-host state
// goes through host_data. Options can withhold params, timers and fd support; the other extensions
// are always offered.
const void* TestHost::getExtension (const clap_host_t* h, const char* id)
{
    auto& self = from (h);
    // rescan and clear are checked for the main thread, but request_flush only counts, so it may
    // be called from any thread.
    static const clap_host_params_t params = {
        [] (const clap_host_t* host, uint32_t flags)
        {
            from (host).checkMainThread ("params.rescan");
            from (host).paramRescans.push_back (flags);
        },
        [] (const clap_host_t* host, clap_id, uint32_t) { from (host).checkMainThread ("params.clear"); },
        [] (const clap_host_t* host) { ++from (host).flushRequests; }
    };
    static const clap_host_timer_support_t timers = {
        [] (const clap_host_t* host, uint32_t period, clap_id* timerId)
        {
            auto& t = from (host);
            t.checkMainThread ("timer_support.register_timer");
            *timerId = t.nextTimerId++;
            t.timers.push_back ({ *timerId, period, juce::Time::getMillisecondCounterHiRes() + period });
            return true;
        },
        [] (const clap_host_t* host, clap_id timerId)
        {
            from (host).checkMainThread ("timer_support.unregister_timer");
            auto& t = from (host).timers;
            const auto before = t.size();
            // Erase-remove drops every timer with that id, and the result is true only if at least
            // one was removed.
            t.erase (std::remove_if (t.begin(), t.end(), [timerId] (const Timer& x) { return x.id == timerId; }), t.end());
            return t.size() != before;
        }
    };
    static const clap_host_posix_fd_support_t fds = {
        [] (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags)
        {
            from (host).checkMainThread ("posix_fd_support.register_fd");
            // emplace fails when the fd is already registered, so a duplicate registration returns
            // false and keeps the old flags.
            return from (host).fds.emplace (fd, flags).second;
        },
        [] (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags)
        {
            from (host).checkMainThread ("posix_fd_support.modify_fd");
            auto& f = from (host).fds;
            auto it = f.find (fd);
            if (it == f.end())
                return false;
            it->second = flags;
            return true;
        },
        [] (const clap_host_t* host, int fd)
        {
            from (host).checkMainThread ("posix_fd_support.unregister_fd");
            return from (host).fds.erase (fd) == 1;
        }
    };
    static const clap_host_latency_t latency = { [] (const clap_host_t* host) { from (host).checkMainThread ("latency.changed"); } };
    static const clap_host_state_t state = { [] (const clap_host_t* host)
    {
        from (host).checkMainThread ("state.mark_dirty");
        ++from (host).dirtyMarks;
    } };
    // The fields are, in order, resize_hints_changed, request_resize, request_show, request_hide
    // and closed. Resize requests are recorded and accepted without resizing anything themselves.
    static const clap_host_gui_t gui = {
        [] (const clap_host_t*) {},
        [] (const clap_host_t* host, uint32_t w, uint32_t hgt)
        {
            from (host).resizeRequests.emplace_back (w, hgt);
            return true;
        },
        [] (const clap_host_t*) { return true; },
        [] (const clap_host_t*) { return true; },
        [] (const clap_host_t* host, bool) { from (host).checkMainThread ("gui.closed"); }
    };
    static const clap_host_track_info_t trackInfo = {
        [] (const clap_host_t* host, clap_track_info_t* info)
        {
            from (host).checkMainThread ("track_info.get");
            // Zeroing first leaves every field the flags do not claim empty.
            std::memset (info, 0, sizeof (*info));
            info->flags = CLAP_TRACK_INFO_HAS_TRACK_NAME | CLAP_TRACK_INFO_HAS_TRACK_COLOR;
            std::strcpy (info->name, "Drums");
            info->color = { 255, 200, 40, 10 };
            return true;
        }
    };

    // Unknown extension ids return null, so the plug-in sees that extension as absent.
    if (std::strcmp (id, CLAP_EXT_PARAMS) == 0)
        return self.options.params ? &params : nullptr;
    if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0)
        return self.options.timerSupport ? &timers : nullptr;
    if (std::strcmp (id, CLAP_EXT_POSIX_FD_SUPPORT) == 0)
        return self.options.fdSupport ? &fds : nullptr;
    if (std::strcmp (id, CLAP_EXT_LATENCY) == 0)
        return &latency;
    if (std::strcmp (id, CLAP_EXT_STATE) == 0)
        return &state;
    if (std::strcmp (id, CLAP_EXT_GUI) == 0)
        return &gui;
    if (std::strcmp (id, CLAP_EXT_TRACK_INFO) == 0)
        return &trackInfo;
    return nullptr;
}

const clap_plugin_t* TestHost::createPlugin (const ClapModule& module)
{
    // Only one plug-in exists at a time, so any earlier one is destroyed first. A missing factory
    // yields null.
    destroyPlugin();
    auto* factory = module.getFactory();
    if (factory == nullptr)
        return nullptr;
    return adoptPlugin (factory->create_plugin (factory, &host, "com.kestdsp.vamor"));
}

const clap_plugin_t* TestHost::adoptPlugin (const clap_plugin_t* created)
{
    destroyPlugin();
    instance = created;
    // A plug-in whose init fails is destroyed at once and null is returned, so instance is only
    // ever an initialised plug-in or null.
    if (instance != nullptr && ! instance->init (instance))
    {
        instance->destroy (instance);
        instance = nullptr;
    }
    return instance;
}

void TestHost::destroyPlugin()
{
    if (instance != nullptr)
        instance->destroy (instance);
    instance = nullptr;
}

void TestHost::checkMainThread (const char* function)
{
    // Calls on mainThread, the id this compares against, are silent. Calls from elsewhere are
    // recorded under a lock because they can come from several threads at once.
    if (std::this_thread::get_id() == mainThread)
        return;
    const std::lock_guard<std::mutex> lock (elsewhereLock);
    elsewhere.emplace_back (function);
}

std::vector<std::string> TestHost::mainThreadCallsElsewhere() const
{
    const std::lock_guard<std::mutex> lock (elsewhereLock);
    return elsewhere;
}

void TestHost::pump()
{
    if (instance == nullptr)
        return;

    // Each registered fd is polled for input only, whatever flags it was registered with, with a
    // zero timeout so pump never blocks. Readable fds are reported to the plug-in as read events.
    if (! fds.empty())
    {
        std::vector<pollfd> p;
        for (auto& [fd, flags] : fds)
            p.push_back ({ fd, (short) POLLIN, 0 });
        if (poll (p.data(), (nfds_t) p.size(), 0) > 0)
            if (auto* ext = extension<clap_plugin_posix_fd_support_t> (CLAP_EXT_POSIX_FD_SUPPORT))
                for (auto& x : p)
                    if (x.revents != 0)
                    {
                        ++fdCallbacks;
                        ext->on_fd (instance, x.fd, CLAP_POSIX_FD_READ);
                    }
    }

    const double now = juce::Time::getMillisecondCounterHiRes();
    if (auto* ext = extension<clap_plugin_timer_support_t> (CLAP_EXT_TIMER_SUPPORT))
        for (size_t i = 0; i < timers.size(); ++i)
            if (now >= timers[i].nextMs)
            {
                // The next due time counts from now, not from the missed due time, so a late pump
                // fires each timer once instead of catching up.
                timers[i].nextMs = now + timers[i].periodMs;
                ++timerCallbacks;
                ext->on_timer (instance, timers[i].id);
            }

    // The flag is cleared before on_main_thread runs, so a request made during that callback stays
    // pending for the next pump.
    if (std::exchange (callbackPending, false))
        instance->on_main_thread (instance);
}

bool TestHost::pumpUntil (int deadlineMs, const std::function<bool()>& condition)
{
    // The condition is tested after every pump, including the first, so an already-true condition
    // returns at once. Between rounds, poll waits up to 1 ms for a registered fd; with none
    // registered it just sleeps. The result is false once the deadline passes.
    const double end = juce::Time::getMillisecondCounterHiRes() + deadlineMs;
    for (;;)
    {
        pump();
        if (condition())
            return true;
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return false;
        std::vector<pollfd> watched;
        for (const auto& [fd, flags] : fds)
            watched.push_back ({ fd, (short) POLLIN, 0 });
        poll (watched.data(), (nfds_t) watched.size(), 1);
    }
}

clap_process_t processCall (uint32_t frames, const clap_audio_buffer_t* inputs, uint32_t inputCount,
                            clap_audio_buffer_t* outputs, uint32_t outputCount,
                            const clap_input_events_t* in, const clap_output_events_t* out)
{
    // Fields not set here stay zero, so steady_time is 0 and there is no transport.
    clap_process_t p {};
    p.frames_count = frames;
    p.audio_inputs = inputs;
    p.audio_inputs_count = inputCount;
    p.audio_outputs = outputs;
    p.audio_outputs_count = outputCount;
    p.in_events = in;
    p.out_events = out;
    return p;
}

bool TestHost::process (juce::AudioBuffer<float>& audio, int blockSize, const juce::AudioBuffer<float>* sidechain,
                        std::function<void (int, int, EventList&)> eventsForBlock, OutputEvents* out)
{
    // The pointer arrays hold two channels, so the main buffer and any sidechain may have at most
    // two channels. The sidechain needs at least as many samples as audio.
    const int numChannels = audio.getNumChannels();
    juce::AudioBuffer<float> outBlock (numChannels, blockSize);
    OutputEvents ignored;
    EventList events;

    if (! instance->start_processing (instance))
        return false;

    bool ok = true;
    // Blocks start at multiples of blockSize, and the last block is shorter: 600 samples at 256
    // give blocks of 256, 256 and 88.
    for (int start = 0, block = 0; start < audio.getNumSamples(); start += blockSize, ++block)
    {
        const int n = juce::jmin (blockSize, audio.getNumSamples() - start);
        float* inPointers[2] {};
        float* outPointers[2] {};
        float* scPointers[2] {};
        for (int ch = 0; ch < numChannels; ++ch)
        {
            inPointers[ch] = audio.getWritePointer (ch, start);
            outPointers[ch] = outBlock.getWritePointer (ch);
        }

        clap_audio_buffer_t inputs[2] {};
        // Two input buffers are always passed; without a sidechain the second one has zero
        // channels.
        inputs[0] = { inPointers, nullptr, (uint32_t) numChannels, 0, 0 };
        if (sidechain != nullptr)
        {
            for (int ch = 0; ch < sidechain->getNumChannels(); ++ch)
                scPointers[ch] = const_cast<float*> (sidechain->getReadPointer (ch, start));
            inputs[1] = { scPointers, nullptr, (uint32_t) sidechain->getNumChannels(), 0, 0 };
        }
        clap_audio_buffer_t outputs[1] {};
        outputs[0] = { outPointers, nullptr, (uint32_t) numChannels, 0, 0 };

        events.clear();
        // The callback gets the block index and its first sample, and adds events with times
        // relative to that block.
        if (eventsForBlock)
            eventsForBlock (block, start, events);

        auto p = processCall ((uint32_t) n, inputs, 2, outputs, 1, events.get(), out != nullptr ? out->get() : ignored.get());
        // steady_time counts samples from the start of the buffer.
        p.steady_time = start;

        // On an error the loop stops early, but stop_processing still runs. If start_processing
        // fails, false is returned without calling stop_processing.
        if (instance->process (instance, &p) == CLAP_PROCESS_ERROR)
        {
            ok = false;
            break;
        }
        // The plug-in writes into a separate block buffer, and its output is then copied back over
        // the input, so audio holds the processed signal afterwards.
        for (int ch = 0; ch < numChannels; ++ch)
            audio.copyFrom (ch, start, outBlock, ch, 0, n);
    }

    instance->stop_processing (instance);
    return ok;
}

//==============================================================================
ChunkedOutput::ChunkedOutput (size_t c, int64_t fail) : chunk (c), failAfter (fail)
{
    stream.ctx = this;
    stream.write = [] (const clap_ostream_t* s, const void* data, uint64_t size) -> int64_t
    {
        auto& self = *static_cast<ChunkedOutput*> (s->ctx);
        // When failAfter is not negative, every write fails with -1 once at least failAfter bytes
        // are stored. Otherwise a write stores at most chunk bytes, so the plug-in must loop on
        // short writes.
        if (self.failAfter >= 0 && (int64_t) self.bytes.size() >= self.failAfter)
            return -1;
        const size_t n = (size_t) std::min<uint64_t> (size, self.chunk);
        auto* p = static_cast<const uint8_t*> (data);
        self.bytes.insert (self.bytes.end(), p, p + n);
        return (int64_t) n;
    };
}

ChunkedInput::ChunkedInput (std::vector<uint8_t> data, size_t c, bool fail)
    : bytes (std::move (data)), chunk (c), failAtEnd (fail)
{
    stream.ctx = this;
    stream.read = [] (const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t
    {
        auto& self = *static_cast<ChunkedInput*> (s->ctx);
        // At the end of the data a read returns 0, or -1 when failAtEnd is set. Otherwise a read
        // returns at most chunk bytes: 30 bytes at chunk 11 come back as 11, 11 and 8, then 0.
        if (self.position >= self.bytes.size())
            return self.failAtEnd ? -1 : 0;
        const size_t n = std::min ({ (size_t) size, self.chunk, self.bytes.size() - self.position });
        std::memcpy (buffer, self.bytes.data() + self.position, n);
        self.position += n;
        return (int64_t) n;
    };
}
} // namespace vamor::test
