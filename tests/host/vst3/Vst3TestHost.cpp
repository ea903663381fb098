/*
 * Loads the built VST3 module once, creates one effect instance with separate component and
 * controller objects, and drives it the way hosts do, so tests can watch what the plug-in does.
 * `Parts` is the host object handed to the plug-in: it answers as component handler, plug frame
 * and Linux run loop, and logs every handler call through `record` with its thread and whether it
 * came after `terminate`. `runAudio` runs on its own thread and renders paced blocks of a tone.
 * Parameter changes reach it through `nextBlockChanges`, and the values the plug-in reports come
 * back through `reported`; both sit under `blockLock`. Setup runs in the constructor and teardown
 * in `terminate`; `pump` serves the plug-in's descriptors and timers on the host's thread.
 */
#include "Vst3TestHost.h"

#include "tools/render/PluginLoader.h"

#include <gtest/gtest.h>

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <poll.h>

using namespace Steinberg;

namespace vst3host
{
namespace
{
// The host's own objects live as long as the host; their counts are nominal.
#define VST3HOST_NOMINAL_REFCOUNT                        \
    uint32 PLUGIN_API addRef() override { return 1; }   \
    uint32 PLUGIN_API release() override { return 1; }

// Answers a query for either the interface's own IID or FUnknown's with the same pointer. On no
// match it leaves `*obj` as it was and returns false, so the caller picks the result code.
template <typename Interface>
bool offer (const TUID asked, Interface* object, void** obj)
{
    if (FUnknownPrivate::iidEqual (asked, Interface::iid) || FUnknownPrivate::iidEqual (asked, FUnknown::iid))
    {
        *obj = object;
        return true;
    }
    return false;
}

const juce::File& moduleBundle()
{
    // A function-local static: the path from the build-time macro is built once, on first use.
    static const juce::File bundle (VAMOR_VST3_PATH);
    return bundle;
}

// The module stays loaded for the whole program, as a host keeps a module it uses.
IPluginFactory* factory()
{
    // The lambda runs once and its result is cached, including nullptr when loading fails, so
    // later calls never retry. The VST3 Linux module rules require `ModuleEntry` to succeed before
    // `GetPluginFactory` is called. RTLD_NOW resolves every symbol at load time, and the handle is
    // never closed.
    static IPluginFactory* const f = []() -> IPluginFactory*
    {
        const auto library = moduleBundle().getChildFile ("Contents/x86_64-linux/VAMOR.so");
        void* handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return nullptr;
        using Entry = bool (*) (void*);
        if (auto entry = reinterpret_cast<Entry> (dlsym (handle, "ModuleEntry")); entry == nullptr || ! entry (handle))
            return nullptr;
        using GetFactory = IPluginFactory* (*) ();
        auto getFactory = reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory"));
        return getFactory != nullptr ? getFactory() : nullptr;
    }();
    return f;
}

// An in-memory IBStream for component state. `seek` clamps the position to [0, size], and reads
// and writes only move it forward, so the position never passes the end of `data`.
class MemoryStream final : public IBStream
{
public:
    explicit MemoryStream (juce::MemoryBlock initial = {}) : data (std::move (initial)) {}

    tresult PLUGIN_API queryInterface (const TUID asked, void** obj) override
    {
        return offer<IBStream> (asked, this, obj) ? kResultOk : kNoInterface;
    }
    VST3HOST_NOMINAL_REFCOUNT

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        // Copies min(numBytes, bytes left), never fewer than zero. For example, with 10 bytes held
        // and position 8, a request for 5 reads 2; at the end it reads 0 and still returns
        // kResultOk.
        const auto n = (int32) juce::jlimit<int64> (0, numBytes, (int64) data.getSize() - position);
        if (n > 0)
            std::memcpy (buffer, static_cast<const char*> (data.getData()) + position, (size_t) n);
        position += n;
        if (numBytesRead != nullptr)
            *numBytesRead = n;
        return kResultOk;
    }

    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        if (numBytes < 0)
            return kInvalidArgument;
        // A write that runs past the end grows the block to fit first, so the stream extends as
        // the plug-in writes its state.
        if ((size_t) (position + numBytes) > data.getSize())
            data.setSize ((size_t) (position + numBytes));
        std::memcpy (static_cast<char*> (data.getData()) + position, buffer, (size_t) numBytes);
        position += numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }

    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        // Any mode other than set or current counts from the end.
        const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : (int64) data.getSize();
        // Clamped into the data. For example, with 100 bytes held, seek(-10, end) gives 90, and
        // then seek(50, current) stops at 100.
        position = juce::jlimit<int64> (0, (int64) data.getSize(), base + pos);
        if (result != nullptr)
            *result = position;
        return kResultOk;
    }

    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos != nullptr)
            *pos = position;
        return kResultOk;
    }

    // Public so that `getState` can hand back the bytes the component wrote.
    juce::MemoryBlock data;

private:
    int64 position = 0;
};

// Points are appended in call order without sorting by offset; the index returned is the point's
// position in `points`.
class ValueQueue final : public Vst::IParamValueQueue
{
public:
    tresult PLUGIN_API queryInterface (const TUID asked, void** obj) override
    {
        return offer<Vst::IParamValueQueue> (asked, this, obj) ? kResultOk : kNoInterface;
    }
    VST3HOST_NOMINAL_REFCOUNT

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return (int32) points.size(); }

    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value) override
    {
        if (index < 0 || index >= (int32) points.size())
            return kResultFalse;
        sampleOffset = points[(size_t) index].first;
        value = points[(size_t) index].second;
        return kResultTrue;
    }

    tresult PLUGIN_API addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index) override
    {
        index = (int32) points.size();
        points.emplace_back (sampleOffset, value);
        return kResultTrue;
    }

    Vst::ParamID id = 0;
    std::vector<std::pair<int32, double>> points;
};

// A pool of queues reused from block to block. `clear` only resets `used` and keeps the queues, so
// once every parameter has been seen no block allocates.
class ParameterChanges final : public Vst::IParameterChanges
{
public:
    tresult PLUGIN_API queryInterface (const TUID asked, void** obj) override
    {
        return offer<Vst::IParameterChanges> (asked, this, obj) ? kResultOk : kNoInterface;
    }
    VST3HOST_NOMINAL_REFCOUNT

    int32 PLUGIN_API getParameterCount() override { return used; }

    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < used ? queues[(size_t) index].get() : nullptr;
    }

    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
    {
        // A second change to the same ID returns the existing queue. For example, adding 5, then
        // 7, then 5 gives a count of 2, and the third call yields index 0.
        for (index = 0; index < used; ++index)
            if (queues[(size_t) index]->id == id)
                return queues[(size_t) index].get();
        // Grows the pool only when every pooled queue is in use. Otherwise the next spare queue is
        // reused, which is why its ID and points are reset below.
        if ((size_t) used == queues.size())
            queues.push_back (std::make_unique<ValueQueue>());
        auto& queue = *queues[(size_t) used];
        queue.id = id;
        queue.points.clear();
        index = used++;
        return &queue;
    }

    void clear() { used = 0; }

private:
    std::vector<std::unique_ptr<ValueQueue>> queues;
    int32 used = 0;
};

class HostApplication final : public Vst::IHostApplication
{
public:
    tresult PLUGIN_API queryInterface (const TUID asked, void** obj) override
    {
        return offer<Vst::IHostApplication> (asked, this, obj) ? kResultOk : kNoInterface;
    }
    VST3HOST_NOMINAL_REFCOUNT

    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char16_t text[] = u"VAMOR thread test host";
        // Copies the text together with its terminating zero; the text is well under the 128 units
        // of a String128.
        std::memcpy (name, text, sizeof (text));
        return kResultOk;
    }

    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kNotImplemented;
    }
};
} // namespace

//==============================================================================
// The host's side of the plug-in: its handler, its frame with the run loop, and
// the plug-in's interfaces it holds.
struct Vst3TestHost::Parts final : public Vst::IComponentHandler,
                                   public Vst::IComponentHandler2,
                                   public IPlugFrame,
                                   public Linux::IRunLoop
{
    explicit Parts (Vst3TestHost& h) : host (h) {}

    tresult PLUGIN_API queryInterface (const TUID asked, void** obj) override
    {
        // Each other interface is reached through static_cast. With several bases, each interface
        // pointer must point at its own base subobject, so returning `this` alone would hand the
        // plug-in the wrong address.
        if (offer<Vst::IComponentHandler> (asked, this, obj))
            return kResultOk;
        if (FUnknownPrivate::iidEqual (asked, Vst::IComponentHandler2::iid))
            *obj = static_cast<Vst::IComponentHandler2*> (this);
        else if (FUnknownPrivate::iidEqual (asked, IPlugFrame::iid))
            *obj = static_cast<IPlugFrame*> (this);
        else if (FUnknownPrivate::iidEqual (asked, Linux::IRunLoop::iid))
            *obj = static_cast<Linux::IRunLoop*> (this);
        else
        {
            *obj = nullptr;
            return kNoInterface;
        }
        return kResultOk;
    }
    VST3HOST_NOMINAL_REFCOUNT

    // IComponentHandler
    tresult PLUGIN_API beginEdit (Vst::ParamID id) override { return note (HandlerCall::Kind::beginEdit, id); }
    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override
    {
        return note (HandlerCall::Kind::performEdit, id, value);
    }
    tresult PLUGIN_API endEdit (Vst::ParamID id) override { return note (HandlerCall::Kind::endEdit, id); }
    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        // Every handler call is only logged and answered kResultOk; restartComponent's flags and
        // setDirty's state both go into `flags`.
        return note (HandlerCall::Kind::restartComponent, 0, 0.0, flags);
    }

    // IComponentHandler2
    tresult PLUGIN_API setDirty (TBool state) override { return note (HandlerCall::Kind::setDirty, 0, 0.0, state); }
    tresult PLUGIN_API requestOpenEditor (FIDString) override { return note (HandlerCall::Kind::requestOpenEditor); }
    tresult PLUGIN_API startGroupEdit() override { return note (HandlerCall::Kind::startGroupEdit); }
    tresult PLUGIN_API finishGroupEdit() override { return note (HandlerCall::Kind::finishGroupEdit); }

    // IPlugFrame
    tresult PLUGIN_API resizeView (IPlugView* v, ViewRect* size) override
    {
        // Accepts any size the view asks for by passing it straight back to the view's `onSize`.
        return v != nullptr && size != nullptr ? v->onSize (size) : kInvalidArgument;
    }

    // IRunLoop: the plug-in's descriptors and timers, served by `pump` on the host's thread.
    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        // Duplicate entries are kept; `unregisterEventHandler` removes every entry of that
        // handler, whatever its descriptor.
        handlers.push_back ({ handler, fd });
        return kResultOk;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [&] (auto& h) { return h.handler == handler; }),
                        handlers.end());
        return kResultOk;
    }

    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval ms) override
    {
        // The first firing is one interval after registration.
        timers.push_back ({ handler, (double) ms, juce::Time::getMillisecondCounterHiRes() + (double) ms });
        return kResultOk;
    }

    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        timers.erase (std::remove_if (timers.begin(), timers.end(), [&] (auto& t) { return t.handler == handler; }),
                      timers.end());
        return kResultOk;
    }

    void pump()
    {
        std::vector<pollfd> fds;
        for (const auto& h : handlers)
            fds.push_back ({ h.fd, POLLIN, 0 });
        // poll waits at most 1 ms, so an idle run loop costs each turn about that long.
        if (! fds.empty() && poll (fds.data(), (nfds_t) fds.size(), 1) > 0)
        {
            // Callbacks may register or unregister handlers, which changes `handlers` during the
            // loop. Iterating over a copy avoids that, and `isRegistered` skips any entry an
            // earlier callback of this turn removed.
            const auto registered = handlers;
            for (size_t i = 0; i < fds.size(); ++i)
                if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                    for (const auto& h : registered)
                        if (h.fd == fds[i].fd && isRegistered (h))
                            h.handler->onFDIsSet (h.fd);
        }

        const auto now = juce::Time::getMillisecondCounterHiRes();
        // The same applies to timers. Each due entry is looked up again in the live list, so a
        // timer removed earlier in this turn is skipped.
        const auto due = timers;
        for (const auto& t : due)
        {
            if (t.nextMs > now)
                continue;
            const auto still = std::find_if (timers.begin(), timers.end(), [&] (auto& x) { return x.handler == t.handler; });
            if (still == timers.end())
                continue;
            // The next time is set before the call, so a timer that unregisters itself in
            // `onTimer` leaves nothing stale. The time counts from now rather than from the missed
            // deadline, so late pumps do not fire a burst.
            still->nextMs = now + still->intervalMs;
            t.handler->onTimer();
        }
    }

    tresult note (HandlerCall::Kind kind, Vst::ParamID id = 0, double value = 0.0, int32 flags = 0)
    {
        // The thread and after-terminate flags are filled in by `record`.
        host.record ({ kind, id, value, flags, false, false });
        return kResultOk;
    }

    struct EventHandlerEntry
    {
        Linux::IEventHandler* handler;
        int fd;
    };

    struct TimerEntry
    {
        Linux::ITimerHandler* handler;
        double intervalMs, nextMs;
    };

    bool isRegistered (const EventHandlerEntry& e) const
    {
        return std::any_of (handlers.begin(), handlers.end(), [&] (auto& h) { return h.handler == e.handler && h.fd == e.fd; });
    }

    Vst3TestHost& host;
    HostApplication application;
    std::vector<EventHandlerEntry> handlers;
    std::vector<TimerEntry> timers;

    // Raw interface pointers obtained in `setUp`; `terminate` releases them. `midiMapping` stays
    // null when the controller lacks IMidiMapping.
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* audio = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    Vst::IMidiMapping* midiMapping = nullptr;
};

//==============================================================================
juce::String describe (const HandlerCall& call)
{
    // Ordered as `HandlerCall::Kind`, since the kind indexes this array directly.
    static const char* const names[] = { "beginEdit", "performEdit", "endEdit", "restartComponent",
                                         "setDirty", "requestOpenEditor", "startGroupEdit", "finishGroupEdit" };
    juce::String text (names[(int) call.kind]);
    if (call.kind == HandlerCall::Kind::restartComponent || call.kind == HandlerCall::Kind::setDirty)
        text << " (" << (int) call.flags << ")";
    else if (call.kind == HandlerCall::Kind::beginEdit || call.kind == HandlerCall::Kind::performEdit
             || call.kind == HandlerCall::Kind::endEdit)
        text << " (parameter " << (juce::int64) call.id << ")";
    text << (call.fromHostThread ? " on the host's thread" : " on another thread");
    if (call.afterTerminate)
        text << ", after the host ended the instance";
    return text;
}

// `parts` must exist before `setUp` fills its pointers. `hostThread` takes the constructing thread
// as its default, so that thread is the host's thread.
Vst3TestHost::Vst3TestHost() : parts (std::make_unique<Parts> (*this))
{
    setUp();
}

// Each ASSERT_ returns from this function on failure, leaving setup partway. `controller` is set
// only once the asserted steps before it pass, and `isReady` reports that.
void Vst3TestHost::setUp()
{
    auto* f = factory();
    ASSERT_NE (f, nullptr) << "cannot load " << moduleBundle().getFullPathName();

    TUID componentClass {};
    bool found = false;
    // If several classes are audio effects, the last one listed is used.
    for (int32 i = 0; i < f->countClasses(); ++i)
    {
        PClassInfo info {};
        if (f->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
        {
            std::memcpy (componentClass, info.cid, sizeof (TUID));
            found = true;
        }
    }
    ASSERT_TRUE (found);

    auto& p = *parts;
    ASSERT_EQ (f->createInstance (componentClass, Vst::IComponent::iid, reinterpret_cast<void**> (&p.component)), kResultOk);
    ASSERT_EQ (p.component->initialize (&p.application), kResultOk);
    ASSERT_EQ (p.component->queryInterface (Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&p.audio)), kResultOk);

    TUID controllerClass {};
    // The controller is a separate class that the component names, created from the same factory.
    ASSERT_EQ (p.component->getControllerClassId (controllerClass), kResultOk);
    Vst::IEditController* made = nullptr;
    ASSERT_EQ (f->createInstance (controllerClass, Vst::IEditController::iid, reinterpret_cast<void**> (&made)), kResultOk);
    ASSERT_EQ (made->initialize (&p.application), kResultOk);

    // Connected, then given the handler, then synchronised: the order of the SDK's own hosting.
    ASSERT_EQ (p.component->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&p.componentPoint)), kResultOk);
    ASSERT_EQ (made->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&p.controllerPoint)), kResultOk);
    // Connected both ways so messages flow in each direction.
    p.componentPoint->connect (p.controllerPoint);
    p.controllerPoint->connect (p.componentPoint);
    ASSERT_EQ (made->setComponentHandler (static_cast<Vst::IComponentHandler*> (&p)), kResultOk);
    // The result is ignored: without MIDI mapping the pointer stays null, and `sendController`
    // asserts on that.
    made->queryInterface (Vst::IMidiMapping::iid, reinterpret_cast<void**> (&p.midiMapping));
    controller = made;

    MemoryStream state;
    ASSERT_EQ (p.component->getState (&state), kResultOk);
    // Rewound because `getState` leaves the position at the end; without this the controller would
    // read no bytes.
    state.seek (0, IBStream::kIBSeekSet, nullptr);
    controller->setComponentState (&state);

    // If several parameters are flagged for program change, the last one wins. `numPrograms` is
    // `programSteps` + 1, counting program 0.
    for (int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        if (controller->getParameterInfo (i, info) == kResultOk && (info.flags & Vst::ParameterInfo::kIsProgramChange) != 0)
        {
            programParameter = info.id;
            programSteps = info.stepCount;
        }
    }
    EXPECT_GT (programSteps, 0) << "the program list reaches the host as a program parameter";
}

Vst3TestHost::~Vst3TestHost()
{
    terminate();
}

void Vst3TestHost::terminate()
{
    // Returns early when `controller` is null, so a second call, or the destructor after an
    // explicit call, does nothing.
    if (controller == nullptr)
        return;

    // Joins the audio thread first, so no block runs while the instance is torn down.
    stopAudio();
    closeEditor();

    auto& p = *parts;
    p.componentPoint->disconnect (p.controllerPoint);
    p.controllerPoint->disconnect (p.componentPoint);
    // These releases balance the references taken by `queryInterface` in `setUp`.
    p.componentPoint->release();
    p.controllerPoint->release();
    if (p.midiMapping != nullptr)
        p.midiMapping->release();

    // From here on the host has let the instance go: no call may reach it.
    terminated = true;
    controller->terminate();
    p.component->terminate();
    p.audio->release();
    controller->release();
    p.component->release();
    controller = nullptr;
}

Vst::ParamID Vst3TestHost::idOf (const char* parameterId)
{
    return vamor::tools::vst3ParameterNumber (parameterId);
}

double Vst3TestHost::valueOf (Vst::ParamID id) const
{
    return controller->getParamNormalized (id);
}

void Vst3TestHost::selectProgram (int program)
{
    // Maps a program number onto the step grid. For example, with 9 steps, program 3 gives 3/9 ≈
    // 0.333.
    const double normalised = (double) program / (double) programSteps;
    controller->setParamNormalized (programParameter, normalised);

    // The processor hears of it with the next block, as hosts send both.
    if (audioRunning.load())
    {
        const std::lock_guard<std::mutex> lock (blockLock);
        nextBlockChanges.emplace_back (programParameter, normalised);
    }
}

juce::MemoryBlock Vst3TestHost::getState()
{
    MemoryStream stream;
    // A nonfatal check, so whatever bytes were written are still returned.
    EXPECT_EQ (parts->component->getState (&stream), kResultOk);
    return stream.data;
}

void Vst3TestHost::setState (const juce::MemoryBlock& state)
{
    // Two separate streams, each starting at position 0 of the same bytes, so the controller's
    // read is not affected by the component's.
    MemoryStream forComponent (state), forController (state);
    EXPECT_EQ (parts->component->setState (&forComponent), kResultOk);
    controller->setComponentState (&forController);
}

void Vst3TestHost::startAudio()
{
    if (audioRunning.load())
        return;

    auto& p = *parts;
    // 32-bit real-time processing at the host's fixed block size and rate.
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockFrames, sampleRate };
    ASSERT_EQ (p.audio->setupProcessing (setup), kResultOk);
    // Only input bus 0, output bus 0 and event bus 0 are switched on before activation.
    p.component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
    p.component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    p.component->activateBus (Vst::kEvent, Vst::kInput, 0, true);
    ASSERT_EQ (p.component->setActive (true), kResultOk);
    p.audio->setProcessing (true);

    // Set before the thread starts, or the loop in `runAudio` would exit at once.
    audioRunning = true;
    audioThread = std::thread ([this] { runAudio(); });
}

void Vst3TestHost::stopAudio()
{
    // `exchange` lets only one caller proceed. The join waits for the loop to finish its current
    // block and see the flag cleared; teardown then mirrors `startAudio` in reverse.
    if (! audioRunning.exchange (false))
        return;

    audioThread.join();
    parts->audio->setProcessing (false);
    parts->component->setActive (false);
}

void Vst3TestHost::runAudio()
{
    // Four input channels make two stereo input buses. Only the first bus carries the tone;
    // channels 2 and 3 stay at the zeros from `clear`.
    juce::AudioBuffer<float> input (4, blockFrames), output (2, blockFrames);
    input.clear();
    float* inputs[2][2] = { { input.getWritePointer (0), input.getWritePointer (1) },
                            { input.getWritePointer (2), input.getWritePointer (3) } };
    float* outputs[2] = { output.getWritePointer (0), output.getWritePointer (1) };
    Vst::AudioBusBuffers inBuses[2] {}, outBus[1] {};
    for (int bus = 0; bus < 2; ++bus)
    {
        inBuses[bus].numChannels = 2;
        inBuses[bus].channelBuffers32 = inputs[bus];
    }
    outBus[0].numChannels = 2;
    outBus[0].channelBuffers32 = outputs;

    ParameterChanges inChanges, outChanges;
    // Wall time of one block, e.g. 1000 × 256 / 48000 ≈ 5.33 ms.
    const double blockMs = 1000.0 * blockFrames / sampleRate;
    double next = juce::Time::getMillisecondCounterHiRes();
    // Counts across blocks, so the sine continues without a phase jump at block edges.
    int64 sample = 0;

    for (int block = 0; audioRunning.load(); ++block)
    {
        for (int i = 0; i < blockFrames; ++i, ++sample)
        {
            const auto v = 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 441.0 * (double) sample / sampleRate);
            input.setSample (0, i, v);
            input.setSample (1, i, v);
        }

        inChanges.clear();
        outChanges.clear();
        {
            const std::lock_guard<std::mutex> lock (blockLock);
            // Every queued change is applied at sample offset 0 of this block. Two changes to one
            // ID become two points in the same queue.
            for (const auto& [id, value] : nextBlockChanges)
            {
                int32 index = 0, point = 0;
                if (auto* queue = inChanges.addParameterData (id, index))
                    queue->addPoint (0, value, point);
            }
            nextBlockChanges.clear();
        }

        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = blockFrames;
        data.numInputs = 2;
        data.numOutputs = 1;
        data.inputs = inBuses;
        data.outputs = outBus;
        data.inputParameterChanges = &inChanges;
        data.outputParameterChanges = &outChanges;
        parts->audio->process (data);

        {
            const std::lock_guard<std::mutex> lock (blockLock);
            for (int32 i = 0; i < outChanges.getParameterCount(); ++i)
            {
                auto* queue = outChanges.getParameterData (i);
                int32 offset = 0;
                double value = 0.0;
                // Only the last point of each queue is kept, and later blocks overwrite earlier
                // ones.
                if (queue->getPointCount() > 0 && queue->getPoint (queue->getPointCount() - 1, offset, value) == kResultTrue)
                    reported[queue->getParameterId()] = value;
            }
        }

        // This overload takes the peak over all output channels; a block below 1e-4 counts as
        // silent.
        if (output.getMagnitude (0, blockFrames) < 1.0e-4f)
            lastQuietBlock = block;
        blocksDone = block + 1;

        // `next` follows an absolute schedule, so time spent processing is subtracted from the
        // sleep. When behind schedule, blocks run back to back until the host catches up.
        next += blockMs;
        const double wait = next - juce::Time::getMillisecondCounterHiRes();
        if (wait > 0.0)
            std::this_thread::sleep_for (std::chrono::microseconds ((int64_t) (wait * 1000.0)));
    }
}

void Vst3TestHost::sendController (int controllerNumber, int value)
{
    Vst::ParamID id = 0;
    ASSERT_NE (parts->midiMapping, nullptr);
    // Bus 0, channel 0 (MIDI channel 1). The controller must map the CC to a parameter, or the
    // test fails here, before anything is queued.
    ASSERT_EQ (parts->midiMapping->getMidiControllerAssignment (0, 0, (Vst::CtrlNumber) controllerNumber, id), kResultTrue);
    const std::lock_guard<std::mutex> lock (blockLock);
    // Scales 0–127 onto 0–1; for example, 127 gives 1.0 and 64 gives about 0.504.
    nextBlockChanges.emplace_back (id, value / 127.0);
}

std::map<Vst::ParamID, double> Vst3TestHost::reportedFromBlocks() const
{
    const std::lock_guard<std::mutex> lock (blockLock);
    return reported;
}

bool Vst3TestHost::openEditor (unsigned long parentWindow)
{
    // A second call while the editor is open does nothing and reports success.
    if (view != nullptr)
        return true;

    view = controller->createView (Vst::ViewType::kEditor);
    if (view == nullptr)
        return false;
    // The frame is set before `attached`, so the view can reach the run loop through it while
    // attaching.
    view->setFrame (parts.get());
    if (view->attached (reinterpret_cast<void*> (parentWindow), kPlatformTypeX11EmbedWindowID) != kResultOk)
    {
        view->release();
        view = nullptr;
        return false;
    }
    return true;
}

void Vst3TestHost::closeEditor()
{
    if (view == nullptr)
        return;
    // The reverse of `openEditor`: detach, drop the frame, then release.
    view->removed();
    view->setFrame (nullptr);
    view->release();
    view = nullptr;
}

void Vst3TestHost::pump()
{
    parts->pump();
}

bool Vst3TestHost::pumpUntil (int deadlineMs, const std::function<bool()>& condition)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + deadlineMs;
    // The condition is checked before any pump, so a condition that already holds returns true at
    // once.
    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        pump();
        // With descriptors registered, poll's 1 ms timeout paces the loop; with none, the sleep
        // does, so the loop never spins.
        if (parts->handlers.empty())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

void Vst3TestHost::record (HandlerCall call)
{
    // Runs on whatever thread the plug-in called from, so the thread is compared here rather than
    // passed in. The lock guards the log against calls from the audio or plug-in threads.
    call.fromHostThread = std::this_thread::get_id() == hostThread;
    call.afterTerminate = terminated.load();
    const std::lock_guard<std::mutex> lock (callLock);
    recorded.push_back (call);
}

std::vector<HandlerCall> Vst3TestHost::calls() const
{
    const std::lock_guard<std::mutex> lock (callLock);
    return recorded;
}

std::vector<HandlerCall> Vst3TestHost::misplacedCalls() const
{
    std::vector<HandlerCall> misplaced;
    // Works on a copy taken under the lock. A call counts as misplaced if it came from another
    // thread or after `terminate`.
    for (const auto& call : calls())
        if (! call.fromHostThread || call.afterTerminate)
            misplaced.push_back (call);
    return misplaced;
}

void Vst3TestHost::clearCalls()
{
    const std::lock_guard<std::mutex> lock (callLock);
    recorded.clear();
}
} // namespace vst3host
