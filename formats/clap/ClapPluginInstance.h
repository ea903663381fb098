/*
 * Adapts one JUCE AudioProcessor to the CLAP plug-in ABI. The host calls the function pointers in
 * the plugin member and the static extension tables, and self() turns each call's plugin pointer
 * back into this instance. Host calls and JUCE listener callbacks arrive on different threads, so
 * the state they share lives in atomics: one counter per parameter, the processing flags, the
 * loading thread id, and flags for pending rescans, latency checks and dirty marking. Parameter
 * changes bound for the host wait in the outgoing ClapEventQueue until pushOutgoingEvents writes
 * them to a host output event list.
 */
#pragma once

#include "formats/clap/ClapEventQueue.h"
#include "formats/clap/ClapMessageLoop.h"
#include "formats/clap/abi/ClapExtensions.h"
#include "core/ParameterIds.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <thread>

namespace vamor::clap
{
// One CLAP plug-in instance around one VamorProcessor.
//
// Threads, as CLAP prescribes: construction, init, destroy, activate,
// deactivate, the extensions' main-thread calls and the GUI run on the host's
// main thread (which is JUCE's message thread); start/stop_processing, reset,
// process and flush while active run on the audio thread. The audio thread
// allocates nothing: buffers are sized in activate.
class ClapPluginInstance final : private juce::AudioProcessorListener,
                                 private juce::ComponentListener
{
public:
    // One static descriptor for the class, so every instance describes the same plug-in.
    static const clap_plugin_descriptor_t descriptor;

    // The host struct is kept by reference in the host member, so it must outlive this instance.
    explicit ClapPluginInstance (const clap_host_t& host);
    ~ClapPluginInstance() override;

    // Points into this object, so the host may use it only while the instance exists; its
    // plugin_data must lead back here for self() to work.
    const clap_plugin_t* getClapPlugin() const noexcept { return &plugin; }

    // Stereo (0) or mono (1) main buses; the sidechain follows the main width.
    static constexpr clap_id stereoConfig = 0, monoConfig = 1;

private:
    //==============================================================================
    bool init();
    bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    bool startProcessing();
    void stopProcessing();
    void reset();
    clap_process_status process (const clap_process_t& p);
    const void* getExtension (const char* id) const;
    void onMainThread();

    // Parameters
    bool getParamInfo (uint32_t index, clap_param_info_t& info) const;
    bool getParamValue (clap_id id, double& value) const;
    bool valueToText (clap_id id, double value, char* buffer, uint32_t capacity) const;
    bool textToValue (clap_id id, const char* text, double& value) const;
    void flush (const clap_input_events_t* in, const clap_output_events_t* out);
    void applyParamEvent (const clap_event_header_t& header) noexcept;
    void pushOutgoingEvents (const clap_output_events_t* out) noexcept;
    juce::RangedAudioParameter* parameterAt (int index) const noexcept;

    // Audio
    uint32_t getAudioPortCount (bool isInput) const noexcept;
    bool getAudioPortInfo (uint32_t index, bool isInput, clap_audio_port_info_t& info) const;
    bool getAudioPortsConfig (uint32_t index, clap_audio_ports_config_t& config) const;
    bool selectAudioPortsConfig (clap_id configId);
    // Any portsConfig other than monoConfig, including an unexpected id, yields two channels.
    int mainChannels() const noexcept { return portsConfig == monoConfig ? 1 : 2; }
    void runProcessor (int numChannels, int startSample, int numSamples) noexcept;

    // State
    bool saveState (const clap_ostream_t& stream);
    bool loadState (const clap_istream_t& stream);

    // GUI
    bool guiCreate (const char* api, bool isFloating);
    void guiDestroy();
    double guiScale() const;
    bool guiGetSize (uint32_t& width, uint32_t& height) const;
    bool guiCanResize() const;
    bool guiAdjustSize (uint32_t& width, uint32_t& height) const;
    bool guiSetSize (uint32_t width, uint32_t height);
    bool guiSetParent (const clap_window_t& window);
    bool guiShow (bool visible);
    static bool isGuiApiSupported (const char* api, bool isFloating);

    void readTrackInfo();

    // juce::AudioProcessorListener: changes made inside the plug-in.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    void queueOutgoing (OutgoingParamEvent e);

    // juce::ComponentListener: the editor resizing itself.
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    //==============================================================================
    static ClapPluginInstance& self (const clap_plugin_t* p) { return *static_cast<ClapPluginInstance*> (p->plugin_data); }
    static const clap_plugin_params_t paramsExtension;
    static const clap_plugin_state_t stateExtension;
    static const clap_plugin_render_t renderExtension;
    static const clap_plugin_track_info_t trackInfoExtension;
    static const clap_plugin_latency_t latencyExtension;
    static const clap_plugin_tail_t tailExtension;
    static const clap_plugin_audio_ports_t audioPortsExtension;
    static const clap_plugin_audio_ports_config_t audioPortsConfigExtension;
    static const clap_plugin_note_ports_t notePortsExtension;
    static const clap_plugin_note_name_t noteNameExtension;
    static const clap_plugin_timer_support_t timerExtension;
    static const clap_plugin_posix_fd_support_t fdExtension;
    static const clap_plugin_gui_t guiExtension;

    // Zero-initialised, so any function pointer that is not filled in stays null.
    clap_plugin_t plugin {};
    const clap_host_t& host;
    // Host extension tables; they start as null, so code that reads them must allow for null.
    const clap_host_params_t* hostParams = nullptr;
    const clap_host_latency_t* hostLatency = nullptr;
    const clap_host_gui_t* hostGui = nullptr;
    const clap_host_track_info_t* hostTrackInfo = nullptr;
    const clap_host_state_t* hostState = nullptr;

    // Members are destroyed in reverse order of declaration: editor goes before processor,
    // processor before messageLoop, and juceInitialiser last. Reordering these lines changes the
    // teardown order.
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInitialiser;
    std::unique_ptr<ClapMessageLoop> messageLoop;
    std::unique_ptr<juce::AudioProcessor> processor;
    // Raw parameter pointers, one slot for each of the corvane::ids::numParameters entries, null
    // until filled.
    std::array<juce::RangedAudioParameter*, corvane::ids::numParameters> parameters {};
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    bool active = false;
    // Starts at 44100; activate receives the host's rate through a parameter of the same name.
    double sampleRate = 44100.0;
    int maxBlockSize = 0;
    clap_id portsConfig = stereoConfig;
    // Four slots, enough for two main and two sidechain channels in the stereo configuration.
    std::array<float*, 4> channelPointers {};
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> scratch;
    bool settingSizeFromHost = false;
    // A compile-time bound on MIDI events per block, in keeping with the rule that the audio
    // thread allocates nothing.
    static constexpr int maxMidiEventsPerBlock = 1024;

    ClapEventQueue outgoing;
    // One atomic counter per parameter slot, readable from both threads and value-initialised to
    // zero.
    std::array<std::atomic<int>, corvane::ids::numParameters> applyingHostValue {};
    // These are atomic because the audio thread and the main thread both touch them.
    std::atomic<bool> processing { false }, inProcessCall { false };
    // A default-constructed std::thread::id represents no thread, so it matches no caller while no
    // load is underway.
    std::atomic<std::thread::id> loadingThread {};
    // One thread sets these flags and another reads and clears them, so work can be deferred
    // without locks.
    std::atomic<bool> rescanInfoPending { false }, rescanValuesPending { false }, latencyCheckPending { false },
                      markDirtyPending { false };
    uint32_t reportedLatency = 0;

    JUCE_DECLARE_NON_COPYABLE (ClapPluginInstance)
};
} // namespace vamor::clap
