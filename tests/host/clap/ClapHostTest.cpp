/*
 * Loads the built CLAP module once and drives it through a test host to check its entry, factory,
 * descriptor, extensions, ports, parameters, state, threading, lifecycle and GUI. Audio tests
 * render the same demo signal through the CLAP build and through either the VST3 build or the
 * processor class, with the same plain parameter values, and expect bit-identical output. Settings
 * are applied through params flush before activation and read back with get_value. State is saved
 * and loaded through chunked streams that can be made to fail. Main-thread tests pump the host's
 * timers and descriptors and check from which thread the plug-in called the host.
 */
#include "tests/host/clap/ClapTestHost.h"
#include "tests/host/clap/X11TestWindow.h"
#include "tests/support/JuceTestEnvironment.h"
#include "tests/support/MessageLoop.h"

#include "core/ParameterIds.h"
#include "core/VamorProcessor.h"
#include "formats/clap/ClapParameterIds.h"
#include "tools/render/PluginLoader.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <cmath>
#include <atomic>
#include <cstring>
#include <set>
#include <thread>

using namespace vamor::test;
using vamor::clap::parameterIdFor;

namespace
{
// One module for the whole test binary: it is loaded on first use and kept until exit, so every
// TestHost creates its plug-in from the same loaded library.
ClapModule& module()
{
    static ClapModule m (VAMOR_CLAP_PATH);
    return m;
}

// Shared by every render and activation here. blockSize is both the largest block promised to
// activate and the block length handed to process.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

using Settings = std::vector<std::pair<const char*, double>>; // parameter ID, plain value

// Dereferences the params extension directly, relying on the plug-in offering it, which
// OffersEveryExtension checks.
const clap_plugin_params_t& params (TestHost& h) { return *h.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS); }

// Sends each setting as a param-value event at time 0 through params flush, the path used while
// the plug-in is not processing. Output events go to out when it is given, otherwise to a list
// that is thrown away, so callers can check what the plug-in emits.
void applyWithFlush (TestHost& h, const Settings& settings, OutputEvents* out = nullptr)
{
    EventList events;
    for (auto& [id, value] : settings)
        events.addParamValue (0, parameterIdFor (id), value);
    OutputEvents ignored;
    params (h).flush (h.plugin(), events.get(), out != nullptr ? out->get() : ignored.get());
}

// Starts at NaN, so a failed get_value leaves a value that no equality or tolerance check accepts,
// in addition to the recorded failure naming the ID.
double valueOf (TestHost& h, const char* id)
{
    double v = std::nan ("");
    EXPECT_TRUE (params (h).get_value (h.plugin(), parameterIdFor (id), &v)) << id;
    return v;
}

// The chunk size is handed to ChunkedOutput; tests pass small sizes such as 3 or 7 instead of the
// default 1 << 20.
std::vector<uint8_t> saveState (TestHost& h, size_t chunk = 1 << 20)
{
    ChunkedOutput out (chunk);
    EXPECT_TRUE (h.extension<clap_plugin_state_t> (CLAP_EXT_STATE)->save (h.plugin(), out.get()));
    return out.bytes;
}

// Takes the bytes by value so they can be moved into the stream. failAtEnd is handed to
// ChunkedInput for the read-error case.
bool loadState (TestHost& h, std::vector<uint8_t> bytes, size_t chunk = 1 << 20, bool failAtEnd = false)
{
    ChunkedInput in (std::move (bytes), chunk, failAtEnd);
    return h.extension<clap_plugin_state_t> (CLAP_EXT_STATE)->load (h.plugin(), in.get());
}

// Returns the largest absolute sample difference over all channels. A size mismatch is recorded as
// a failure and returns 1, which fails every zero or 1e-3 comparison made here.
float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
    {
        ADD_FAILURE() << "buffers differ in size";
        return 1.0f;
    }
    float m = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            m = std::max (m, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return m;
}

// Renders the demo signal through a fresh CLAP instance. Parameters are flushed before activate
// with frame bounds 1 to blockSize, then the buffer is processed in place in blocks of blockSize
// and the instance is deactivated.
juce::AudioBuffer<float> renderClap (const Settings& settings, double seconds = 1.0)
{
    TestHost h;
    EXPECT_NE (h.createPlugin (module()), nullptr);
    applyWithFlush (h, settings);
    EXPECT_TRUE (h.plugin()->activate (h.plugin(), sampleRate, 1, blockSize));
    auto audio = vamor::tools::makeDemoSignal (sampleRate, seconds);
    EXPECT_TRUE (h.process (audio, blockSize));
    h.plugin()->deactivate (h.plugin());
    return audio;
}

// Renders the same signal through the VST3 build. That plug-in takes normalised values, so each
// plain value is converted with the matching parameter of a local processor, and an unknown ID is
// reported and skipped. If loading fails it returns an empty buffer, which maxDifference then
// reports as a size mismatch.
juce::AudioBuffer<float> renderVst3 (const Settings& settings, double seconds = 1.0)
{
    juce::String error;
    auto plugin = vamor::tools::loadVst3 (juce::File (VAMOR_VST3_PATH), sampleRate, blockSize, error);
    if (plugin == nullptr)
    {
        ADD_FAILURE() << error;
        return {};
    }
    VamorProcessor reference; // for the plain-to-normalised conversion of each parameter
    for (auto& [id, value] : settings)
    {
        auto* hosted = vamor::tools::findParameter (*plugin, id);
        auto* own = reference.parameters.getParameter (id);
        if (hosted == nullptr || own == nullptr)
        {
            ADD_FAILURE() << id;
            continue;
        }
        hosted->setValueNotifyingHost (own->convertTo0to1 ((float) value));
    }
    plugin->prepareToPlay (sampleRate, blockSize);
    auto audio = vamor::tools::makeDemoSignal (sampleRate, seconds);
    vamor::tools::processInBlocks (*plugin, audio, blockSize);
    plugin->releaseResources();
    return audio;
}

// Presets for mode 0, 1 and 2, labelled SLAM, EXPAND and GATE in the processing test, with plain
// rather than normalised values.
const Settings slamSettings { { "mode", 0 }, { "amount", 7.0 }, { "release", 0.2 }, { "mix", 100.0 }, { "output", 0.0 } };
const Settings expandSettings { { "mode", 1 }, { "amount", 5.0 }, { "range", 1 }, { "attack", 1 }, { "mix", 80.0 } };
const Settings gateSettings { { "mode", 2 }, { "amount", 4.0 }, { "hfdet", 1 }, { "link", 2 }, { "smart", 0 } };
} // namespace

//==============================================================================
TEST (ClapModule, EntryFactoryAndDescriptor)
{
    ASSERT_TRUE (module().isLoaded());
    const auto* entry = module().getEntry();
    // The entry must report CLAP 1.2 and offer no preset-discovery factory.
    EXPECT_EQ (entry->clap_version.major, 1u);
    EXPECT_EQ (entry->clap_version.minor, 2u);
    EXPECT_EQ (entry->get_factory ("clap.preset-discovery-factory/2"), nullptr);

    const auto* factory = module().getFactory();
    ASSERT_NE (factory, nullptr);
    ASSERT_EQ (factory->get_plugin_count (factory), 1u);
    // Index 1 is one past the only plug-in, so there is no descriptor for it.
    EXPECT_EQ (factory->get_plugin_descriptor (factory, 1), nullptr);

    const auto* d = factory->get_plugin_descriptor (factory, 0);
    ASSERT_NE (d, nullptr);
    EXPECT_TRUE (clap_version_is_compatible (d->clap_version));
    EXPECT_STREQ (d->id, "com.kestdsp.vamor");
    EXPECT_STREQ (d->name, "VAMOR");
    EXPECT_STREQ (d->vendor, "Kest DSP");
    EXPECT_STREQ (d->version, "1.1.3");
    EXPECT_STREQ (d->description, "VCA Slam Compressor");

    std::vector<std::string> features;
    // features is a null-terminated array of C strings; a null array would simply yield no
    // features.
    for (auto* f = d->features; f != nullptr && *f != nullptr; ++f)
        features.emplace_back (*f);
    EXPECT_EQ (features, (std::vector<std::string> { "audio-effect", "compressor", "stereo" }));

    TestHost h;
    // Unknown and null plug-in IDs are refused, and so is a host that reports CLAP 0.9.
    EXPECT_EQ (factory->create_plugin (factory, h.getHost(), "com.kestdsp.other"), nullptr);
    EXPECT_EQ (factory->create_plugin (factory, h.getHost(), nullptr), nullptr);
    // A copy of the test host's struct with only the version lowered, so the refusal below can
    // come only from the version.
    clap_host_t oldHost = *h.getHost();
    oldHost.clap_version = { 0, 9, 0 };
    EXPECT_EQ (factory->create_plugin (factory, &oldHost, "com.kestdsp.vamor"), nullptr);
}

TEST (ClapPlugin, OffersEveryExtension)
{
    TestHost h;
    ASSERT_NE (h.createPlugin (module()), nullptr);
    // Each extension listed must be offered, including the compat track-info ID, while an unknown
    // ID such as the thread pool must give null.
    for (const char* id : { CLAP_EXT_STATE, CLAP_EXT_RENDER, CLAP_EXT_TRACK_INFO, CLAP_EXT_TRACK_INFO_COMPAT,
                            CLAP_EXT_LATENCY, CLAP_EXT_AUDIO_PORTS, CLAP_EXT_AUDIO_PORTS_CONFIG, CLAP_EXT_PARAMS,
                            CLAP_EXT_NOTE_PORTS, CLAP_EXT_NOTE_NAME, CLAP_EXT_TIMER_SUPPORT, CLAP_EXT_POSIX_FD_SUPPORT,
                            CLAP_EXT_TAIL, CLAP_EXT_GUI })
        EXPECT_NE (h.plugin()->get_extension (h.plugin(), id), nullptr) << id;
    EXPECT_EQ (h.plugin()->get_extension (h.plugin(), "clap.thread-pool"), nullptr);

    EXPECT_EQ (h.extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY)->get (h.plugin()), 0u);
    EXPECT_EQ (h.extension<clap_plugin_tail_t> (CLAP_EXT_TAIL)->get (h.plugin()), 0u);

    const auto* render = h.extension<clap_plugin_render_t> (CLAP_EXT_RENDER);
    EXPECT_FALSE (render->has_hard_realtime_requirement (h.plugin()));
    EXPECT_TRUE (render->set (h.plugin(), CLAP_RENDER_OFFLINE));
    EXPECT_TRUE (render->set (h.plugin(), CLAP_RENDER_REALTIME));
    // 7 is neither of the two render modes, so set refuses it.
    EXPECT_FALSE (render->set (h.plugin(), 7));

    // Only checks that the notification can be delivered; nothing is asserted about its effect.
    h.extension<clap_plugin_track_info_t> (CLAP_EXT_TRACK_INFO)->changed (h.plugin());

    const auto* notes = h.extension<clap_plugin_note_ports_t> (CLAP_EXT_NOTE_PORTS);
    // One note input port that speaks MIDI, and no note outputs.
    ASSERT_EQ (notes->count (h.plugin(), true), 1u);
    EXPECT_EQ (notes->count (h.plugin(), false), 0u);
    clap_note_port_info_t note {};
    ASSERT_TRUE (notes->get (h.plugin(), 0, true, &note));
    EXPECT_EQ (note.supported_dialects & CLAP_NOTE_DIALECT_MIDI, CLAP_NOTE_DIALECT_MIDI);
    EXPECT_EQ (note.preferred_dialect, CLAP_NOTE_DIALECT_MIDI);
    EXPECT_FALSE (notes->get (h.plugin(), 0, false, &note));
    EXPECT_EQ (h.extension<clap_plugin_note_name_t> (CLAP_EXT_NOTE_NAME)->count (h.plugin()), 0u);

    const auto* gui = h.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    // Only embedded X11 is supported. The floating variant and other APIs are refused, and create
    // with an unsupported API fails as well.
    EXPECT_TRUE (gui->is_api_supported (h.plugin(), CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui->is_api_supported (h.plugin(), CLAP_WINDOW_API_X11, true));
    EXPECT_FALSE (gui->is_api_supported (h.plugin(), CLAP_WINDOW_API_COCOA, false));
    EXPECT_FALSE (gui->is_api_supported (h.plugin(), CLAP_WINDOW_API_WAYLAND, false));
    EXPECT_FALSE (gui->create (h.plugin(), CLAP_WINDOW_API_WAYLAND, false));
}

TEST (ClapPlugin, AudioPortsAndConfigurations)
{
    TestHost h;
    ASSERT_NE (h.createPlugin (module()), nullptr);
    const auto* ports = h.extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
    const auto* configs = h.extension<clap_plugin_audio_ports_config_t> (CLAP_EXT_AUDIO_PORTS_CONFIG);
    // Two inputs, the main input and the sidechain, and one output.
    ASSERT_EQ (ports->count (h.plugin(), true), 2u);
    ASSERT_EQ (ports->count (h.plugin(), false), 1u);

    struct Expected { bool input; uint32_t index; const char* name; bool main; };
    // Config 0 makes every port stereo and config 1 mono, and each port's info must follow the
    // selected width.
    for (uint32_t width : { 2u, 1u })
    {
        ASSERT_TRUE (configs->select (h.plugin(), width == 2 ? 0 : 1));
        for (auto e : { Expected { true, 0, "Input", true }, Expected { true, 1, "Sidechain", false },
                        Expected { false, 0, "Output", true } })
        {
            clap_audio_port_info_t info {};
            ASSERT_TRUE (ports->get (h.plugin(), e.index, e.input, &info));
            EXPECT_STREQ (info.name, e.name);
            EXPECT_EQ (info.id, e.index);
            EXPECT_EQ (info.channel_count, width);
            EXPECT_STREQ (info.port_type, width == 2 ? CLAP_PORT_STEREO : CLAP_PORT_MONO);
            EXPECT_EQ ((info.flags & CLAP_AUDIO_PORT_IS_MAIN) != 0, e.main) << e.name;
            EXPECT_EQ (info.flags & CLAP_AUDIO_PORT_SUPPORTS_64BITS, 0u);
            // The main input and main output both have ID 0 and pair in place with each other; the
            // sidechain has no pair.
            EXPECT_EQ (info.in_place_pair, e.main ? 0u : CLAP_INVALID_ID) << e.name;
        }
    }
    clap_audio_port_info_t info {};
    EXPECT_FALSE (ports->get (h.plugin(), 1, false, &info));
    EXPECT_FALSE (ports->get (h.plugin(), 2, true, &info));

    ASSERT_EQ (configs->count (h.plugin()), 2u);
    clap_audio_ports_config_t config {};
    // Config 1 is mono with two input ports, matching the port infos seen after selecting it
    // above.
    ASSERT_TRUE (configs->get (h.plugin(), 1, &config));
    EXPECT_STREQ (config.name, "Mono");
    EXPECT_EQ (config.main_input_channel_count, 1u);
    EXPECT_EQ (config.input_port_count, 2u);
    EXPECT_FALSE (configs->get (h.plugin(), 2, &config));
    EXPECT_FALSE (configs->select (h.plugin(), 5));

    // The layout is fixed while active.
    ASSERT_TRUE (h.plugin()->activate (h.plugin(), sampleRate, 1, blockSize));
    EXPECT_FALSE (configs->select (h.plugin(), 0));
    h.plugin()->deactivate (h.plugin());
    EXPECT_TRUE (configs->select (h.plugin(), 0));
}

TEST (ClapPlugin, ParameterInfosMatchTheProcessor)
{
    TestHost h;
    ASSERT_NE (h.createPlugin (module()), nullptr);
    VamorProcessor reference;
    const auto& p = params (h);
    // Index i must map to the i-th string ID in ids::all, with its CLAP ID derived by
    // parameterIdFor.
    ASSERT_EQ (p.count (h.plugin()), (uint32_t) corvane::ids::numParameters);

    // The set catches two string IDs that map to the same CLAP ID.
    std::set<clap_id> ids;
    for (uint32_t i = 0; i < p.count (h.plugin()); ++i)
    {
        clap_param_info_t info {};
        ASSERT_TRUE (p.get_info (h.plugin(), i, &info));
        const char* stringId = corvane::ids::all[i];
        auto* own = reference.parameters.getParameter (stringId);
        ASSERT_NE (own, nullptr);
        SCOPED_TRACE (stringId);

        EXPECT_EQ (info.id, parameterIdFor (stringId));
        ids.insert (info.id);
        EXPECT_EQ (juce::String (info.name), own->getName (255));
        // An empty module path.
        EXPECT_EQ (info.module[0], 0);
        EXPECT_DOUBLE_EQ (info.min_value, own->getNormalisableRange().start);
        EXPECT_DOUBLE_EQ (info.max_value, own->getNormalisableRange().end);
        // CLAP values are plain, so the expected default is the processor's normalised default
        // converted into its range.
        EXPECT_DOUBLE_EQ (info.default_value, own->convertFrom0to1 (own->getDefaultValue()));
        EXPECT_DOUBLE_EQ (valueOf (h, stringId), info.default_value);

        // Choice and bool parameters must be flagged as stepped; every other parameter must not
        // be.
        const bool stepped = dynamic_cast<juce::AudioParameterChoice*> (own) != nullptr
                          || dynamic_cast<juce::AudioParameterBool*> (own) != nullptr;
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, stepped);
        // delta and sclisten must not be automatable and only bypass carries the bypass flag. No
        // parameter may be modulatable, hidden or read-only.
        const bool sessionListen = std::strcmp (stringId, "delta") == 0 || std::strcmp (stringId, "sclisten") == 0;
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_AUTOMATABLE) != 0, ! sessionListen);
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_BYPASS) != 0, std::strcmp (stringId, "bypass") == 0);
        EXPECT_EQ (info.flags & (CLAP_PARAM_IS_MODULATABLE | CLAP_PARAM_IS_HIDDEN | CLAP_PARAM_IS_READONLY), 0u);
    }
    EXPECT_EQ (ids.size(), (size_t) corvane::ids::numParameters);

    clap_param_info_t info {};
    // numParameters is one past the last index, and 12345 is an ID that no parameter has.
    EXPECT_FALSE (p.get_info (h.plugin(), (uint32_t) corvane::ids::numParameters, &info));
    double v = 0.0;
    EXPECT_FALSE (p.get_value (h.plugin(), 12345, &v));
}

TEST (ClapPlugin, ValueTextRoundTrips)
{
    TestHost h;
    ASSERT_NE (h.createPlugin (module()), nullptr);
    VamorProcessor reference;
    const auto& p = params (h);

    for (int i = 0; i < corvane::ids::numParameters; ++i)
    {
        const char* stringId = corvane::ids::all[i];
        auto* own = reference.parameters.getParameter (stringId);
        const auto& range = own->getNormalisableRange();
        const clap_id id = parameterIdFor (stringId);
        // An interval of 1 or more marks an integer-stepped range; its sample values are rounded
        // so they land on a legal step.
        const bool stepped = range.interval >= 1.0f;

        for (double fraction : { 0.0, 0.13, 0.5, 0.77, 1.0 })
        {
            // Samples the range at five points including both ends; for a range of 0 to 10,
            // fraction 0.77 gives 7.7, which a stepped range rounds to 8.
            double value = range.start + fraction * (range.end - range.start);
            if (stepped)
                value = std::round (value);
            SCOPED_TRACE (juce::String (stringId) + " = " + juce::String (value));

            char text[CLAP_NAME_SIZE];
            ASSERT_TRUE (p.value_to_text (h.plugin(), id, value, text, sizeof (text)));
            // The text must equal the processor's own formatting of the same value, after
            // converting it to normalised.
            EXPECT_EQ (juce::String (text), own->getText (own->convertTo0to1 ((float) value), 255));

            double back = 0.0;
            ASSERT_TRUE (p.text_to_value (h.plugin(), id, text, &back));
            char again[CLAP_NAME_SIZE];
            ASSERT_TRUE (p.value_to_text (h.plugin(), id, back, again, sizeof (again)));
            // A continuous value need not parse back exactly, so only the text has to be stable on
            // a second round; stepped values must come back equal.
            EXPECT_STREQ (text, again);
            if (stepped)
            {
                EXPECT_EQ (back, value);
            }
        }
    }

    // A short buffer gets a terminated prefix, never an overrun.
    char small[4] = { 'x', 'x', 'x', 'x' };
    ASSERT_TRUE (p.value_to_text (h.plugin(), parameterIdFor ("mode"), 1.0, small, sizeof (small)));
    // Index 3 is the last of the four bytes, so the terminator must sit there.
    EXPECT_EQ (small[3], 0);
    double v = 0.0;
    EXPECT_FALSE (p.value_to_text (h.plugin(), 99, 0.0, small, sizeof (small)));
    // Empty text is refused. Choice text such as GATE parses to its index, and text with a unit
    // parses too: 120 ms gives 0.12.
    EXPECT_FALSE (p.text_to_value (h.plugin(), parameterIdFor ("amount"), "", &v));
    ASSERT_TRUE (p.text_to_value (h.plugin(), parameterIdFor ("mode"), "GATE", &v));
    EXPECT_EQ (v, 2.0);
    ASSERT_TRUE (p.text_to_value (h.plugin(), parameterIdFor ("release"), "120 ms", &v));
    EXPECT_NEAR (v, 0.12, 1e-6);
}

//==============================================================================
TEST (ClapProcessing, EachModeMatchesTheVst3Module)
{
    struct Case { const char* name; Settings settings; };
    // Each mode's CLAP output must match the VST3 build sample for sample, and must differ from
    // the raw signal by more than 1e-3, which shows processing took place.
    for (const auto& c : { Case { "SLAM", slamSettings }, Case { "EXPAND", expandSettings }, Case { "GATE", gateSettings } })
    {
        SCOPED_TRACE (c.name);
        const auto clap = renderClap (c.settings);
        const auto vst3 = renderVst3 (c.settings);
        ASSERT_EQ (clap.getNumSamples(), vst3.getNumSamples());
        EXPECT_EQ (maxDifference (clap, vst3), 0.0f);
        EXPECT_GT (maxDifference (clap, vamor::tools::makeDemoSignal (sampleRate, 1.0)), 1e-3f) << "nothing was processed";
    }
}

TEST (ClapProcessing, ParameterEventsTakeEffectAtTheirSample)
{
    // The change lands in block 20 at offset 200, that is at sample 20 * 512 + 200 = 10440.
    constexpr int eventBlock = 20, eventOffset = 200;
    const auto amountId = parameterIdFor ("amount");
    const auto modeId = parameterIdFor ("mode");

    // Runs the slam preset. With events, amount and mode change inside a block. With splitByHost,
    // the host instead cuts the audio at that sample and sends the change at time 0 of the second
    // part.
    auto run = [&] (bool withEvents, bool splitByHost)
    {
        TestHost h;
        EXPECT_NE (h.createPlugin (module()), nullptr);
        applyWithFlush (h, slamSettings);
        EXPECT_TRUE (h.plugin()->activate (h.plugin(), sampleRate, 1, blockSize));
        auto audio = vamor::tools::makeDemoSignal (sampleRate, 0.5);
        if (! splitByHost)
        {
            EXPECT_TRUE (h.process (audio, blockSize, nullptr, [&] (int block, int, EventList& events)
            {
                // MIDI controllers ride along without splitting anything.
                events.addMidi (3, 0xB0, 7, 100);
                if (withEvents && block == eventBlock)
                {
                    events.addParamValue (eventOffset, amountId, 2.0);
                    events.addParamValue (eventOffset, modeId, 2.0);
                    events.addMidi (eventOffset + 5, 0xB0, 1, 64);
                }
            }));
        }
        else
        {
            // The same change made by the host at a block boundary.
            const int splitAt = eventBlock * blockSize + eventOffset;
            // first holds samples 0 to 10439 and second the rest. second runs in blocks of 312,
            // that is 512 - 200, so its first block ends where block 20 of the unsplit run ends.
            juce::AudioBuffer<float> first (2, splitAt), second (2, audio.getNumSamples() - splitAt);
            for (int ch = 0; ch < 2; ++ch)
            {
                first.copyFrom (ch, 0, audio, ch, 0, splitAt);
                second.copyFrom (ch, 0, audio, ch, splitAt, second.getNumSamples());
            }
            EXPECT_TRUE (h.process (first, blockSize));
            EXPECT_TRUE (h.process (second, blockSize - eventOffset, nullptr, [&] (int block, int, EventList& events)
            {
                if (block == 0)
                {
                    events.addParamValue (0, amountId, 2.0);
                    events.addParamValue (0, modeId, 2.0);
                }
            }));
            // Re-join; the second part ran in blocks of 312 only for its first block.
            for (int ch = 0; ch < 2; ++ch)
            {
                audio.copyFrom (ch, 0, first, ch, 0, splitAt);
                audio.copyFrom (ch, splitAt, second, ch, 0, second.getNumSamples());
            }
        }
        // After processing, get_value must report the last value set, 2 when it was changed,
        // otherwise the preset's 7.
        EXPECT_DOUBLE_EQ (valueOf (h, "amount"), withEvents || splitByHost ? 2.0 : 7.0);
        return audio;
    };

    const auto unchanged = run (false, false);
    const auto midBlock = run (true, false);
    // 10440: twenty blocks of 512 plus 200.
    const int changeAt = eventBlock * blockSize + eventOffset;

    // Identical up to the event's sample, different after it.
    juce::AudioBuffer<float> before (2, changeAt), beforeRef (2, changeAt);
    for (int ch = 0; ch < 2; ++ch)
    {
        before.copyFrom (ch, 0, midBlock, ch, 0, changeAt);
        beforeRef.copyFrom (ch, 0, unchanged, ch, 0, changeAt);
    }
    // Exact equality before the event shows the change had no effect on the earlier samples of its
    // own block.
    EXPECT_EQ (maxDifference (before, beforeRef), 0.0f);
    EXPECT_GT (maxDifference (midBlock, unchanged), 1e-3f);

    // Splitting at the event equals the host cutting the block there. Later
    // blocks differ in size between the two runs, so only the block with the
    // event is compared.
    const auto hostSplit = run (true, true);
    // 312 samples from the change to the end of block 20 in the unsplit run, which is also the
    // first block of the second part in the split run.
    juce::AudioBuffer<float> a (2, blockSize - eventOffset), b (2, blockSize - eventOffset);
    for (int ch = 0; ch < 2; ++ch)
    {
        a.copyFrom (ch, 0, midBlock, ch, changeAt, blockSize - eventOffset);
        b.copyFrom (ch, 0, hostSplit, ch, changeAt, blockSize - eventOffset);
    }
    EXPECT_EQ (maxDifference (a, b), 0.0f);
}

TEST (ClapProcessing, SidechainCountsOnlyWhenConnectedAndSwitchedOn)
{
    // Adds autogain off and extsc on or off to the slam preset. connect passes a key buffer as
    // sidechain input, or none.
    auto run = [] (bool extsc, bool connect)
    {
        TestHost h;
        EXPECT_NE (h.createPlugin (module()), nullptr);
        // Auto gain follows the switch itself; off, only the detector's input differs.
        auto settings = slamSettings;
        settings.push_back ({ "autogain", 0.0 });
        settings.push_back ({ "extsc", extsc ? 1.0 : 0.0 });
        applyWithFlush (h, settings);
        EXPECT_TRUE (h.plugin()->activate (h.plugin(), sampleRate, 1, blockSize));
        auto audio = vamor::tools::makeDemoSignal (sampleRate, 0.5);
        juce::AudioBuffer<float> key (2, audio.getNumSamples());
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < key.getNumSamples(); ++i)
                key.setSample (ch, i, 0.9f * std::sin (0.03f * (float) i)); // loud, steady key
        // A null key leaves the sidechain port unconnected.
        EXPECT_TRUE (h.process (audio, blockSize, connect ? &key : nullptr));
        return audio;
    };

    // Only the switch on together with a connected key may change the output.
    const auto plain = run (false, false);
    EXPECT_EQ (maxDifference (run (false, true), plain), 0.0f); // connected but off
    EXPECT_EQ (maxDifference (run (true, false), plain), 0.0f); // on but not connected
    EXPECT_GT (maxDifference (run (true, true), plain), 1e-3f);
}

TEST (ClapProcessing, MonoConfigurationMatchesTheProcessor)
{
    TestHost h;
    ASSERT_NE (h.createPlugin (module()), nullptr);
    // Config 1 selects mono ports; this has to happen before activation, since the layout is fixed
    // while active.
    ASSERT_TRUE (h.extension<clap_plugin_audio_ports_config_t> (CLAP_EXT_AUDIO_PORTS_CONFIG)->select (h.plugin(), 1));
    applyWithFlush (h, slamSettings);
    ASSERT_TRUE (h.plugin()->activate (h.plugin(), sampleRate, 1, blockSize));

    const auto stereo = vamor::tools::makeDemoSignal (sampleRate, 0.5);
    juce::AudioBuffer<float> clapOut (1, stereo.getNumSamples());
    clapOut.copyFrom (0, 0, stereo, 0, 0, stereo.getNumSamples());
    // reference starts as the same mono input and is processed below by the processor class
    // directly.
    auto reference = clapOut;
    ASSERT_TRUE (h.process (clapOut, blockSize));

    VamorProcessor processor;
    // Mono main input and output with the sidechain bus disabled, the layout matching the CLAP
    // mono config run without a key.
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.inputBuses.add (juce::AudioChannelSet::disabled());
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (processor.setBusesLayout (layout));
    for (auto& [id, value] : slamSettings)
        processor.parameters.getParameter (id)->setValueNotifyingHost (
            processor.parameters.getParameter (id)->convertTo0to1 ((float) value));
    processor.prepareToPlay (sampleRate, blockSize);
    juce::MidiBuffer midi;
    // Feeds the processor in blocks of blockSize with a shorter last block, the same split the
    // host uses.
    for (int start = 0; start < reference.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, reference.getNumSamples() - start);
        float* channel = reference.getWritePointer (0, start);
        // view points into reference, so processing writes its result in place.
        juce::AudioBuffer<float> view (&channel, 1, n);
        processor.processBlock (view, midi);
    }
    EXPECT_EQ (maxDifference (clapOut, reference), 0.0f);
}

//==============================================================================
TEST (ClapState, RoundTripInSmallChunksWithTheProcessorsBytes)
{
    // bypass and delta are included, so the non-automatable and bypass parameters also go through
    // state.
    const Settings settings { { "mode", 1 }, { "amount", 3.5 }, { "release", 1.25 }, { "bypass", 1 }, { "delta", 1 } };

    TestHost h;
    ASSERT_NE (h.createPlugin (module()), nullptr);
    applyWithFlush (h, settings);
    // A chunk size of 7, which makes the state travel in small pieces as the test name says.
    ChunkedOutput out (7);
    ASSERT_TRUE (h.extension<clap_plugin_state_t> (CLAP_EXT_STATE)->save (h.plugin(), out.get()));

    // The same bytes as the processor's own state (the VST3 state).
    VamorProcessor reference;
    for (auto& [id, value] : settings)
        reference.parameters.getParameter (id)->setValueNotifyingHost (
            reference.parameters.getParameter (id)->convertTo0to1 ((float) value));
    juce::MemoryBlock expected;
    reference.getStateInformation (expected);
    ASSERT_EQ (out.bytes.size(), expected.getSize());
    EXPECT_EQ (std::memcmp (out.bytes.data(), expected.getData(), expected.getSize()), 0);
    // The saved bytes begin with the four-byte tag VC2!.
    EXPECT_EQ (std::memcmp (out.bytes.data(), "VC2!", 4), 0);

    TestHost other;
    ASSERT_NE (other.createPlugin (module()), nullptr);
    // Loaded in 7-byte chunks into a second instance. Values must come back within 1e-6, and
    // saving in 3-byte chunks must reproduce the same bytes.
    ASSERT_TRUE (loadState (other, out.bytes, 7));
    for (auto& [id, value] : settings)
        EXPECT_NEAR (valueOf (other, id), value, 1e-6) << id;
    EXPECT_EQ (saveState (other, 3), out.bytes);
    // After the load the plug-in must have asked the host to rescan parameter values.
    ASSERT_FALSE (other.paramRescans.empty());
    EXPECT_NE (other.paramRescans.back() & CLAP_PARAM_RESCAN_VALUES, 0u);
}

TEST (ClapState, SaveFailsWhenTheStreamDoes)
{
    TestHost h;
    ASSERT_NE (h.createPlugin (module()), nullptr);
    // failAfter is handed to ChunkedOutput with a chunk size of 16; for each value, save must
    // report failure.
    for (int64_t failAfter : { 0, 5, 64 })
    {
        ChunkedOutput out (16, failAfter);
        EXPECT_FALSE (h.extension<clap_plugin_state_t> (CLAP_EXT_STATE)->save (h.plugin(), out.get())) << failAfter;
    }
    // With a chunk size of 0, save must fail as well.
    ChunkedOutput stalled (0);
    EXPECT_FALSE (h.extension<clap_plugin_state_t> (CLAP_EXT_STATE)->save (h.plugin(), stalled.get()));
}

TEST (ClapState, RefusesBadDataWithoutChangingAnything)
{
    TestHost h;
    ASSERT_NE (h.createPlugin (module()), nullptr);
    applyWithFlush (h, { { "amount", 9.0 }, { "mode", 2 } });
    // good is the state after amount 9 and mode 2, and every refused load below must leave exactly
    // this state.
    const auto good = saveState (h);
    ASSERT_GT (good.size(), 20u);

    // Builds the four-byte tag followed by a 32-bit little-endian length and the text; length 10
    // gives the bytes 10, 0, 0, 0.
    auto withHeader = [] (uint32_t length, const std::string& text)
    {
        std::vector<uint8_t> b { 'V', 'C', '2', '!' };
        for (int i = 0; i < 4; ++i)
            b.push_back ((uint8_t) (length >> (8 * i)));
        b.insert (b.end(), text.begin(), text.end());
        return b;
    };
    const std::string otherRoot = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <OTHER amount=\"1\"/>";

    struct Case { const char* name; std::vector<uint8_t> bytes; bool failAtEnd; };
    // Covers empty and untagged data; a tag with no payload; a length that is zero, past the end,
    // or has its top bit set and so is negative as a signed 32-bit value; a payload that is not
    // XML or has another root; truncation of the state or inside its header; and a stream that
    // errors at the end.
    const std::vector<Case> cases {
        { "empty", {}, false },
        { "garbage", { 'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd' }, false },
        { "header only", withHeader (10, ""), false },
        { "zero length", withHeader (0, "<VAMOR/>"), false },
        { "length beyond data", withHeader (5000, "<VAMOR/>"), false },
        { "negative length", withHeader (0x80000010u, "<VAMOR/>"), false },
        { "not XML", withHeader (12, "not xml at all"), false },
        { "other root", withHeader ((uint32_t) otherRoot.size(), otherRoot), false },
        { "truncated", std::vector<uint8_t> (good.begin(), good.begin() + (long) good.size() / 2), false },
        { "truncated header", std::vector<uint8_t> (good.begin(), good.begin() + 6), false },
        { "read error", good, true },
    };

    for (const auto& c : cases)
    {
        // Loaded in 7-byte chunks; after each refusal the saved state must equal good byte for
        // byte.
        EXPECT_FALSE (loadState (h, c.bytes, 7, c.failAtEnd)) << c.name;
        EXPECT_EQ (saveState (h), good) << c.name;
    }
    // The good state still loads, here in 5-byte chunks.
    EXPECT_TRUE (loadState (h, good, 5));
}

//==============================================================================
TEST (ClapMainThread, HostTimersAndDescriptorsRunThePluginsTimers)
{
    TestHost h;
    ASSERT_NE (h.createPlugin (module()), nullptr);
    // Creating the plug-in must register at least one timer of 33 ms or less and at least one
    // descriptor.
    ASSERT_FALSE (h.timers.empty());
    EXPECT_LE (h.timers.front().periodMs, 33u);
    ASSERT_FALSE (h.fds.empty()); // at least JUCE's message queue

    // JUCE's timer thread posts to the message queue; each message has to be
    // dispatched on this thread before the next one is posted. So the queue's
    // descriptor turns readable again and again only while the host keeps
    // calling the plug-in: the processor's 33 ms latency timer alone gives an
    // episode every few tens of milliseconds; without dispatching there would
    // be one. Counts until six episodes or the deadline.
    auto countEpisodes = [&] (bool timersOnly)
    {
        int episodes = 0;
        bool wasReady = false;
        const double end = juce::Time::getMillisecondCounterHiRes() + 20000;
        while (episodes < 6 && juce::Time::getMillisecondCounterHiRes() < end)
        {
            std::vector<pollfd> p;
            for (auto& [fd, flags] : h.fds)
                p.push_back ({ fd, (short) POLLIN, 0 });
            // Polls every registered descriptor for 1 ms and counts an episode each time the set
            // goes from not readable to readable.
            const bool ready = poll (p.data(), (nfds_t) p.size(), 1) > 0;
            episodes += ready && ! wasReady ? 1 : 0;
            wasReady = ready;

            // Takes the descriptors away during pump and puts them back afterwards, so pump sees
            // only the timers.
            if (timersOnly)
            {
                const auto fds = std::exchange (h.fds, {});
                h.pump();
                h.fds = fds;
            }
            else
            {
                h.pump();
            }
        }
        return episodes;
    };

    // Both ways of pumping must reach six episodes, and each must have called back into the
    // plug-in.
    const int callbacksBefore = h.timerCallbacks;
    EXPECT_GE (countEpisodes (true), 6);
    EXPECT_GT (h.timerCallbacks, callbacksBefore);
    EXPECT_GE (countEpisodes (false), 6);
    EXPECT_GT (h.fdCallbacks, 0);

    // Destroying the plug-in must unregister all of its timers and descriptors.
    h.destroyPlugin();
    EXPECT_TRUE (h.timers.empty());
    EXPECT_TRUE (h.fds.empty());
}

// CLAP allows the host's functions on the main thread only, but for the request_*
// calls. While audio runs on a thread of the host's: MIDI-learned controller moves,
// which the plug-in applies on its message thread, and state loads on the main thread.
TEST (ClapMainThread, ThePluginCallsMainThreadFunctionsFromTheMainThreadOnly)
{
    TestHost h;
    ASSERT_NE (h.createPlugin (module()), nullptr);

    // A reference processor builds a state with controller 7 learned to amount, and that state is
    // loaded into the CLAP instance.
    VamorProcessor reference;
    juce::ValueTree midi ("MIDI");
    midi.appendChild (juce::ValueTree ("CC").setProperty ("cc", 7, nullptr).setProperty ("param", "amount", nullptr), nullptr);
    reference.platform->midiLearn().restoreFromState (midi);
    juce::MemoryBlock learned;
    reference.getStateInformation (learned);
    const auto* bytes = static_cast<const uint8_t*> (learned.getData());
    ASSERT_TRUE (loadState (h, { bytes, bytes + learned.getSize() }));

    ASSERT_TRUE (h.plugin()->activate (h.plugin(), sampleRate, 1, blockSize));
    std::atomic<int> controllerValue { 127 };
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    // Plays the host's audio thread: about every 5 ms a silent 512-sample block, carrying
    // controller 7 at the current value.
    std::thread audio ([&]
    {
        h.plugin()->start_processing (h.plugin());
        juce::AudioBuffer<float> in (2, blockSize), out (2, blockSize);
        in.clear();
        while (running)
        {
            float* inputs[2] { in.getWritePointer (0), in.getWritePointer (1) };
            float* outputs[2] { out.getWritePointer (0), out.getWritePointer (1) };
            // One stereo buffer each way, with no 64-bit data, latency 0 and constant mask 0.
            clap_audio_buffer_t inBuffers[1] { { inputs, nullptr, 2, 0, 0 } };
            clap_audio_buffer_t outBuffers[1] { { outputs, nullptr, 2, 0, 0 } };
            EventList events;
            events.addMidi (0, 0xB0, 7, (uint8_t) controllerValue.load());
            OutputEvents sent;
            auto p = processCall (blockSize, inBuffers, 1, outBuffers, 1, events.get(), sent.get());
            h.plugin()->process (h.plugin(), &p);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        h.plugin()->stop_processing (h.plugin());
    });

    // The amount expected for a controller value: value / 127 is converted through the range and
    // snapped to a legal value, so 127 gives the top of the range.
    const auto amountAt = [&] (int value)
    {
        const auto* amount = reference.parameters.getParameter ("amount");
        const auto& range = amount->getNormalisableRange();
        return (double) range.snapToLegalValue (range.convertFrom0to1 (value / 127.0f));
    };
    // For each controller value the main thread pumps until amount arrives, then reloads the state
    // while audio keeps running.
    for (const int value : { 127, 0, 90 })
    {
        controllerValue = value;
        EXPECT_TRUE (h.pumpUntil (vamor::test::conditionDeadlineMs, [&] { return std::abs (valueOf (h, "amount") - amountAt (value)) < 1.0e-4; })) << value;
        ASSERT_TRUE (loadState (h, { bytes, bytes + learned.getSize() })) << "a state load while audio runs";
    }

    running = false;
    audio.join();
    h.plugin()->deactivate (h.plugin());
    h.destroyPlugin();

    // Collected by the test host: the calls to main-thread-only host functions that came from
    // another thread.
    const auto elsewhere = h.mainThreadCallsElsewhere();
    EXPECT_TRUE (elsewhere.empty()) << elsewhere.size() << " calls, the first " << (elsewhere.empty() ? "" : elsewhere.front());
}

TEST (ClapMainThread, WorksWithAHostWithoutTimersOrDescriptors)
{
    // A host built with its options off, which here offers no timers; the plug-in must still be
    // created, take parameters and process.
    TestHost h ({ false, false, false });
    ASSERT_NE (h.createPlugin (module()), nullptr);
    EXPECT_TRUE (h.timers.empty());
    applyWithFlush (h, slamSettings);
    ASSERT_TRUE (h.plugin()->activate (h.plugin(), sampleRate, 1, blockSize));
    auto audio = vamor::tools::makeDemoSignal (sampleRate, 0.25);
    EXPECT_TRUE (h.process (audio, blockSize));
    h.plugin()->deactivate (h.plugin());
}

//==============================================================================
TEST (ClapLifecycle, ActivateDeactivateAndRecreate)
{
    // Three rounds of create and destroy, each activating at three sample rates with frame bounds
    // 32 to 512.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        TestHost h;
        ASSERT_NE (h.createPlugin (module()), nullptr);
        applyWithFlush (h, gateSettings);

        for (double rate : { 44100.0, 96000.0, 48000.0 })
        {
            ASSERT_TRUE (h.plugin()->activate (h.plugin(), rate, 32, blockSize));
            // A second activate while already active is refused.
            EXPECT_FALSE (h.plugin()->activate (h.plugin(), rate, 32, blockSize));
            auto audio = vamor::tools::makeDemoSignal (rate, 0.1);
            EXPECT_TRUE (h.process (audio, blockSize));
            // reset while active, then a main-thread pump before deactivating.
            h.plugin()->reset (h.plugin());
            h.pump();
            h.plugin()->deactivate (h.plugin());
        }

        // Processing a block larger than promised is refused, not overrun.
        ASSERT_TRUE (h.plugin()->activate (h.plugin(), 48000.0, 1, 64));
        auto audio = vamor::tools::makeDemoSignal (48000.0, 0.01);
        // Blocks of 128 frames exceed the 64 promised to activate, so process must fail.
        EXPECT_FALSE (h.process (audio, 128));
        h.plugin()->deactivate (h.plugin());
    }

    // Destroyed without init: nothing was started.
    TestHost h;
    const auto* factory = module().getFactory();
    // Created through the factory directly and destroyed without init.
    const auto* raw = factory->create_plugin (factory, h.getHost(), "com.kestdsp.vamor");
    ASSERT_NE (raw, nullptr);
    raw->destroy (raw);
}

// reset() forgets the processing history and keeps the parameters: the next
// audio sounds exactly as through a fresh instance activated with those settings.
TEST (ClapLifecycle, ResetGivesTheOutputOfAFreshActivation)
{
    struct Case
    {
        const char* name;
        Settings whilePlaying, beforeReset;
    };
    // Each case plays loud audio with one set of settings, optionally changes some, then resets.
    // The fresh instance gets both sets before activation.
    const Case cases[] = {
        { "SLAM", slamSettings, {} },
        { "EXPAND with changes before the reset", expandSettings, { { "output", -4.0 }, { "amount", 7.0 } } },
        { "GATE", gateSettings, {} },
        { "bypass switched on before the reset", slamSettings, { { "bypass", 1.0 } } },
    };

    auto loud = vamor::tools::makeDemoSignal (sampleRate, 1.0);
    // Four times louder, so the detector and gain stages build up history that reset must clear.
    loud.applyGain (4.0f);
    const auto input = vamor::tools::makeDemoSignal (sampleRate, 0.5);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TestHost used;
        ASSERT_NE (used.createPlugin (module()), nullptr);
        applyWithFlush (used, c.whilePlaying);
        ASSERT_TRUE (used.plugin()->activate (used.plugin(), sampleRate, 1, blockSize));
        auto played = loud;
        ASSERT_TRUE (used.process (played, blockSize));
        applyWithFlush (used, c.beforeReset);
        used.plugin()->reset (used.plugin());
        auto afterReset = input;
        ASSERT_TRUE (used.process (afterReset, blockSize));
        used.plugin()->deactivate (used.plugin());

        TestHost fresh;
        ASSERT_NE (fresh.createPlugin (module()), nullptr);
        applyWithFlush (fresh, c.whilePlaying);
        applyWithFlush (fresh, c.beforeReset);
        ASSERT_TRUE (fresh.plugin()->activate (fresh.plugin(), sampleRate, 1, blockSize));
        auto freshOut = input;
        ASSERT_TRUE (fresh.process (freshOut, blockSize));
        fresh.plugin()->deactivate (fresh.plugin());

        // Must match exactly, so any history left after reset, or a change made before it and not
        // yet applied, fails here.
        EXPECT_EQ (maxDifference (afterReset, freshOut), 0.0f);
    }
}

TEST (ClapLifecycle, TwoInstancesAtOnceStayIndependent)
{
    TestHost a, b;
    ASSERT_NE (a.createPlugin (module()), nullptr);
    ASSERT_NE (b.createPlugin (module()), nullptr);
    applyWithFlush (a, slamSettings);
    applyWithFlush (b, expandSettings);
    ASSERT_TRUE (a.plugin()->activate (a.plugin(), sampleRate, 1, blockSize));
    ASSERT_TRUE (b.plugin()->activate (b.plugin(), sampleRate, 1, blockSize));

    auto audioA = vamor::tools::makeDemoSignal (sampleRate, 1.0);
    auto audioB = audioA;
    // Interleaved block by block, as a host runs two tracks.
    for (int start = 0; start < audioA.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, audioA.getNumSamples() - start);
        for (auto [host, audio] : { std::pair { &a, &audioA }, std::pair { &b, &audioB } })
        {
            juce::AudioBuffer<float> block (2, n);
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, *audio, ch, start, n);
            // Each block is copied out and processed on its own, so the two instances receive
            // alternating process calls.
            ASSERT_TRUE (host->process (block, blockSize));
            for (int ch = 0; ch < 2; ++ch)
                audio->copyFrom (ch, start, block, ch, 0, n);
        }
        a.pump();
        b.pump();
    }
    // Each must match the VST3 render of its own preset exactly, showing that neither instance
    // affected the other.
    EXPECT_EQ (maxDifference (audioA, renderVst3 (slamSettings)), 0.0f);
    EXPECT_EQ (maxDifference (audioB, renderVst3 (expandSettings)), 0.0f);
    EXPECT_DOUBLE_EQ (valueOf (a, "mode"), 0.0);
    EXPECT_DOUBLE_EQ (valueOf (b, "mode"), 1.0);

    a.plugin()->deactivate (a.plugin());
    a.destroyPlugin();
    // The second keeps working after the first is gone.
    auto more = vamor::tools::makeDemoSignal (sampleRate, 0.1);
    EXPECT_TRUE (b.process (more, blockSize));
    b.pump();
    b.plugin()->deactivate (b.plugin());
}

TEST (ClapParams, HostValuesAreNotEchoedBack)
{
    TestHost h;
    ASSERT_NE (h.createPlugin (module()), nullptr);
    OutputEvents out;
    // Values the host sets through flush are not sent back as output events.
    applyWithFlush (h, slamSettings, &out);
    EXPECT_TRUE (out.events.empty());

    ASSERT_TRUE (h.plugin()->activate (h.plugin(), sampleRate, 1, blockSize));
    auto audio = vamor::tools::makeDemoSignal (sampleRate, 0.1);
    // A gesture and a value change inside a block are not echoed either, and no flush is
    // requested.
    EXPECT_TRUE (h.process (audio, blockSize, nullptr, [] (int, int, EventList& e)
    {
        e.addGesture (0, parameterIdFor ("amount"), true);
        e.addParamValue (10, parameterIdFor ("amount"), 3.0);
        e.addGesture (20, parameterIdFor ("amount"), false);
    }, &out));
    EXPECT_TRUE (out.events.empty());
    EXPECT_EQ (h.flushRequests, 0);
    h.plugin()->deactivate (h.plugin());

    // Out-of-range and unknown values are clamped or ignored.
    applyWithFlush (h, { { "amount", 99.0 }, { "mix", -5.0 } });
    // 99 is clamped to amount's top of 10, and -5 to mix's bottom of 0.
    EXPECT_DOUBLE_EQ (valueOf (h, "amount"), 10.0);
    EXPECT_DOUBLE_EQ (valueOf (h, "mix"), 0.0);
    EventList unknown;
    // 4242 is not a parameter ID, and NaN for output is ignored, leaving the 0 the preset set.
    unknown.addParamValue (0, 4242, 1.0);
    unknown.addParamValue (0, parameterIdFor ("output"), std::nan (""));
    params (h).flush (h.plugin(), unknown.get(), out.get());
    EXPECT_DOUBLE_EQ (valueOf (h, "output"), 0.0); // as slamSettings left it
}

//==============================================================================
TEST (ClapGui, EmbedsTheEditorInTheHostsX11Window)
{
    // Skipped when no X display is available.
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display";
    X11TestWindow parent (1200, 800);
    ASSERT_TRUE (parent.isValid());

    TestHost h;
    ASSERT_NE (h.createPlugin (module()), nullptr);
    const auto* gui = h.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    const char* api = nullptr;
    bool floating = true;
    // The preferred API must be embedded X11.
    ASSERT_TRUE (gui->get_preferred_api (h.plugin(), &api, &floating));
    EXPECT_STREQ (api, CLAP_WINDOW_API_X11);
    EXPECT_FALSE (floating);

    // destroy before create must be harmless.
    gui->destroy (h.plugin()); // nothing to destroy yet
    ASSERT_TRUE (gui->create (h.plugin(), CLAP_WINDOW_API_X11, false));
    // A second create is refused, and so is set_scale.
    EXPECT_FALSE (gui->create (h.plugin(), CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui->set_scale (h.plugin(), 2.0));

    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->get_size (h.plugin(), &width, &height));
    EXPECT_GT (width, 0u);
    EXPECT_GT (height, 0u);
    EXPECT_TRUE (gui->set_size (h.plugin(), width, height));
    // A fixed-size editor refuses any other size and any adjustment.
    if (! gui->can_resize (h.plugin()))
    {
        EXPECT_FALSE (gui->set_size (h.plugin(), width + 50, height));
        uint32_t w = 10, hgt = 10;
        EXPECT_FALSE (gui->adjust_size (h.plugin(), &w, &hgt));
    }
    clap_gui_resize_hints_t hints {};
    EXPECT_TRUE (gui->get_resize_hints (h.plugin(), &hints));

    // A parent from another window API is refused, even with a non-null handle.
    clap_window_t wrongApi { CLAP_WINDOW_API_WIN32, {} };
    wrongApi.ptr = reinterpret_cast<void*> (1);
    EXPECT_FALSE (gui->set_parent (h.plugin(), &wrongApi));

    clap_window_t window { CLAP_WINDOW_API_X11, {} };
    window.x11 = parent.getWindow();
    ASSERT_TRUE (gui->set_parent (h.plugin(), &window));
    ASSERT_TRUE (gui->show (h.plugin()));
    // Waits until the editor is a child of the parent window and a second descriptor is
    // registered.
    h.pumpUntil (vamor::test::conditionDeadlineMs, [&] { return parent.countChildren() == 1 && h.fds.size() >= 2; });
    EXPECT_EQ (parent.countChildren(), 1);
    EXPECT_GE (h.fds.size(), 2u) << "the X connection should be watched too";

    EXPECT_TRUE (gui->hide (h.plugin()));
    h.pump();
    gui->destroy (h.plugin());
    // Destroying the GUI must remove the child window.
    h.pumpUntil (vamor::test::conditionDeadlineMs, [&] { return parent.countChildren() == 0; });
    EXPECT_EQ (parent.countChildren(), 0);

    // Again, then destroyed with the plug-in still showing it.
    ASSERT_TRUE (gui->create (h.plugin(), CLAP_WINDOW_API_X11, false));
    ASSERT_TRUE (gui->set_parent (h.plugin(), &window));
    ASSERT_TRUE (gui->show (h.plugin()));
    h.pumpUntil (vamor::test::conditionDeadlineMs, [&] { return parent.countChildren() == 1; });
    // Destroying the plug-in while its editor is still shown must drop every descriptor and timer.
    h.destroyPlugin();
    EXPECT_TRUE (h.fds.empty());
    EXPECT_TRUE (h.timers.empty());
}
