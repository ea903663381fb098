#include "HostedPlugin.h"
#include "tests/support/RealtimeProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <thread>

namespace
{
struct Finding
{
    rtprobe::Kind kind;
    std::string call;  // the interposed function
    bool inProcessor;  // under VamorProcessor's processing calls
    bool inPlugin;     // the innermost caller outside the C/C++ runtimes is the plug-in module
    std::string where; // the plug-in function that made the call (JUCE's lock helper skipped)
};

struct Audit
{
    rtprobe::LoadedModule plugin;
    rtprobe::LoadedModule host;
    std::vector<rtprobe::CodeRange> processorCalls;
    rtprobe::CodeRange lockHelper;

    std::vector<Finding> collect() const
    {
        std::vector<rtprobe::Event> events;
        EXPECT_TRUE (rtprobe::events (events)) << "more events than the probe's log holds";
        std::vector<Finding> findings;
        for (const auto& e : events)
        {
            if (e.kind == rtprobe::Kind::unlock)
                continue;
            Finding f { e.kind, e.function, false, false, {} };
            bool ownerKnown = false;
            for (int i = 1; i < e.numFrames; ++i) // frame 0 is the interposer itself
            {
                const void* frame = e.frames[i];
                for (const auto& range : processorCalls)
                    f.inProcessor = f.inProcessor || range.contains (frame);
                if (! ownerKnown && (host.mapped.contains (frame) || plugin.mapped.contains (frame)))
                {
                    ownerKnown = true;
                    f.inPlugin = plugin.mapped.contains (frame);
                }
                if (f.where.empty() && plugin.mapped.contains (frame) && ! lockHelper.contains (frame))
                {
                    const auto* function = plugin.functionAt (frame);
                    f.where = function != nullptr ? rtprobe::demangle (function->mangledName) : "?";
                }
            }
            findings.push_back (f);
        }
        return findings;
    }
};

const char* kindName (rtprobe::Kind k)
{
    switch (k)
    {
        case rtprobe::Kind::allocation: return "allocation";
        case rtprobe::Kind::lock: return "lock";
        case rtprobe::Kind::unlock: return "unlock";
        case rtprobe::Kind::free: return "free";
    }
    return "?";
}

class Vst3Realtime : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rtprobe::warmUp();
        ASSERT_TRUE (plugin);
        audit.plugin = rtprobe::LoadedModule::find ("/VAMOR.so");
        ASSERT_FALSE (audit.plugin.path.empty()) << "VAMOR.so is not mapped";
        ASSERT_FALSE (audit.plugin.functions.empty()) << "VAMOR.so has no symbol table";
        audit.host = rtprobe::LoadedModule::find ("");
        ASSERT_FALSE (audit.host.mapped.empty());
        for (const char* name : { "_ZN14VamorProcessor12processBlockERN4juce11AudioBufferIfEERNS0_10MidiBufferE",
                                  "_ZN14VamorProcessor20processBlockBypassedERN4juce11AudioBufferIfEERNS0_10MidiBufferE" })
        {
            audit.processorCalls.push_back (audit.plugin.function (name));
            ASSERT_FALSE (audit.processorCalls.back().empty()) << name;
        }
        audit.lockHelper = audit.plugin.function ("_ZNK4juce14CriticalSection5enterEv");
    }

    HostedPlugin plugin; // keeps VAMOR.so mapped where the audit found it
    Audit audit;
};
} // namespace

// The probe must see what the plug-in itself does: saving the state allocates
// and locks inside VamorProcessor, and the stack walk must find it there.
TEST_F (Vst3Realtime, ProbeSeesAllocationsAndLocksInsideThePlugin)
{
    ASSERT_TRUE (plugin.prepare());
    const auto getState = audit.plugin.function ("_ZN14VamorProcessor19getStateInformationERN4juce11MemoryBlockE");
    // getStateInformation hands over to the Platform's state codec, often as a tail call that leaves no frame.
    const auto saveState = audit.plugin.function ("_ZN7corvane10StateCodec9saveStateERN4juce11MemoryBlockE");
    ASSERT_FALSE (getState.empty());
    ASSERT_FALSE (saveState.empty());
    auto control = audit;
    control.processorCalls = { getState, saveState };

    juce::MemoryBlock state;
    rtprobe::clear();
    {
        rtprobe::ScopedAudioThread flagged;
        plugin->getStateInformation (state);
    }
    int allocations = 0, locks = 0;
    for (const auto& f : control.collect())
    {
        allocations += f.inProcessor && f.inPlugin && f.kind == rtprobe::Kind::allocation ? 1 : 0;
        locks += f.inProcessor && f.inPlugin && f.kind == rtprobe::Kind::lock ? 1 : 0;
    }
    EXPECT_GT (allocations, 0);
    EXPECT_GT (locks, 0);

    // Nothing is recorded on threads that are not flagged.
    rtprobe::clear();
    plugin->getStateInformation (state);
    std::vector<rtprobe::Event> events;
    rtprobe::events (events);
    EXPECT_TRUE (events.empty());
}

namespace
{
struct Scenario
{
    const char* name;
    juce::AudioChannelSet main, sidechain;
};

// What the host does between two blocks: automation of every kind of
// parameter, mode switches, bypass and listen toggles, the host's own bypass.
struct HostMoves
{
    int parameterChanges = 0;

    bool before (const HostedPlugin& plugin, int block, juce::Random& random)
    {
        const auto change = [&] (const char* id, float normalised)
        {
            plugin.param (id).setValueNotifyingHost (normalised);
            ++parameterChanges;
        };
        change ("amount", random.nextFloat());
        if (block % 3 == 0)
            change ("release", random.nextFloat());
        if (block % 4 == 0)
            change ("mix", random.nextFloat());
        if (block % 5 == 0)
            change ("output", random.nextFloat());
        if (block % 23 == 0)
            change ("mode", (float) ((block / 23) % 3) / 2.0f);
        if (block % 29 == 0)
        {
            for (const char* id : { "attack", "hfdet", "autogain", "smart", "colour", "extsc" })
                change (id, random.nextBool() ? 1.0f : 0.0f);
            for (const char* id : { "schpf", "link", "stmode", "range" })
                change (id, random.nextFloat());
        }
        if (block % 37 == 0)
            change ("bypass", (block / 37) % 2 == 1 ? 1.0f : 0.0f);
        if (block % 41 == 0)
            change ((block / 41) % 2 == 0 ? "delta" : "sclisten", (block / 82) % 2 == 0 ? 1.0f : 0.0f);
        // Now and then the host bypasses the block itself.
        return block % 53 >= 50;
    }
};

// JUCE 7.0.5's VST3 client wrapper around our processor (it is in VAMOR.so,
// but none of it is our code). Each entry: what, where, how many per block
// and per host parameter change at most.
struct FrameworkCall
{
    rtprobe::Kind kind;
    const char* where;
    int perBlock, perParameterChange;
};

constexpr const char* wrapperProcess = "void juce::JuceVST3Component::processAudio<float>(Steinberg::Vst::ProcessData&)";
const FrameworkCall knownFrameworkCalls[] = {
    // The processor's callback lock, held around processBlock.
    { rtprobe::Kind::lock, wrapperProcess, 1, 0 },
    // Automation from the host notifies the parameter's listeners under their locks.
    { rtprobe::Kind::lock, "juce::AudioProcessorParameter::sendValueChangedMessageToListeners(float)", 0, 1 },
    { rtprobe::Kind::lock, "juce::AudioProcessorValueTreeState::ParameterAdapter::parameterValueChanged(int, float)", 0, 1 },
};
} // namespace

// Over many blocks in every mode and layout, with automation and bypass
// toggling, the plug-in's processing neither allocates nor locks. Only calls
// made on the flagged thread while the host's processBlock runs are counted;
// each is attributed by walking its stack:
//  - under VamorProcessor::processBlock/processBlockBypassed: ours, must be none;
//  - elsewhere in VAMOR.so: JUCE's VST3 client wrapper around our processor;
//    its known calls (knownFrameworkCalls) are tolerated within their counts,
//    anything else in the module fails;
//  - in the test executable: JUCE's hosting code (its MIDI event lists lock),
//    which is not ours and only reported.
TEST_F (Vst3Realtime, AudioThreadNeverAllocatesOrLocks)
{
    const auto mono = juce::AudioChannelSet::mono(), stereo = juce::AudioChannelSet::stereo();
    const Scenario scenarios[] = {
        { "stereo", stereo, juce::AudioChannelSet::disabled() },
        { "stereo with sidechain", stereo, stereo },
        { "mono", mono, juce::AudioChannelSet::disabled() },
        { "mono with mono sidechain", mono, mono },
    };

    for (const auto& scenario : scenarios)
    {
        SCOPED_TRACE (scenario.name);
        HostedPlugin host;
        ASSERT_TRUE (host);
        ASSERT_TRUE (host.prepare (makeLayout (scenario.main, scenario.main, scenario.sidechain)));
        const int channels = host->getTotalNumInputChannels();
        constexpr int blocks = 600;

        HostMoves moves;
        int hostBypassedBlocks = 0;
        rtprobe::clear();
        std::thread audioThread ([&]
        {
            juce::Random random (42);
            juce::AudioBuffer<float> buffer (channels, HostedPlugin::blockSize);
            juce::MidiBuffer midi;
            const auto fill = [&] (int block)
            {
                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < HostedPlugin::blockSize; ++i)
                        buffer.setSample (ch, i, 0.7f * std::sin (0.013f * (float) (block * HostedPlugin::blockSize + i) * (float) (ch + 1))
                                                     * (block % 7 < 3 ? 1.0f : 0.01f));
            };

            // Warm-up, not counted. It includes a parameter change: the first
            // one on a new thread touches the wrapper's thread_local, which in
            // a dlopened module makes the C library allocate its TLS block.
            host.param ("amount").setValueNotifyingHost (0.5f);
            fill (0);
            host->processBlock (buffer, midi);
            rtprobe::clear();

            for (int b = 1; b <= blocks; ++b)
            {
                const bool hostBypass = moves.before (host, b, random);
                hostBypassedBlocks += hostBypass ? 1 : 0;
                fill (b);
                rtprobe::ScopedAudioThread flagged;
                if (hostBypass)
                    host->processBlockBypassed (buffer, midi);
                else
                    host->processBlock (buffer, midi);
            }
        });
        audioThread.join();

        std::map<std::string, int> ours, unknown, frameworkCalls;
        std::vector<int> knownCounts (std::size (knownFrameworkCalls), 0);
        int hostCalls = 0;
        for (const auto& f : audit.collect())
        {
            const auto what = std::string (kindName (f.kind)) + " (" + f.call + ") in " + f.where;
            if (f.inProcessor)
            {
                ours[what]++;
                continue;
            }
            if (! f.inPlugin)
            {
                ++hostCalls;
                continue;
            }
            frameworkCalls[what]++;
            const auto* known = std::find_if (std::begin (knownFrameworkCalls), std::end (knownFrameworkCalls),
                                              [&] (const FrameworkCall& k) { return k.kind == f.kind && f.where == k.where; });
            if (known == std::end (knownFrameworkCalls))
                unknown[what]++;
            else
                ++knownCounts[(size_t) (known - std::begin (knownFrameworkCalls))];
        }

        for (const auto& [what, count] : ours)
            ADD_FAILURE() << count << " x on the audio thread: " << what;
        for (const auto& [what, count] : unknown)
            ADD_FAILURE() << count << " x on the audio thread, in the plug-in module: " << what;
        for (size_t i = 0; i < std::size (knownFrameworkCalls); ++i)
        {
            const auto& k = knownFrameworkCalls[i];
            EXPECT_LE (knownCounts[i], k.perBlock * blocks + k.perParameterChange * moves.parameterChanges)
                << kindName (k.kind) << " in " << k.where;
        }
        EXPECT_GT (hostBypassedBlocks, 0);

        std::cout << scenario.name << ": " << blocks << " blocks, " << moves.parameterChanges << " parameter changes; "
                  << "VamorProcessor: none; JUCE's VST3 client wrapper:";
        for (const auto& [what, count] : frameworkCalls)
            std::cout << " " << count << " x " << what << ";";
        std::cout << " JUCE hosting (test host): " << hostCalls << "\n";
    }
}
