/*
 * Adapts a JUCE AudioProcessor to the CLAP plugin ABI. C callbacks in the plugin struct and in
 * static extension tables recover the instance through self (p) and forward to member methods.
 * init starts JUCE and the message loop, creates the processor, checks that its parameters match
 * the CLAP id list and collects the host's extensions; activate then sets the bus layout and
 * prepares the processor. process runs the main bus in the host's buffers and splits each block at
 * parameter events. JUCE listener callbacks queue outgoing edits for process or flush and set
 * pending flags that onMainThread acts on.
 */
#include "formats/clap/ClapPluginInstance.h"

#include "formats/clap/ClapParameterIds.h"
#include "formats/clap/ClapStateIo.h"

#include "core/platform/StateCodec.h"

#include <cstring>

namespace vamor::clap
{
namespace
{
// Null-terminated, as the descriptor's feature list requires.
const char* const features[] = { "audio-effect", "compressor", "stereo", nullptr };

// A state larger than this is not ours; refusing it bounds the memory a bad stream can take.
constexpr size_t maxStateBytes = 64u << 20;

// Zero-fills the whole field before copying, so no byte after the text is left unset; the copy is
// given the full capacity and stays within it. A zero capacity writes nothing.
void copyString (char* destination, size_t capacity, const juce::String& text)
{
    if (capacity == 0)
        return;
    std::memset (destination, 0, capacity);
    text.copyToUTF8 (destination, capacity);
}

// A null a compares unequal; b must not be null.
bool equals (const char* a, const char* b) { return a != nullptr && std::strcmp (a, b) == 0; }

// The editor embeds in X11 windows on Linux and in HWNDs on Windows; nothing else.
#if JUCE_LINUX || JUCE_BSD
constexpr bool hasNativeWindowApi = true;
const char* const nativeWindowApi = CLAP_WINDOW_API_X11;
#elif JUCE_WINDOWS
constexpr bool hasNativeWindowApi = true;
const char* const nativeWindowApi = CLAP_WINDOW_API_WIN32;
#else
// With no native API the API string is empty and every GUI API query is refused.
constexpr bool hasNativeWindowApi = false;
const char* const nativeWindowApi = "";
#endif
} // namespace

// The only descriptor the factory offers; its id is the string create_plugin compares against. The
// three empty strings are the URL, manual URL and support URL fields.
const clap_plugin_descriptor_t ClapPluginInstance::descriptor = {
    { CLAP_VERSION_MAJOR, CLAP_VERSION_MINOR, CLAP_VERSION_REVISION },
    "com.kestdsp.vamor",
    JucePlugin_Name,
    JucePlugin_Manufacturer,
    "",
    "",
    "",
    JucePlugin_VersionString,
    JucePlugin_Desc,
    features
};

//==============================================================================
ClapPluginInstance::ClapPluginInstance (const clap_host_t& h) : host (h)
{
    // plugin_data points back at this instance, and every callback below reaches it through self
    // (p).
    plugin.desc = &descriptor;
    plugin.plugin_data = this;
    plugin.init = [] (const clap_plugin_t* p) { return self (p).init(); };
    // destroy deletes the instance the factory created with new.
    plugin.destroy = [] (const clap_plugin_t* p) { delete &self (p); };
    plugin.activate = [] (const clap_plugin_t* p, double sr, uint32_t minFrames, uint32_t maxFrames)
    { return self (p).activate (sr, minFrames, maxFrames); };
    plugin.deactivate = [] (const clap_plugin_t* p) { self (p).deactivate(); };
    plugin.start_processing = [] (const clap_plugin_t* p) { return self (p).startProcessing(); };
    plugin.stop_processing = [] (const clap_plugin_t* p) { self (p).stopProcessing(); };
    plugin.reset = [] (const clap_plugin_t* p) { self (p).reset(); };
    plugin.process = [] (const clap_plugin_t* p, const clap_process_t* pr)
    { return pr != nullptr ? self (p).process (*pr) : CLAP_PROCESS_ERROR; };
    plugin.get_extension = [] (const clap_plugin_t* p, const char* id) { return self (p).getExtension (id); };
    plugin.on_main_thread = [] (const clap_plugin_t* p) { self (p).onMainThread(); };

    // Every parameter's host-value guard starts at zero, meaning no host value is being applied.
    for (auto& a : applyingHostValue)
        a.store (0);
}

ClapPluginInstance::~ClapPluginInstance()
{
    // Teardown runs in reverse of setup: editor, then processing, then the processor, then the
    // message loop and the JUCE runtime that both of them need.
    guiDestroy();
    if (active)
        deactivate();
    if (processor != nullptr)
        processor->removeListener (this);
    processor.reset();
    messageLoop.reset();
    juceInitialiser.reset();
}

template <typename T>
static const T* hostExtension (const clap_host_t& host, const char* id)
{
    // A host without get_extension offers nothing, and every lookup then returns null.
    return host.get_extension != nullptr ? static_cast<const T*> (host.get_extension (&host, id)) : nullptr;
}

bool ClapPluginInstance::init()
{
    // A second init on the same instance is refused.
    if (processor != nullptr)
        return false;

    // The first instance starts JUCE, the last one shuts it down; the host's
    // main thread becomes JUCE's message thread.
    juceInitialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    // Built after the JUCE initialiser, as the message loop's constructor requires.
    messageLoop = std::make_unique<ClapMessageLoop> (host);

    // The wrapper type is reset both before and after creation, so this processor and any created
    // later see no leftover type.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    processor.reset (createPluginFilter());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    if (processor == nullptr)
        return false;

    const auto& params = processor->getParameters();
    // The processor's first parameters must carry exactly the IDs of corvane::ids::all, in order.
    // CLAP ids and every index here come from that list, so any mismatch fails init.
    if (params.size() < corvane::ids::numParameters)
        return false;
    for (int i = 0; i < corvane::ids::numParameters; ++i)
    {
        parameters[(size_t) i] = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        if (parameters[(size_t) i] == nullptr || parameters[(size_t) i]->getParameterID() != corvane::ids::all[i])
            return false;
    }

    hostParams = hostExtension<clap_host_params_t> (host, CLAP_EXT_PARAMS);
    hostLatency = hostExtension<clap_host_latency_t> (host, CLAP_EXT_LATENCY);
    hostGui = hostExtension<clap_host_gui_t> (host, CLAP_EXT_GUI);
    hostState = hostExtension<clap_host_state_t> (host, CLAP_EXT_STATE);
    hostTrackInfo = hostExtension<clap_host_track_info_t> (host, CLAP_EXT_TRACK_INFO);
    if (hostTrackInfo == nullptr)
        hostTrackInfo = hostExtension<clap_host_track_info_t> (host, CLAP_EXT_TRACK_INFO_COMPAT);

    processor->addListener (this);
    // Negative latency is clamped to zero; later latency checks compare against this value.
    reportedLatency = (uint32_t) juce::jmax (0, processor->getLatencySamples());
    readTrackInfo();
    return true;
}

//==============================================================================
bool ClapPluginInstance::activate (double sr, uint32_t, uint32_t maxFrames)
{
    // Refuses a second activation, a non-positive rate, and block sizes of zero or above 2^20
    // frames, which bounds the scratch buffer.
    if (processor == nullptr || active || sr <= 0.0 || maxFrames == 0 || maxFrames > (1u << 20))
        return false;

    // Two input buses, main and sidechain, and one output, all of the width of the selected port
    // configuration.
    const auto width = mainChannels() == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (width);
    layout.inputBuses.add (width);
    layout.outputBuses.add (width);
    if (! processor->setBusesLayout (layout))
        return false;

    sampleRate = sr;
    maxBlockSize = (int) maxFrames;
    // Scratch stands in for main channels the host leaves out; sizing it here keeps process from
    // allocating.
    scratch.setSize (4, maxBlockSize);
    // Reserves 16 bytes per event up to the per-block cap, so the MIDI events added in process fit
    // in storage reserved here.
    midi.ensureSize ((size_t) maxMidiEventsPerBlock * 16);

    processor->setRateAndBufferSizeDetails (sampleRate, maxBlockSize);
    processor->prepareToPlay (sampleRate, maxBlockSize);
    active = true;
    return true;
}

void ClapPluginInstance::deactivate()
{
    if (! active)
        return;
    // active is cleared before releaseResources, so process returns an error from here on.
    active = false;
    processor->releaseResources();
}

bool ClapPluginInstance::startProcessing()
{
    // processing only decides whether queued edits wait for the next block or ask the host for a
    // flush; process does not check it.
    processing = true;
    return true;
}

void ClapPluginInstance::stopProcessing()
{
    processing = false;
}

void ClapPluginInstance::reset()
{
    if (processor != nullptr)
        processor->reset();
}

//==============================================================================
clap_process_status ClapPluginInstance::process (const clap_process_t& p)
{
    // A block longer than activate's maximum is refused, because scratch and the prepared
    // processor are sized for that maximum.
    if (! active || (int) p.frames_count > maxBlockSize)
        return CLAP_PROCESS_ERROR;

    // Also covers a host that skips start_processing: nothing here may ask it for a flush.
    inProcessCall = true;
    const int numSamples = (int) p.frames_count;
    const int configured = mainChannels();

    // The main bus is processed in place in the host's output buffers (or in
    // scratch channels where the host gave fewer than the port declares).
    const clap_audio_buffer_t* out = p.audio_outputs_count > 0 && p.audio_outputs != nullptr
                                         && p.audio_outputs[0].data32 != nullptr ? &p.audio_outputs[0] : nullptr;
    const clap_audio_buffer_t* in = p.audio_inputs_count > 0 && p.audio_inputs != nullptr
                                        && p.audio_inputs[0].data32 != nullptr ? &p.audio_inputs[0] : nullptr;

    // Each main channel's destination is the host's output channel, or a scratch channel when the
    // host gave none. The input is moved there with memmove, since in-place hosts may share
    // memory, or the channel is cleared when there is no input. Example: stereo configuration with
    // a one-channel host output: channel 0 runs in the host buffer, and channel 1 runs in scratch
    // and is discarded.
    for (int ch = 0; ch < configured; ++ch)
    {
        float* dest = out != nullptr && (uint32_t) ch < out->channel_count && out->data32[ch] != nullptr
                          ? out->data32[ch] : scratch.getWritePointer (ch);
        const float* src = in != nullptr && (uint32_t) ch < in->channel_count ? in->data32[ch] : nullptr;
        if (src == nullptr)
            juce::FloatVectorOperations::clear (dest, numSamples);
        else if (src != dest)
            std::memmove (dest, src, sizeof (float) * (size_t) numSamples);
        channelPointers[(size_t) ch] = dest;
    }

    // The sidechain counts only when the host connected it.
    int numChannels = configured;
    // Sidechain channels are appended after the main ones, at most as many as the main width,
    // stopping at the first null channel. They are read straight from the host's buffers.
    if (p.audio_inputs_count > 1 && p.audio_inputs != nullptr)
    {
        const auto& sc = p.audio_inputs[1];
        const int n = juce::jmin ((int) sc.channel_count, configured);
        for (int ch = 0; ch < n && sc.data32 != nullptr && sc.data32[ch] != nullptr; ++ch)
            channelPointers[(size_t) numChannels++] = sc.data32[ch];
    }

    // Parameter changes take effect at their sample: the block is split there.
    midi.clear();
    int midiEvents = 0;
    int segmentStart = 0;
    // Times are clamped between the current segment start and the block length, so an early or
    // out-of-range time never runs a segment backwards. Example: 512 frames and one parameter
    // event at 200: samples 0–199 run with the old value, the event is applied, and 200–511 run
    // after the loop.
    const uint32_t numEvents = p.in_events != nullptr ? p.in_events->size (p.in_events) : 0;
    for (uint32_t i = 0; i < numEvents; ++i)
    {
        const auto* e = p.in_events->get (p.in_events, i);
        if (e == nullptr || e->space_id != CLAP_CORE_EVENT_SPACE_ID)
            continue;
        const int time = juce::jlimit (segmentStart, numSamples, (int) juce::jmin (e->time, (uint32_t) numSamples));

        // A parameter change closes the segment before it; the MIDI gathered so far was processed
        // with that segment, so the buffer starts empty for the next one.
        if (e->type == CLAP_EVENT_PARAM_VALUE)
        {
            if (time > segmentStart)
            {
                runProcessor (numChannels, segmentStart, time - segmentStart);
                segmentStart = time;
                midi.clear();
                midiEvents = 0;
            }
            applyParamEvent (*e);
        }
        else if (e->type == CLAP_EVENT_MIDI && e->size >= sizeof (clap_event_midi_t) && midiEvents < maxMidiEventsPerBlock)
        {
            // Only a status byte whose message is 1 to 3 bytes long is kept; the per-block cap
            // keeps storage within what activate reserved.
            const auto& m = *reinterpret_cast<const clap_event_midi_t*> (e);
            const int length = juce::MidiMessage::getMessageLengthFromFirstByte (m.data[0]);
            if ((m.data[0] & 0x80) != 0 && length >= 1 && length <= 3)
            {
                // Timestamps are relative to the segment start, because runProcessor's buffer view
                // begins there.
                midi.addEvent (m.data, length, time - segmentStart);
                ++midiEvents;
            }
        }
    }

    // Runs the rest after the last parameter event, or the whole block when there was none.
    if (numSamples > segmentStart)
        runProcessor (numChannels, segmentStart, numSamples - segmentStart);

    if (out != nullptr)
    {
        // Output channels beyond the configured width are cleared, and no channel is marked
        // constant.
        for (uint32_t ch = (uint32_t) configured; ch < out->channel_count; ++ch)
            if (out->data32[ch] != nullptr)
                juce::FloatVectorOperations::clear (out->data32[ch], numSamples);
        p.audio_outputs[0].constant_mask = 0;
    }

    // Edits queued by the editor or by MIDI learn reach the host in this block's output events.
    pushOutgoingEvents (p.out_events);
    inProcessCall = false;
    return CLAP_PROCESS_CONTINUE;
}

void ClapPluginInstance::runProcessor (int numChannels, int start, int numSamples) noexcept
{
    // Four pointers suffice: at most two main channels plus at most as many sidechain channels.
    std::array<float*, 4> pointers {};
    for (int ch = 0; ch < numChannels; ++ch)
        pointers[(size_t) ch] = channelPointers[(size_t) ch] + start;

    // Refers to the host's memory; up to 32 channels need no allocation.
    juce::AudioBuffer<float> view (pointers.data(), numChannels, numSamples);
    // While suspended the processor is skipped and only the main channels are silenced; sidechain
    // memory belongs to the host and is left as it is.
    if (processor->isSuspended())
    {
        for (int ch = 0; ch < mainChannels(); ++ch)
            view.clear (ch, 0, numSamples);
        return;
    }
    processor->processBlock (view, midi);
}

//==============================================================================
juce::RangedAudioParameter* ClapPluginInstance::parameterAt (int index) const noexcept
{
    // Out-of-range indices, including -1 from parameterIndexFor for an unknown id, give null,
    // which every caller treats as failure.
    return index >= 0 && index < corvane::ids::numParameters ? parameters[(size_t) index] : nullptr;
}

bool ClapPluginInstance::getParamInfo (uint32_t index, clap_param_info_t& info) const
{
    auto* param = parameterAt ((int) index);
    if (param == nullptr)
        return false;

    // Zeroed first so that every field not set below stays empty.
    std::memset (&info, 0, sizeof (info));
    // The id is the hash of the parameter's string ID, not its index, so it stays the same when
    // parameters move.
    info.id = parameterIdAt ((int) index);
    info.cookie = nullptr;

    // Choices are reported as stepped enums, switches as stepped only; other parameters are
    // continuous.
    const bool isChoice = dynamic_cast<juce::AudioParameterChoice*> (param) != nullptr;
    const bool isSwitch = dynamic_cast<juce::AudioParameterBool*> (param) != nullptr;
    uint32_t flags = 0;
    if (isChoice || isSwitch)
        flags |= CLAP_PARAM_IS_STEPPED;
    if (isChoice)
        flags |= CLAP_PARAM_IS_ENUM;
    if (param->isAutomatable())
        flags |= CLAP_PARAM_IS_AUTOMATABLE;
    if (param == processor->getBypassParameter())
        flags |= CLAP_PARAM_IS_BYPASS;
    info.flags = flags;

    // The name is cut short enough to leave room for the terminator.
    copyString (info.name, sizeof (info.name), param->getName ((int) CLAP_NAME_SIZE - 1));
    const auto& range = param->getNormalisableRange();
    // CLAP values are plain values in the parameter's range; JUCE's normalised 0..1 value is
    // converted at each boundary. Example: a linear range of -60 to 0 with normalised default 0.5
    // reports a default of -30.
    info.min_value = range.start;
    info.max_value = range.end;
    info.default_value = param->convertFrom0to1 (param->getDefaultValue());
    return true;
}

bool ClapPluginInstance::getParamValue (clap_id id, double& value) const
{
    auto* param = parameterAt (parameterIndexFor (id));
    if (param == nullptr)
        return false;
    value = param->convertFrom0to1 (param->getValue());
    return true;
}

bool ClapPluginInstance::valueToText (clap_id id, double value, char* buffer, uint32_t capacity) const
{
    auto* param = parameterAt (parameterIndexFor (id));
    // Non-finite values are refused; finite ones are clamped into range before formatting.
    if (param == nullptr || buffer == nullptr || capacity == 0 || ! std::isfinite (value))
        return false;
    const auto& range = param->getNormalisableRange();
    const float plain = juce::jlimit (range.start, range.end, (float) value);
    copyString (buffer, capacity, param->getText (param->convertTo0to1 (plain), (int) capacity - 1));
    return true;
}

bool ClapPluginInstance::textToValue (clap_id id, const char* text, double& value) const
{
    auto* param = parameterAt (parameterIndexFor (id));
    if (param == nullptr || text == nullptr)
        return false;
    // Surrounding whitespace is dropped, and empty text fails. The parsed value is clamped to 0..1
    // first, so out-of-range text lands on the nearest end of the range.
    const auto trimmed = juce::String::fromUTF8 (text).trim();
    if (trimmed.isEmpty())
        return false;
    value = param->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, param->getValueForText (trimmed)));
    return std::isfinite (value);
}

void ClapPluginInstance::applyParamEvent (const clap_event_header_t& header) noexcept
{
    // An event too small to be a parameter value is ignored rather than read past its end.
    if (header.size < sizeof (clap_event_param_value_t))
        return;
    const auto& e = reinterpret_cast<const clap_event_param_value_t&> (header);
    const int index = parameterIndexFor (e.param_id);
    auto* param = parameterAt (index);
    if (param == nullptr || ! std::isfinite (e.value))
        return;

    const auto& range = param->getNormalisableRange();
    // Clamped in plain units, then normalised. Example: range 0..10 and a host value of 12: it is
    // clamped to 10 and applied as 1.0.
    const float normalised = param->convertTo0to1 (juce::jlimit (range.start, range.end, (float) e.value));

    // The host set this value; the listener must not send it back.
    auto& guard = applyingHostValue[(size_t) index];
    guard.fetch_add (1);
    param->setValue (normalised);
    // setValue alone notifies no one; this call lets the processor's listeners, the editor and
    // this wrapper among them, see the change.
    param->sendValueChangedMessageToListeners (normalised);
    guard.fetch_sub (1);
}

void ClapPluginInstance::flush (const clap_input_events_t* in, const clap_output_events_t* out)
{
    // Before init succeeds, flush does nothing, and queued events are not drained either.
    if (processor == nullptr)
        return;
    const uint32_t n = in != nullptr ? in->size (in) : 0;
    // Only parameter values are applied here; MIDI is taken only in process.
    for (uint32_t i = 0; i < n; ++i)
        if (const auto* e = in->get (in, i))
            if (e->space_id == CLAP_CORE_EVENT_SPACE_ID && e->type == CLAP_EVENT_PARAM_VALUE)
                applyParamEvent (*e);
    pushOutgoingEvents (out);
}

void ClapPluginInstance::pushOutgoingEvents (const clap_output_events_t* out) noexcept
{
    OutgoingParamEvent e;
    // The queue is drained even without an output list, and each event is then discarded. try_push
    // results are not checked.
    while (outgoing.pop (e))
    {
        if (out == nullptr || out->try_push == nullptr)
            continue;

        const clap_id id = parameterIdAt (e.parameterIndex);
        if (e.kind == OutgoingParamEvent::Kind::value)
        {
            clap_event_param_value_t v {};
            // Header fields are size, time 0 (start of block), core event space, type and no
            // flags.
            v.header = { (uint32_t) sizeof (v), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
            v.param_id = id;
            v.cookie = nullptr;
            // -1 for note id, port, channel and key applies the value globally, not to one note.
            v.note_id = -1;
            v.port_index = -1;
            v.channel = -1;
            v.key = -1;
            v.value = e.plainValue;
            out->try_push (out, &v.header);
        }
        else
        {
            clap_event_param_gesture_t g {};
            const uint16_t type = e.kind == OutgoingParamEvent::Kind::gestureBegin ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                                                                  : CLAP_EVENT_PARAM_GESTURE_END;
            g.header = { (uint32_t) sizeof (g), 0, CLAP_CORE_EVENT_SPACE_ID, type, 0 };
            g.param_id = id;
            out->try_push (out, &g.header);
        }
    }
}

//==============================================================================
void ClapPluginInstance::queueOutgoing (OutgoingParamEvent e)
{
    // Changes made on the thread running loadState are not sent, because the rescan after the load
    // tells the host. Other threads are not affected.
    if (loadingThread.load() == std::this_thread::get_id())
        return;
    // A full queue drops the event.
    outgoing.push (e);

    // While processing, the block in flight delivers it; otherwise ask the
    // host for a flush (never from the audio thread, which is processing then).
    if (! processing.load() && ! inProcessCall.load() && hostParams != nullptr && hostParams->request_flush != nullptr)
        hostParams->request_flush (&host);
}

void ClapPluginInstance::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    // An index outside the CLAP parameter list is not sent.
    auto* param = parameterAt (index);
    if (param == nullptr || applyingHostValue[(size_t) index].load() > 0)
        return;
    // Sent in plain units, as CLAP parameter values are.
    queueOutgoing ({ OutgoingParamEvent::Kind::value, index, (double) param->convertFrom0to1 (newValue) });
}

void ClapPluginInstance::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    if (parameterAt (index) != nullptr)
        queueOutgoing ({ OutgoingParamEvent::Kind::gestureBegin, index, 0.0 });
}

void ClapPluginInstance::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    if (parameterAt (index) != nullptr)
        queueOutgoing ({ OutgoingParamEvent::Kind::gestureEnd, index, 0.0 });
}

void ClapPluginInstance::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    // Any thread: the host calls back on its main thread.
    bool wanted = false;
    // exchange both sets a pending flag and reports whether it was already set, so several changes
    // before the main thread runs cost one request_callback. Example: two info changes in a row:
    // the first finds the flag clear and requests, the second finds it set and does not.
    if (details.parameterInfoChanged)
        wanted = ! rescanInfoPending.exchange (true);
    // Program changes caused by loadState are skipped, because loadState rescans values itself and
    // the state came from the host.
    const bool fromHostLoad = loadingThread.load() == std::this_thread::get_id();
    if (details.programChanged && ! fromHostLoad)
        wanted = ! rescanValuesPending.exchange (true) || wanted;
    // State outside the parameters (preset name, MIDI learn, window size) changed.
    if ((details.programChanged || details.nonParameterStateChanged) && ! fromHostLoad)
        wanted = ! markDirtyPending.exchange (true) || wanted;
    if (details.latencyChanged)
        wanted = ! latencyCheckPending.exchange (true) || wanted;
    if (wanted && host.request_callback != nullptr)
        host.request_callback (&host);
}

void ClapPluginInstance::onMainThread()
{
    if (processor == nullptr)
        return;

    uint32_t rescan = 0;
    // An info change rescans info, text and values; a program change only values.
    if (rescanInfoPending.exchange (false))
        rescan |= CLAP_PARAM_RESCAN_INFO | CLAP_PARAM_RESCAN_TEXT | CLAP_PARAM_RESCAN_VALUES;
    if (rescanValuesPending.exchange (false))
        rescan |= CLAP_PARAM_RESCAN_VALUES;
    if (rescan != 0 && hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (&host, rescan);

    if (markDirtyPending.exchange (false) && hostState != nullptr && hostState->mark_dirty != nullptr)
        hostState->mark_dirty (&host);

    if (latencyCheckPending.exchange (false))
    {
        const auto latency = (uint32_t) juce::jmax (0, processor->getLatencySamples());
        if (latency != reportedLatency)
        {
            reportedLatency = latency;
            // CLAP lets latency change only while activating.
            if (active && host.request_restart != nullptr)
                host.request_restart (&host);
            else if (! active && hostLatency != nullptr && hostLatency->changed != nullptr)
                hostLatency->changed (&host);
        }
    }

    // Events still queued, such as ones pushed while processing stopped, get another flush
    // request.
    if (! outgoing.isEmpty() && ! processing.load() && hostParams != nullptr && hostParams->request_flush != nullptr)
        hostParams->request_flush (&host);
}

//==============================================================================
uint32_t ClapPluginInstance::getAudioPortCount (bool isInput) const noexcept
{
    // Main and sidechain inputs and one output, the same in both configurations.
    return isInput ? 2u : 1u;
}

bool ClapPluginInstance::getAudioPortInfo (uint32_t index, bool isInput, clap_audio_port_info_t& info) const
{
    if (index >= getAudioPortCount (isInput))
        return false;

    std::memset (&info, 0, sizeof (info));
    const bool mono = mainChannels() == 1;
    // The port id equals the index, and the sidechain has the main bus's width too.
    info.id = index;
    info.channel_count = (uint32_t) mainChannels();
    info.port_type = mono ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
    if (index == 0)
    {
        copyString (info.name, sizeof (info.name), isInput ? "Input" : "Output");
        info.flags = CLAP_AUDIO_PORT_IS_MAIN;
        // Main input and output form in-place pair 0, matching process, which runs the main bus in
        // the output buffer.
        info.in_place_pair = 0;
    }
    else
    {
        copyString (info.name, sizeof (info.name), "Sidechain");
        info.flags = 0;
        info.in_place_pair = CLAP_INVALID_ID;
    }
    return true;
}

bool ClapPluginInstance::getAudioPortsConfig (uint32_t index, clap_audio_ports_config_t& config) const
{
    // Two configurations, ids 0 and 1; monoConfig names the mono one, and the other is stereo.
    if (index > 1)
        return false;
    const bool mono = index == monoConfig;
    std::memset (&config, 0, sizeof (config));
    config.id = index;
    copyString (config.name, sizeof (config.name), mono ? "Mono" : "Stereo");
    config.input_port_count = 2;
    config.output_port_count = 1;
    config.has_main_input = true;
    config.main_input_channel_count = mono ? 1 : 2;
    config.main_input_port_type = mono ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
    config.has_main_output = true;
    config.main_output_channel_count = mono ? 1 : 2;
    config.main_output_port_type = mono ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
    return true;
}

bool ClapPluginInstance::selectAudioPortsConfig (clap_id configId)
{
    // The configuration cannot change while active, and an unknown id is refused.
    if (active || (configId != stereoConfig && configId != monoConfig))
        return false;
    portsConfig = configId;
    return true;
}

//==============================================================================
bool ClapPluginInstance::saveState (const clap_ostream_t& stream)
{
    if (processor == nullptr || stream.write == nullptr)
        return false;
    juce::MemoryBlock block;
    processor->getStateInformation (block);
    // An empty state counts as failure.
    return block.getSize() > 0 && writeWholeStream (stream, block.getData(), block.getSize());
}

bool ClapPluginInstance::loadState (const clap_istream_t& stream)
{
    if (processor == nullptr || stream.read == nullptr)
        return false;

    // Everything is read and checked first: a broken or partial block changes nothing.
    juce::MemoryBlock block;
    // maxStateBytes caps the read, and StateCodec must accept the block as complete before
    // anything is applied.
    if (! readWholeStream (stream, block, maxStateBytes) || ! corvane::StateCodec::isCompleteBlock (block.getData(), block.getSize()))
        return false;

    // The values a state sets are the host's own; they go back as a rescan, not as edits.
    loadingThread = std::this_thread::get_id();
    // loadingThread marks this thread for the call, so queueOutgoing and audioProcessorChanged
    // skip what the load triggers; it is then reset to no thread.
    processor->setStateInformation (block.getData(), (int) block.getSize());
    loadingThread = std::thread::id();

    // One value rescan replaces every per-parameter notice the load suppressed.
    if (hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (&host, CLAP_PARAM_RESCAN_VALUES);
    return true;
}

//==============================================================================
void ClapPluginInstance::readTrackInfo()
{
    if (hostTrackInfo == nullptr || hostTrackInfo->get == nullptr || processor == nullptr)
        return;

    clap_track_info_t info {};
    if (! hostTrackInfo->get (&host, &info))
        return;

    juce::AudioProcessor::TrackProperties properties;
    // Only fields the host flags as present are set; the others keep TrackProperties' defaults.
    // strnlen stops a name without terminator at the field's end.
    if ((info.flags & CLAP_TRACK_INFO_HAS_TRACK_NAME) != 0)
        properties.name = juce::String::fromUTF8 (info.name, (int) strnlen (info.name, sizeof (info.name)));
    if ((info.flags & CLAP_TRACK_INFO_HAS_TRACK_COLOR) != 0)
        properties.colour = juce::Colour (info.color.red, info.color.green, info.color.blue, info.color.alpha);
    processor->updateTrackProperties (properties);
}

//==============================================================================
bool ClapPluginInstance::isGuiApiSupported (const char* api, bool isFloating)
{
    // Only windows embedded through the platform's native API are accepted; floating windows are
    // refused.
    return hasNativeWindowApi && ! isFloating && equals (api, nativeWindowApi);
}

bool ClapPluginInstance::guiCreate (const char* api, bool isFloating)
{
    if (processor == nullptr || editor != nullptr || ! isGuiApiSupported (api, isFloating))
        return false;
    editor.reset (processor->createEditorIfNeeded());
    if (editor == nullptr)
        return false;
    // Listening to the editor lets resizes it makes itself reach the host through
    // componentMovedOrResized.
    editor->addComponentListener (this);
    return true;
}

void ClapPluginInstance::guiDestroy()
{
    if (editor == nullptr)
        return;
    // The listener is removed before the editor is destroyed.
    editor->removeComponentListener (this);
    editor.reset();
}

double ClapPluginInstance::guiScale() const
{
    // CLAP sizes are physical pixels on X11 and Win32; the editor's are logical.
    if (editor != nullptr)
        if (auto* peer = editor->getPeer())
            return juce::jmax (0.25, peer->getPlatformScaleFactor());
    // With no window yet, the primary display's scale is used. Every scale is floored at 0.25,
    // which bounds the divisions by it.
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return juce::jmax (0.25, display->scale);
    return 1.0;
}

bool ClapPluginInstance::guiGetSize (uint32_t& width, uint32_t& height) const
{
    if (editor == nullptr)
        return false;
    const double scale = guiScale();
    // Example: a 400x300 editor at scale 1.5 reports 600x450.
    width = (uint32_t) juce::roundToInt (editor->getWidth() * scale);
    height = (uint32_t) juce::roundToInt (editor->getHeight() * scale);
    return true;
}

bool ClapPluginInstance::guiCanResize() const
{
    return editor != nullptr && editor->isResizable();
}

bool ClapPluginInstance::guiAdjustSize (uint32_t& width, uint32_t& height) const
{
    if (! guiCanResize())
        return false;
    const double scale = guiScale();
    // Requests are capped at 16384 pixels, converted to logical size, passed through the
    // constrainer as if the bottom and right edges moved, and converted back, never below 1.
    // Example: 1000x500 at scale 2 is 500x250 logical; a minimum width of 600 makes it 600,
    // returned as 1200.
    juce::Rectangle<int> bounds (0, 0, juce::roundToInt (juce::jmin (width, 16384u) / scale),
                                 juce::roundToInt (juce::jmin (height, 16384u) / scale));
    if (auto* constrainer = editor->getConstrainer())
        constrainer->checkBounds (bounds, editor->getLocalBounds(), {}, false, false, true, true);
    width = (uint32_t) juce::jmax (1, juce::roundToInt (bounds.getWidth() * scale));
    height = (uint32_t) juce::jmax (1, juce::roundToInt (bounds.getHeight() * scale));
    return true;
}

bool ClapPluginInstance::guiSetSize (uint32_t width, uint32_t height)
{
    if (editor == nullptr)
        return false;
    const double scale = guiScale();
    // Host sizes are physical, so dividing by the scale gives the editor's logical size.
    const int w = juce::roundToInt (width / scale), h = juce::roundToInt (height / scale);
    // A size equal to the current one succeeds even for a fixed-size editor.
    if (w == editor->getWidth() && h == editor->getHeight())
        return true;
    if (! editor->isResizable())
        return false;
    // settingSizeFromHost is true only during this setSize, so componentMovedOrResized does not
    // echo the host's own size back as a resize request.
    const juce::ScopedValueSetter<bool> fromHost (settingSizeFromHost, true);
    editor->setSize (w, h);
    return true;
}

bool ClapPluginInstance::guiSetParent (const clap_window_t& window)
{
    if (editor == nullptr || ! equals (window.api, nativeWindowApi))
        return false;
#if JUCE_LINUX || JUCE_BSD
    // An X11 window is an integer id; it is handed to JUCE as a pointer-sized handle.
    auto* parent = reinterpret_cast<void*> ((uintptr_t) window.x11);
#else
    auto* parent = window.ptr;
#endif
    if (parent == nullptr)
        return false;
    editor->addToDesktop (0, parent);
    // Success is whether the editor actually landed on the desktop.
    return editor->isOnDesktop();
}

bool ClapPluginInstance::guiShow (bool visible)
{
    if (editor == nullptr)
        return false;
    editor->setVisible (visible);
    return true;
}

void ClapPluginInstance::componentMovedOrResized (juce::Component& c, bool, bool wasResized)
{
    // Resizes the editor makes itself are requested from the host in physical pixels.
    if (wasResized && ! settingSizeFromHost && hostGui != nullptr && hostGui->request_resize != nullptr)
    {
        const double scale = guiScale();
        hostGui->request_resize (&host, (uint32_t) juce::roundToInt (c.getWidth() * scale),
                                 (uint32_t) juce::roundToInt (c.getHeight() * scale));
    }
}

//==============================================================================
const clap_plugin_params_t ClapPluginInstance::paramsExtension = {
    [] (const clap_plugin_t*) -> uint32_t { return (uint32_t) corvane::ids::numParameters; },
    [] (const clap_plugin_t* p, uint32_t index, clap_param_info_t* info)
    { return info != nullptr && self (p).getParamInfo (index, *info); },
    [] (const clap_plugin_t* p, clap_id id, double* value) { return value != nullptr && self (p).getParamValue (id, *value); },
    [] (const clap_plugin_t* p, clap_id id, double value, char* buffer, uint32_t capacity)
    { return self (p).valueToText (id, value, buffer, capacity); },
    [] (const clap_plugin_t* p, clap_id id, const char* text, double* value)
    { return value != nullptr && self (p).textToValue (id, text, *value); },
    [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out) { self (p).flush (in, out); }
};

// A null stream fails before reaching the instance.
const clap_plugin_state_t ClapPluginInstance::stateExtension = {
    [] (const clap_plugin_t* p, const clap_ostream_t* s) { return s != nullptr && self (p).saveState (*s); },
    [] (const clap_plugin_t* p, const clap_istream_t* s) { return s != nullptr && self (p).loadState (*s); }
};

const clap_plugin_render_t ClapPluginInstance::renderExtension = {
    [] (const clap_plugin_t*) { return false; },
    [] (const clap_plugin_t* p, clap_plugin_render_mode mode)
    {
        // Unknown render modes are refused; offline mode switches the processor to non-realtime,
        // realtime switches it back.
        if (mode != CLAP_RENDER_REALTIME && mode != CLAP_RENDER_OFFLINE)
            return false;
        if (auto* proc = self (p).processor.get())
            proc->setNonRealtime (mode == CLAP_RENDER_OFFLINE);
        return true;
    }
};

const clap_plugin_track_info_t ClapPluginInstance::trackInfoExtension = {
    [] (const clap_plugin_t* p) { self (p).readTrackInfo(); }
};

const clap_plugin_latency_t ClapPluginInstance::latencyExtension = {
    [] (const clap_plugin_t* p) -> uint32_t
    {
        auto& s = self (p);
        // Each query refreshes reportedLatency, so onMainThread compares against what the host
        // last read.
        if (s.processor != nullptr)
            s.reportedLatency = (uint32_t) juce::jmax (0, s.processor->getLatencySamples());
        return s.reportedLatency;
    }
};

const clap_plugin_tail_t ClapPluginInstance::tailExtension = {
    [] (const clap_plugin_t* p) -> uint32_t
    {
        auto& s = self (p);
        if (s.processor == nullptr)
            return 0;
        const double tail = s.processor->getTailLengthSeconds();
        // An infinite tail is reported as UINT32_MAX; a finite one is rounded up to whole samples
        // and clamped to 0..INT32_MAX. Example: 0.5 s at 48 kHz gives 24000.
        if (std::isinf (tail))
            return UINT32_MAX;
        return (uint32_t) juce::jlimit (0.0, (double) INT32_MAX, std::ceil (tail * s.sampleRate));
    }
};

const clap_plugin_audio_ports_t ClapPluginInstance::audioPortsExtension = {
    [] (const clap_plugin_t* p, bool isInput) { return self (p).getAudioPortCount (isInput); },
    [] (const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info)
    { return info != nullptr && self (p).getAudioPortInfo (index, isInput, *info); }
};

// Two configurations, matching the index limit of getAudioPortsConfig.
const clap_plugin_audio_ports_config_t ClapPluginInstance::audioPortsConfigExtension = {
    [] (const clap_plugin_t*) -> uint32_t { return 2; },
    [] (const clap_plugin_t* p, uint32_t index, clap_audio_ports_config_t* config)
    { return config != nullptr && self (p).getAudioPortsConfig (index, *config); },
    [] (const clap_plugin_t* p, clap_id id) { return self (p).selectAudioPortsConfig (id); }
};

const clap_plugin_note_ports_t ClapPluginInstance::notePortsExtension = {
    [] (const clap_plugin_t*, bool isInput) -> uint32_t { return isInput ? 1 : 0; },
    [] (const clap_plugin_t*, uint32_t index, bool isInput, clap_note_port_info_t* info)
    {
        // One MIDI input note port with id 0, and no output note ports.
        if (! isInput || index != 0 || info == nullptr)
            return false;
        std::memset (info, 0, sizeof (*info));
        info->id = 0;
        info->supported_dialects = CLAP_NOTE_DIALECT_MIDI;
        info->preferred_dialect = CLAP_NOTE_DIALECT_MIDI;
        copyString (info->name, sizeof (info->name), "MIDI In");
        return true;
    }
};

// No note has a name of its own: the MIDI input carries controllers only.
const clap_plugin_note_name_t ClapPluginInstance::noteNameExtension = {
    [] (const clap_plugin_t*) -> uint32_t { return 0; },
    [] (const clap_plugin_t*, uint32_t, clap_note_name_t*) { return false; }
};

const clap_plugin_timer_support_t ClapPluginInstance::timerExtension = {
    [] (const clap_plugin_t* p, clap_id id)
    {
        auto& s = self (p);
        if (s.messageLoop != nullptr)
            s.messageLoop->onTimer (id);
        // Every host timer tick also runs onMainThread's pending work, whichever timer fired.
        s.onMainThread();
    }
};

const clap_plugin_posix_fd_support_t ClapPluginInstance::fdExtension = {
    [] (const clap_plugin_t* p, int fd, clap_posix_fd_flags_t flags)
    {
        // Descriptor events go only to the message loop, which forwards just the ones it
        // registered.
        if (auto* loop = self (p).messageLoop.get())
            loop->onFd (fd, flags);
    }
};

const clap_plugin_gui_t ClapPluginInstance::guiExtension = {
    [] (const clap_plugin_t*, const char* api, bool isFloating) { return isGuiApiSupported (api, isFloating); },
    [] (const clap_plugin_t*, const char** api, bool* isFloating)
    {
        // The preferred API is the native one, embedded, never floating.
        if (! hasNativeWindowApi || api == nullptr || isFloating == nullptr)
            return false;
        *api = nativeWindowApi;
        *isFloating = false;
        return true;
    },
    [] (const clap_plugin_t* p, const char* api, bool isFloating) { return self (p).guiCreate (api, isFloating); },
    [] (const clap_plugin_t* p) { self (p).guiDestroy(); },
    [] (const clap_plugin_t*, double) { return false; }, // JUCE follows the desktop scale itself
    [] (const clap_plugin_t* p, uint32_t* w, uint32_t* h) { return w != nullptr && h != nullptr && self (p).guiGetSize (*w, *h); },
    [] (const clap_plugin_t* p) { return self (p).guiCanResize(); },
    [] (const clap_plugin_t* p, clap_gui_resize_hints_t* hints)
    {
        auto& s = self (p);
        if (hints == nullptr || s.editor == nullptr)
            return false;
        const bool resizable = s.editor->isResizable();
        hints->can_resize_horizontally = resizable;
        hints->can_resize_vertically = resizable;
        const auto* constrainer = s.editor->getConstrainer();
        // A fixed aspect ratio is reported over a base of 1000. Example: ratio 1.5 gives
        // 1500:1000; zero means no fixed ratio.
        const double ratio = constrainer != nullptr ? constrainer->getFixedAspectRatio() : 0.0;
        hints->preserve_aspect_ratio = ratio > 0.0;
        hints->aspect_ratio_width = ratio > 0.0 ? (uint32_t) std::lround (ratio * 1000.0) : 0;
        hints->aspect_ratio_height = ratio > 0.0 ? 1000 : 0;
        return true;
    },
    [] (const clap_plugin_t* p, uint32_t* w, uint32_t* h) { return w != nullptr && h != nullptr && self (p).guiAdjustSize (*w, *h); },
    [] (const clap_plugin_t* p, uint32_t w, uint32_t h) { return self (p).guiSetSize (w, h); },
    [] (const clap_plugin_t* p, const clap_window_t* window) { return window != nullptr && self (p).guiSetParent (*window); },
    [] (const clap_plugin_t*, const clap_window_t*) { return false; },
    [] (const clap_plugin_t*, const char*) {},
    [] (const clap_plugin_t* p) { return self (p).guiShow (true); },
    [] (const clap_plugin_t* p) { return self (p).guiShow (false); }
};

// Extension tables are static and shared by all instances; each callback finds its instance
// through the plugin pointer.
const void* ClapPluginInstance::getExtension (const char* id) const
{
    if (id == nullptr)
        return nullptr;
    if (equals (id, CLAP_EXT_PARAMS)) return &paramsExtension;
    if (equals (id, CLAP_EXT_STATE)) return &stateExtension;
    if (equals (id, CLAP_EXT_RENDER)) return &renderExtension;
    if (equals (id, CLAP_EXT_TRACK_INFO) || equals (id, CLAP_EXT_TRACK_INFO_COMPAT)) return &trackInfoExtension;
    if (equals (id, CLAP_EXT_LATENCY)) return &latencyExtension;
    if (equals (id, CLAP_EXT_TAIL)) return &tailExtension;
    if (equals (id, CLAP_EXT_AUDIO_PORTS)) return &audioPortsExtension;
    if (equals (id, CLAP_EXT_AUDIO_PORTS_CONFIG)) return &audioPortsConfigExtension;
    if (equals (id, CLAP_EXT_NOTE_PORTS)) return &notePortsExtension;
    if (equals (id, CLAP_EXT_NOTE_NAME)) return &noteNameExtension;
    if (equals (id, CLAP_EXT_TIMER_SUPPORT)) return &timerExtension;
#if JUCE_LINUX || JUCE_BSD
    // POSIX descriptor support is offered only where the message loop can use it, on Linux and
    // BSD.
    if (equals (id, CLAP_EXT_POSIX_FD_SUPPORT)) return &fdExtension;
#endif
    if (equals (id, CLAP_EXT_GUI)) return &guiExtension;
    return nullptr;
}
} // namespace vamor::clap
