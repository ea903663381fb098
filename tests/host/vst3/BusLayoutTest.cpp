/*
 * Checks the bus layouts the built VST3 module offers and how its sidechain input affects
 * processing, all through HostedPlugin. One test reads the default buses; a table of layouts is
 * then checked twice per case, once by query and once by setting it, and each accepted layout is
 * run with a loud sine to confirm the main channels come out reduced. SidechainRig prepares a
 * stereo layout with the sidechain bus on or off, fixes the other parameters, and measures how
 * much the quiet main signal's level changes for a given sidechain buffer, so the later tests only
 * toggle "extsc" and compare.
 */
#include "HostedPlugin.h"

#include <gtest/gtest.h>

using juce::AudioChannelSet;

TEST (Vst3Buses, DefaultLayout)
{
    HostedPlugin plugin;
    ASSERT_TRUE (plugin);

    // Two input buses: main at index 0, sidechain at index 1, as makeLayout also orders them.
    ASSERT_EQ (plugin->getBusCount (true), 2);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getBus (true, 0)->getCurrentLayout(), AudioChannelSet::stereo());
    EXPECT_EQ (plugin->getBus (false, 0)->getCurrentLayout(), AudioChannelSet::stereo());

    auto* sidechain = plugin->getBus (true, 1);
    EXPECT_EQ (sidechain->getName(), "Sidechain");
    EXPECT_FALSE (sidechain->isEnabled());
    // The disabled sidechain adds no channels, so only the stereo main counts.
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 2);
}

TEST (Vst3Buses, LayoutsTheHostMayChoose)
{
    const auto mono = AudioChannelSet::mono(), stereo = AudioChannelSet::stereo(), off = AudioChannelSet::disabled();
    struct Case
    {
        const char* name;
        AudioChannelSet in, out, sidechain;
        bool accepted;
    };
    // Each case must get the same answer from checkBusesLayoutSupported and from setBusesLayout.
    const Case cases[] = {
        { "stereo", stereo, stereo, off, true },
        { "mono", mono, mono, off, true },
        { "stereo with stereo sidechain", stereo, stereo, stereo, true },
        { "stereo with mono sidechain", stereo, stereo, mono, true },
        { "mono with stereo sidechain", mono, mono, stereo, true },
        { "stereo in, mono out", stereo, mono, off, false },
        { "mono in, stereo out", mono, stereo, off, false },
        { "5.1", AudioChannelSet::create5point1(), AudioChannelSet::create5point1(), off, false },
        { "stereo with 5.1 sidechain", stereo, stereo, AudioChannelSet::create5point1(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh instance per case, so a layout set by an earlier case cannot leak into the next.
        HostedPlugin plugin;
        ASSERT_TRUE (plugin);
        const auto before = plugin->getBusesLayout();
        const auto layout = makeLayout (c.in, c.out, c.sidechain);

        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.accepted);
        EXPECT_EQ (plugin->setBusesLayout (layout), c.accepted);
        // A rejected set must leave the layout exactly as it was before the attempt.
        EXPECT_TRUE (plugin->getBusesLayout() == (c.accepted ? layout : before));
        if (! c.accepted)
            continue;

        // An accepted layout processes: a loud signal is compressed in SLAM on
        // every main channel, whatever the sidechain bus does.
        plugin.prepare();
        plugin.set ("amount", "6");
        plugin.set ("autogain", "Off");
        plugin.set ("mix", "100");
        plugin.set ("output", "0");
        // The buffer spans main and sidechain channels together, e.g. mono with stereo sidechain
        // gives 1 + 2 = 3 channels; 9600 samples is 0.2 s at 48 kHz.
        const auto in = testsignal::sine (c.in.size() + c.sidechain.size(), 9600, 0.5f, 440.0);
        const auto out = plugin.process (in);
        // Only samples 4800 to 9599, the second 0.1 s, are checked, and each must stay under 0.15,
        // which is 30% of the 0.5 input amplitude.
        for (int ch = 0; ch < c.out.size(); ++ch)
            EXPECT_LT (out.getMagnitude (ch, 4800, 4800), 0.5f * 0.3f) << "channel " << ch;
    }
}

namespace
{
// Quiet programme on the main bus, loud material on the sidechain.
struct SidechainRig
{
    HostedPlugin plugin;
    juce::AudioBuffer<float> main = testsignal::sine (2, 24000, 0.01f, 300.0); // -40 dBFS
    juce::AudioBuffer<float> loud = testsignal::sine (2, 24000, 0.9f, 110.0);
    // AudioBuffer does not zero its samples, so the constructor clears this one.
    juce::AudioBuffer<float> silent { 2, 24000 };

    explicit SidechainRig (bool enableSidechain)
    {
        silent.clear();
        const auto stereo = AudioChannelSet::stereo();
        // The sidechain bus is stereo or disabled depending on the argument; the main buses are
        // stereo either way.
        EXPECT_TRUE (plugin.prepare (makeLayout (stereo, stereo, enableSidechain ? stereo : AudioChannelSet::disabled())));
        // SLAM at amount 5: threshold -30 dBFS, well above the main signal.
        plugin.set ("amount", "5");
        plugin.set ("autogain", "Off");
        plugin.set ("colour", "Off");
        plugin.set ("mix", "100");
        plugin.set ("output", "0");
    }

    // Level change of the main signal over the last quarter second, in dB.
    float gainDb (const juce::AudioBuffer<float>& sidechain)
    {
        // Resetting first gives every measurement the same starting state, so the outcome of an
        // earlier call cannot carry over.
        plugin->reset();
        const auto out = plugin.process (main, &sidechain);
        // Output minus input over the same span, so 0 dB means the main signal passed unchanged.
        return testsignal::rmsDb (out, 12000) - testsignal::rmsDb (main, 12000);
    }
};
} // namespace

TEST (Vst3Sidechain, CompressesTheMainSignalOnlyWithExtscOn)
{
    SidechainRig rig (true);
    ASSERT_TRUE (rig.plugin);

    rig.plugin.set ("extsc", "Off");
    // With extsc Off, even a loud sidechain leaves the quiet main within 0.1 dB.
    EXPECT_NEAR (rig.gainDb (rig.loud), 0.0f, 0.1f);
    EXPECT_NEAR (rig.gainDb (rig.silent), 0.0f, 0.1f);

    rig.plugin.set ("extsc", "On");
    // With extsc On, the loud sidechain pulls the main down by more than 20 dB.
    EXPECT_LT (rig.gainDb (rig.loud), -20.0f);
    EXPECT_NEAR (rig.gainDb (rig.silent), 0.0f, 0.1f);
}

TEST (Vst3Sidechain, WithExtscOffTheSidechainChangesNothing)
{
    SidechainRig rig (true);
    ASSERT_TRUE (rig.plugin);
    rig.plugin.set ("extsc", "Off");
    rig.plugin.set ("autogain", "On");
    rig.plugin.set ("colour", "On");

    // A main signal loud enough to be compressed by itself.
    rig.main = testsignal::sine (2, 24000, 0.5f, 300.0);
    // Both runs start from a reset, so sample-exact equality is a fair test.
    rig.plugin->reset();
    const auto withLoud = rig.plugin.process (rig.main, &rig.loud);
    rig.plugin->reset();
    const auto withSilent = rig.plugin.process (rig.main, &rig.silent);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < withLoud.getNumSamples(); ++i)
            ASSERT_EQ (withLoud.getSample (ch, i), withSilent.getSample (ch, i)) << "channel " << ch << " sample " << i;
}

TEST (Vst3Sidechain, ExtscOnWithTheBusDisabledDetectsFromTheMainSignal)
{
    SidechainRig rig (false);
    ASSERT_TRUE (rig.plugin);
    EXPECT_FALSE (rig.plugin->getBus (true, 1)->isEnabled());
    rig.plugin.set ("extsc", "On");

    rig.main = testsignal::sine (2, 24000, 0.5f, 300.0);
    // The silent buffer is still passed in, but with the bus disabled the loud main itself must
    // drive the reduction, by more than 10 dB.
    EXPECT_LT (rig.gainDb (rig.silent), -10.0f);
}
