#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
void setNeutralGainStage (const HostedPlugin& plugin)
{
    plugin.set ("autogain", "Off");
    plugin.set ("colour", "Off");
    plugin.set ("mix", "100");
    plugin.set ("output", "0");
}
} // namespace

TEST (Vst3Audio, EachModeActsOnTheLevelsItIsFor)
{
    struct Case
    {
        const char* mode;
        const char* amount;
        float amplitude;
        float minDb, maxDb; // level change of the settled output
    };
    const Case cases[] = {
        // SLAM, threshold -36 dBFS: a -6 dBFS sine is pulled down hard.
        { "SLAM", "6", 0.5f, -40.0f, -15.0f },
        // ...and a -50 dBFS sine passes.
        { "SLAM", "6", 0.00316f, -0.5f, 0.5f },
        // EXPAND, threshold -30 dB: a -45 dBFS sine is pushed down...
        { "EXPAND", "5", 0.0056f, -60.0f, -6.0f },
        // ...a -6 dBFS one passes.
        { "EXPAND", "5", 0.5f, -0.5f, 0.5f },
        // GATE, threshold -30 dB: a -45 dBFS sine is shut by the 60 dB range...
        { "GATE", "5", 0.0056f, -61.0f, -40.0f },
        // ...a -6 dBFS one passes.
        { "GATE", "5", 0.5f, -0.5f, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + " at amplitude " + juce::String (c.amplitude));
        HostedPlugin plugin;
        ASSERT_TRUE (plugin);
        ASSERT_TRUE (plugin.prepare());
        setNeutralGainStage (plugin);
        plugin.set ("mode", c.mode);
        plugin.set ("amount", c.amount);

        const auto in = testsignal::sine (2, 48000, c.amplitude, 200.0);
        const auto out = plugin.process (in);
        const float changeDb = testsignal::rmsDb (out, 24000) - testsignal::rmsDb (in, 24000);
        EXPECT_GE (changeDb, c.minDb);
        EXPECT_LE (changeDb, c.maxDb);
    }
}

TEST (Vst3Audio, MonoTrackProcessesItsOneChannel)
{
    HostedPlugin plugin;
    ASSERT_TRUE (plugin);
    const auto mono = juce::AudioChannelSet::mono();
    ASSERT_TRUE (plugin.prepare (makeLayout (mono, mono, juce::AudioChannelSet::disabled())));
    setNeutralGainStage (plugin);
    plugin.set ("amount", "6");
    plugin.set ("stmode", "Mid"); // plain mono processing on one channel

    const auto in = testsignal::sine (1, 24000, 0.5f, 200.0);
    const auto out = plugin.process (in);
    EXPECT_LT (testsignal::rmsDb (out, 12000) - testsignal::rmsDb (in, 12000), -15.0f);
}

namespace
{
// Processes one block starting at `start` of `in` and returns it.
juce::AudioBuffer<float> processBlockAt (const HostedPlugin& plugin, const juce::AudioBuffer<float>& in, int start,
                                         bool hostBypass = false)
{
    juce::AudioBuffer<float> block (in.getNumChannels(), HostedPlugin::blockSize);
    for (int ch = 0; ch < in.getNumChannels(); ++ch)
        block.copyFrom (ch, 0, in, ch, start, HostedPlugin::blockSize);
    juce::MidiBuffer midi;
    if (hostBypass)
        plugin->processBlockBypassed (block, midi);
    else
        plugin->processBlock (block, midi);
    return block;
}

struct BypassRun
{
    float largestSteadyStep = 0.0f;  // between consecutive samples, wet or dry, away from the switch
    float largestSwitchStep = 0.0f;  // the same during the 20 ms after the switch
    float largestWetDryGap = 0.0f;   // what an instant switch would jump by
    int lastNotDry = -1;             // samples after the switch
};

// Runs a heavily compressed sine, switches bypass on at a block boundary (the
// Bypass parameter, or the host's bypassed processing call) and watches the
// output reach the dry input.
BypassRun runBypass (bool throughHostBypassCall)
{
    BypassRun r;
    HostedPlugin plugin;
    if (! plugin || ! plugin.prepare())
        return r;
    plugin.set ("amount", "8");
    plugin.set ("mix", "100");

    const int blocks = 40, switchBlock = 20;
    const auto in = testsignal::sine (2, blocks * HostedPlugin::blockSize, 0.5f, 100.0);
    float previous = 0.0f;
    const int switchAt = switchBlock * HostedPlugin::blockSize;

    for (int b = 0; b < blocks; ++b)
    {
        const int start = b * HostedPlugin::blockSize;
        const bool bypassed = b >= switchBlock;
        if (b == switchBlock && ! throughHostBypassCall)
            plugin.set ("bypass", "On");

        const auto out = processBlockAt (plugin, in, start, bypassed && throughHostBypassCall);
        for (int i = 0; i < HostedPlugin::blockSize; ++i)
        {
            const int n = start + i, sinceSwitch = n - switchAt;
            const float y = out.getSample (0, i), dry = in.getSample (0, n);
            const float step = std::abs (y - previous);
            previous = y;

            if (sinceSwitch > 0 && sinceSwitch <= 960)
                r.largestSwitchStep = juce::jmax (r.largestSwitchStep, step);
            else if (n > 4 * HostedPlugin::blockSize)
                r.largestSteadyStep = juce::jmax (r.largestSteadyStep, step);

            if (! bypassed && b >= switchBlock - 4)
                r.largestWetDryGap = juce::jmax (r.largestWetDryGap, std::abs (y - dry));
            if (bypassed && (y != dry || out.getSample (1, i) != in.getSample (1, n)))
                r.lastNotDry = sinceSwitch;
        }
    }
    return r;
}
} // namespace

TEST (Vst3Bypass, CrossfadesToTheExactDryInputWithin20ms)
{
    for (bool hostCall : { false, true })
    {
        SCOPED_TRACE (hostCall ? "host's bypassed processing call" : "Bypass parameter");
        const auto r = runBypass (hostCall);

        // The processed signal differs clearly from the dry one, so an instant
        // switch would jump by that much; the crossfade adds at most 1/960 of
        // the gap per sample to the signals' own slopes.
        EXPECT_GT (r.largestWetDryGap, 0.1f);
        EXPECT_LE (r.largestSwitchStep, r.largestSteadyStep + r.largestWetDryGap / 960.0f + 1.0e-4f);

        // From 20 ms on, the output is exactly the dry input.
        const int twentyMs = (int) (HostedPlugin::sampleRate * 0.02);
        EXPECT_LT (r.lastNotDry, twentyMs);
        EXPECT_GE (r.lastNotDry, twentyMs - 2) << "a jump, not a 20 ms fade";
    }
}

TEST (Vst3State, SaveAndRestoreThroughTheHost)
{
    struct Setting
    {
        const char* id;
        const char* text;
    };
    const Setting settings[] = {
        { "mode", "EXPAND" }, { "amount", "7.3" }, { "release", "1.2" }, { "mix", "80" }, { "output", "2.5" },
        { "attack", "SLOW" }, { "hfdet", "On" }, { "autogain", "Off" }, { "schpf", "200 Hz" }, { "link", "25 %" },
        { "stmode", "Side" }, { "range", "20 dB" }, { "smart", "Off" }, { "colour", "Off" },
    };

    juce::MemoryBlock state;
    juce::AudioBuffer<float> originalOutput;
    juce::StringArray originalTexts;
    const auto in = testsignal::sine (2, 24000, 0.05f, 300.0);
    {
        HostedPlugin original;
        ASSERT_TRUE (original);
        ASSERT_TRUE (original.prepare());
        for (const auto& s : settings)
            original.set (s.id, s.text);
        original.set ("bypass", "On");
        original.process (in); // delivers the changes to the plug-in
        original.set ("bypass", "Off");
        originalOutput = original.process (in);
        for (const auto& s : settings)
            originalTexts.add (original.param (s.id).getCurrentValueAsText());
        original->getStateInformation (state);
    }
    ASSERT_GT (state.getSize(), 0u);

    // The host keeps the module's own bytes (base64 in its wrapper): binary
    // XML, "VC2!" and a little-endian length, with the tree's root "VAMOR".
    {
        const auto hostXml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        ASSERT_NE (hostXml, nullptr);
        auto* component = hostXml->getChildByName ("IComponent");
        ASSERT_NE (component, nullptr);
        juce::MemoryBlock own;
        ASSERT_TRUE (own.fromBase64Encoding (component->getAllSubText()));
        ASSERT_GT (own.getSize(), 9u);
        EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (own.getData()), 4), "VC2!");
        const auto length = juce::ByteOrder::littleEndianInt (static_cast<const char*> (own.getData()) + 4);
        ASSERT_LT ((size_t) length + 8, own.getSize());
        EXPECT_EQ (static_cast<const char*> (own.getData())[8 + length], 0);
        const auto text = juce::String::fromUTF8 (static_cast<const char*> (own.getData()) + 8, (int) length);
        EXPECT_FALSE (text.containsChar ('\n'));
        const auto xml = juce::parseXML (text);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "VAMOR");
    }

    HostedPlugin restored;
    ASSERT_TRUE (restored);
    ASSERT_TRUE (restored.prepare());
    restored->setStateInformation (state.getData(), (int) state.getSize());

    for (int i = 0; i < (int) std::size (settings); ++i)
        EXPECT_EQ (restored.param (settings[i].id).getCurrentValueAsText(), originalTexts[i]) << settings[i].id;
    EXPECT_EQ (restored.param ("bypass").getCurrentValueAsText(), "Off");

    // The restored instance sounds like the original once both have settled.
    const auto restoredOutput = restored.process (in);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 12000; i < in.getNumSamples(); ++i)
            ASSERT_NEAR (restoredOutput.getSample (ch, i), originalOutput.getSample (ch, i), 1.0e-4f)
                << "channel " << ch << " sample " << i;
}

// A host's automation arrives with the process call on its audio thread (not
// through the edit controller on the message thread) and takes effect there.
TEST (Vst3Automation, ChangesFromTheAudioThreadTakeEffectInTheirBlock)
{
    HostedPlugin plugin;
    ASSERT_TRUE (plugin);
    ASSERT_TRUE (plugin.prepare());
    setNeutralGainStage (plugin);
    plugin.set ("amount", "0"); // SLAM threshold at 0 dBFS: a -6 dBFS sine passes

    const auto in = testsignal::sine (2, 40 * HostedPlugin::blockSize, 0.5f, 200.0);
    float passedDb = 0.0f, compressedDb = 0.0f;
    auto& amount = plugin.param ("amount");
    const float loud = amount.getValueForText ("8"); // texts go through the message thread
    std::thread audioThread ([&]
    {
        juce::AudioBuffer<float> out (in);
        juce::MidiBuffer midi;
        for (int b = 0; b < 40; ++b)
        {
            if (b == 20)
                amount.setValueNotifyingHost (loud);
            juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), 2, b * HostedPlugin::blockSize, HostedPlugin::blockSize);
            plugin->processBlock (block, midi);
        }
        passedDb = testsignal::rmsDb (out, 10 * HostedPlugin::blockSize, 10 * HostedPlugin::blockSize)
                 - testsignal::rmsDb (in, 10 * HostedPlugin::blockSize, 10 * HostedPlugin::blockSize);
        compressedDb = testsignal::rmsDb (out, 30 * HostedPlugin::blockSize, 10 * HostedPlugin::blockSize)
                     - testsignal::rmsDb (in, 30 * HostedPlugin::blockSize, 10 * HostedPlugin::blockSize);
    });
    audioThread.join();

    EXPECT_GT (passedDb, -1.0f);
    EXPECT_LT (compressedDb, -20.0f);
}
