// The audio thread allocates nothing: every heap call made on the thread that
// runs `process` is counted, with parameter events, MIDI and the sidechain in
// play, and around a reset between blocks. The wrapper is built into this test
// so the counting sees its calls.
// Locks are counted too: blocks without parameter events take none; applying a
// host value takes JUCE's uncontended parameter-listener locks, as JUCE's own
// plug-in wrappers do.
#include "formats/clap/ClapParameterIds.h"
#include "formats/clap/ClapPluginInstance.h"
#include "tests/host/clap/ClapTestHost.h"

#include <gtest/gtest.h>

#include "tests/host/switching/AudioThreadProbe.h"

#include <cmath>
#include <thread>

using vamor::clap::parameterIdFor;
using namespace vamor::test;

TEST (ClapRealtime, ProcessAllocatesNothingAndLocksOnlyToApplyHostValues)
{
    if (! probe::available)
        GTEST_SKIP() << "the probe is not available under ThreadSanitizer";

    TestHost host;
    ASSERT_NE (host.adoptPlugin ((new vamor::clap::ClapPluginInstance (*host.getHost()))->getClapPlugin()), nullptr);
    auto* plugin = host.plugin();
    constexpr int block = 256;
    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, block));

    constexpr int numBlocks = 60;
    juce::AudioBuffer<float> in (2, block), key (2, block), out (2, block);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < block; ++i)
        {
            in.setSample (ch, i, 0.5f * std::sin (0.01f * (float) i));
            key.setSample (ch, i, 0.8f * std::sin (0.003f * (float) i));
        }
    float* inPointers[2] = { in.getWritePointer (0), in.getWritePointer (1) };
    float* keyPointers[2] = { key.getWritePointer (0), key.getWritePointer (1) };
    float* outPointers[2] = { out.getWritePointer (0), out.getWritePointer (1) };
    clap_audio_buffer_t inputs[2] { { inPointers, nullptr, 2, 0, 0 }, { keyPointers, nullptr, 2, 0, 0 } };
    clap_audio_buffer_t outputs[1] { { outPointers, nullptr, 2, 0, 0 } };

    // All host-side memory is made up front.
    // Even blocks carry parameter changes, odd ones only MIDI.
    std::vector<EventList> events ((size_t) numBlocks);
    std::vector<const clap_input_events_t*> lists;
    for (int b = 0; b < numBlocks; ++b)
    {
        auto& e = events[(size_t) b];
        e.addMidi (0, 0xB0, 20, (uint8_t) b);
        if (b % 2 == 0)
        {
            e.addParamValue (17, parameterIdFor ("amount"), 1.0 + (b % 9));
            e.addParamValue (100, parameterIdFor ("mode"), (b / 2) % 3);
            e.addParamValue (100, parameterIdFor ("extsc"), (b / 2) % 2);
            e.addParamValue (200, parameterIdFor ("bypass"), (b / 8) % 2);
        }
        e.addMidi (201, 0xB0, 21, 3);
        lists.push_back (e.get());
    }
    OutputEvents outEvents;
    outEvents.events.reserve (4096);

    int errors = 0, allocations = 0, locksWithoutEvents = 0, locksWithEvents = 0, locksInReset = 0;
    std::thread audioThread ([&]
    {
        if (! plugin->start_processing (plugin))
            ++errors;
        for (int b = 0; b < numBlocks; ++b)
        {
            auto p = processCall (block, inputs, 2, outputs, 1, lists[(size_t) b], outEvents.get());

            const int allocationsBefore = probe::allocations(), locksBefore = probe::locks();
            {
                probe::Watch watch;
                errors += plugin->process (plugin, &p) == CLAP_PROCESS_ERROR ? 1 : 0;
            }
            allocations += probe::allocations() - allocationsBefore;
            (b % 2 == 0 ? locksWithEvents : locksWithoutEvents) += probe::locks() - locksBefore;

            // A host may reset the plug-in on the audio thread between blocks.
            if (b == numBlocks / 2)
            {
                const int allocationsBeforeReset = probe::allocations(), locksBeforeReset = probe::locks();
                {
                    probe::Watch watch;
                    plugin->reset (plugin);
                }
                allocations += probe::allocations() - allocationsBeforeReset;
                locksInReset += probe::locks() - locksBeforeReset;
            }
        }
        plugin->stop_processing (plugin);
    });
    audioThread.join();
    EXPECT_EQ (errors, 0);
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (locksWithoutEvents, 0);
    EXPECT_EQ (locksInReset, 0);
    RecordProperty ("locksWhileApplyingHostValues", locksWithEvents);
    plugin->deactivate (plugin);
}
