/*
 * Tests the processor as a host sees it: the bus layouts it accepts and its bus names, the meters
 * it publishes, and how an external sidechain reaches the detector. It also covers the host bypass
 * crossfade, the two exclusive listen modes with their gestures and undo steps, and how
 * readSettings maps raw parameter values into EngineSettings. A fixture builds one processor per
 * test. Its helpers set parameters in plain units, make per-channel sine buffers and set a main
 * layout plus a sidechain. Most audio tests prepare at 48 kHz and feed 512-sample blocks.
 */
#include "core/ParameterIds.h"
#include "core/VamorProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Set = juce::AudioChannelSet;

class Processor : public ::testing::Test
{
protected:
    // Declared before the processor so JUCE is initialised before the processor is constructed.
    juce::ScopedJuceInitialiser_GUI juce;
    VamorProcessor processor;
    juce::MidiBuffer midi;

    // Sets a parameter from its plain value through the host path. An unknown ID fails the test.
    void set (const char* id, float plain)
    {
        auto* p = processor.parameters.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    // A toggle reads as on from a normalised value of 0.5 upward.
    bool isOn (const char* id) { return processor.parameters.getParameter (id)->getValue() >= 0.5f; }

    // A signal per channel: channel c is a sine of the given amplitude.
    static juce::AudioBuffer<float> sines (int channels, int samples, std::initializer_list<float> amplitudes)
    {
        juce::AudioBuffer<float> b (channels, samples);
        int c = 0;
        for (float a : amplitudes)
        {
            for (int i = 0; i < samples; ++i)
                b.setSample (c, i, a * std::sin (0.13f * (float) i + (float) c));
            ++c;
        }
        // Channels past the listed amplitudes are cleared, so a sidechain can be left silent.
        for (; c < channels; ++c)
            b.clear (c, 0, samples);
        return b;
    }

    // Uses the same set for main input and output, plus a sidechain input. The test fails if the
    // processor rejects the layout.
    void useLayout (const Set& main, const Set& sidechain)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (main);
        layout.inputBuses.add (sidechain);
        layout.outputBuses.add (main);
        ASSERT_TRUE (processor.setBusesLayout (layout));
    }
};

struct LayoutCase
{
    const char* name;
    Set in, out, sidechain;
    // When withSidechainBus is false, the layout has only the main input.
    bool withSidechainBus, supported;
};

void PrintTo (const LayoutCase& c, std::ostream* os) { *os << c.name; }

class BusLayouts : public Processor, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P (BusLayouts, SupportedOnlyForMatchingMonoOrStereoAndAnUpToStereoSidechain)
{
    const auto& c = GetParam();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (c.in);
    if (c.withSidechainBus)
        layout.inputBuses.add (c.sidechain);
    layout.outputBuses.add (c.out);
    // Supported layouts have a main input equal to the output, mono or stereo, with a sidechain
    // that is absent, disabled, mono or stereo. Mismatched main buses, surround, a disabled main
    // bus and a quad sidechain are refused.
    EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.supported);
}

INSTANTIATE_TEST_SUITE_P (
    Table, BusLayouts,
    ::testing::Values (LayoutCase { "StereoNoSidechain", Set::stereo(), Set::stereo(), Set::disabled(), true, true },
                       LayoutCase { "MonoNoSidechain", Set::mono(), Set::mono(), Set::disabled(), true, true },
                       LayoutCase { "StereoMonoSidechain", Set::stereo(), Set::stereo(), Set::mono(), true, true },
                       LayoutCase { "StereoStereoSidechain", Set::stereo(), Set::stereo(), Set::stereo(), true, true },
                       LayoutCase { "MonoStereoSidechain", Set::mono(), Set::mono(), Set::stereo(), true, true },
                       LayoutCase { "NoSidechainBus", Set::stereo(), Set::stereo(), Set::disabled(), false, true },
                       LayoutCase { "StereoInMonoOut", Set::stereo(), Set::mono(), Set::disabled(), true, false },
                       LayoutCase { "MonoInStereoOut", Set::mono(), Set::stereo(), Set::disabled(), true, false },
                       LayoutCase { "Surround", Set::create5point1(), Set::create5point1(), Set::disabled(), true, false },
                       LayoutCase { "DisabledMain", Set::disabled(), Set::disabled(), Set::disabled(), true, false },
                       LayoutCase { "QuadSidechain", Set::stereo(), Set::stereo(), Set::quadraphonic(), true, false }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST_F (Processor, BusesAreNamedAndTheSidechainStartsDisabled)
{
    ASSERT_EQ (processor.getBusCount (true), 2);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 1)->getName(), "Sidechain");
    // The sidechain bus exists but stays off until the host enables it, although its default
    // layout is stereo. So the main input alone gives two channels.
    EXPECT_FALSE (processor.getBus (true, 1)->isEnabled());
    EXPECT_EQ (processor.getBus (true, 1)->getDefaultLayout(), Set::stereo());
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    // The host's bypass parameter is the tree's bypass parameter, so a bypass from the host and
    // one from the tree are the same switch.
    EXPECT_EQ (processor.getBypassParameter(), processor.parameters.getParameter ("bypass"));
}

// ---------------------------------------------------------------------------
// Meters

TEST_F (Processor, MetersAfterPrepareAreZeroReductionAndFloorPeaks)
{
    // amount 9 on a 0.9 sine gives well over 1 dB of reduction, so the reset made by preparing
    // again is visible.
    processor.prepareToPlay (48000.0, 512);
    set ("amount", 9.0f);
    auto b = sines (2, 512, { 0.9f, 0.9f });
    processor.processBlock (b, midi);
    ASSERT_GT (processor.meters.gainReductionDb.load(), 1.0f);
    ASSERT_GT (processor.meters.channelPeakDb[0].load(), -100.0f);

    // Preparing again, even at a new rate and size, returns gain reduction to 0 and the peaks to
    // the -100 dB floor.
    processor.prepareToPlay (44100.0, 256);
    EXPECT_EQ (processor.meters.gainReductionDb.load(), 0.0f);
    EXPECT_EQ (processor.meters.channelPeakDb[0].load(), -100.0f);
    EXPECT_EQ (processor.meters.channelPeakDb[1].load(), -100.0f);
}

TEST_F (Processor, PeakMetersShowEachOutputChannel)
{
    processor.prepareToPlay (48000.0, 512);
    set ("bypass", 1.0f); // prepared while off: the fade runs, then the output is the input
    for (int k = 0; k < 4; ++k)
    {
        auto b = sines (2, 512, { 0.5f, 0.25f });
        processor.processBlock (b, midi);
        // Each meter equals the processed block's own peak in decibels, within 1e-4 dB.
        EXPECT_NEAR (processor.meters.channelPeakDb[0].load(), juce::Decibels::gainToDecibels (b.getMagnitude (0, 0, 512)), 1e-4f);
        EXPECT_NEAR (processor.meters.channelPeakDb[1].load(), juce::Decibels::gainToDecibels (b.getMagnitude (1, 0, 512)), 1e-4f);
    }
    // 20·log10(0.5) is about -6.02 and 20·log10(0.25) about -12.04, so dry output of these sines
    // lands there.
    EXPECT_NEAR (processor.meters.channelPeakDb[0].load(), -6.02f, 0.05f);
    EXPECT_NEAR (processor.meters.channelPeakDb[1].load(), -12.04f, 0.05f);
}

TEST_F (Processor, MonoTrackFillsBothPeakMetersFromChannelZero)
{
    // A mono main bus with the sidechain disabled gives a single input channel.
    useLayout (Set::mono(), Set::disabled());
    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (processor.getTotalNumInputChannels(), 1);

    auto b = sines (1, 512, { 0.5f });
    processor.processBlock (b, midi);
    // Taken from the processed block, with the same -100 dB floor. The block must stay above -20
    // dB so that a silent result cannot pass, and both meters must read channel 0.
    const float expected = juce::Decibels::gainToDecibels (b.getMagnitude (0, 0, 512), -100.0f);
    EXPECT_GT (expected, -20.0f);
    EXPECT_FLOAT_EQ (processor.meters.channelPeakDb[0].load(), expected);
    EXPECT_FLOAT_EQ (processor.meters.channelPeakDb[1].load(), expected);
}

TEST_F (Processor, EmptyBlockLeavesMetersUnchanged)
{
    processor.prepareToPlay (48000.0, 512);
    auto b = sines (2, 512, { 0.5f, 0.5f });
    processor.processBlock (b, midi);
    const float peak = processor.meters.channelPeakDb[0].load();
    // A block of zero samples must leave the meters as they were.
    juce::AudioBuffer<float> empty (2, 0);
    processor.processBlock (empty, midi);
    EXPECT_EQ (processor.meters.channelPeakDb[0].load(), peak);
}

TEST_F (Processor, GainReductionMeterReadsZeroWhileBypassed)
{
    processor.prepareToPlay (48000.0, 512);
    set ("amount", 8.0f);
    auto b = sines (2, 512, { 0.9f, 0.9f });
    processor.processBlock (b, midi);
    // amount 8 on a 0.9 sine gives over 10 dB of reduction.
    EXPECT_GT (processor.meters.gainReductionDb.load(), 10.0f);

    set ("bypass", 1.0f);
    for (int k = 0; k < 3; ++k)
    {
        auto c = sines (2, 512, { 0.9f, 0.9f });
        processor.processBlock (c, midi);
        // While bypass is on, the reduction meter reads 0 on every block, not the last value from
        // before bypass.
        EXPECT_EQ (processor.meters.gainReductionDb.load(), 0.0f);
    }

    set ("bypass", 0.0f);
    auto d = sines (2, 512, { 0.9f, 0.9f });
    juce::AudioBuffer<float> copy (d);
    // The host's bypassed path also zeroes the meter even with the bypass parameter off, and the
    // next normal block shows reduction again.
    processor.processBlockBypassed (copy, midi);
    EXPECT_EQ (processor.meters.gainReductionDb.load(), 0.0f);
    processor.processBlock (d, midi);
    EXPECT_GT (processor.meters.gainReductionDb.load(), 10.0f);
}

TEST_F (Processor, ClipLightsTheLampForOneSecondAfterTheBlock)
{
    processor.prepareToPlay (48000.0, 512);
    // 0 means the clip lamp is off.
    EXPECT_EQ (processor.meters.clipUntilMs.load(), 0.0);

    auto quiet = sines (2, 512, { 0.1f, 0.1f });
    processor.processBlock (quiet, midi);
    EXPECT_EQ (processor.meters.clipUntilMs.load(), 0.0);

    set ("mix", 0.0f); // dry through the output gain
    set ("output", 15.0f);
    auto loud = sines (2, 512, { 0.9f, 0.9f });
    const double before = juce::Time::getMillisecondCounterHiRes();
    processor.processBlock (loud, midi);
    const double after = juce::Time::getMillisecondCounterHiRes();
    // The lamp time is the hi-res millisecond counter at the clipping block plus 1000, so it falls
    // one second past the window around the call.
    EXPECT_GE (processor.meters.clipUntilMs.load(), before + 1000.0);
    EXPECT_LE (processor.meters.clipUntilMs.load(), after + 1000.0);
    // A 0.9 sine at +15 dB would peak near 5.06, so the block clips, yet the samples written out
    // stay within ±1.
    EXPECT_LE (loud.getMagnitude (0, 512), 1.0f);
}

// ---------------------------------------------------------------------------
// Sidechain

struct SidechainCase
{
    const char* name;
    bool busEnabled, extsc, expectReduction;
};

void PrintTo (const SidechainCase& c, std::ostream* os) { *os << c.name; }

class SidechainRouting : public Processor, public ::testing::WithParamInterface<SidechainCase>
{
};

TEST_P (SidechainRouting, DetectorUsesTheSidechainOnlyWhenEnabledAndSwitchedOn)
{
    const auto& c = GetParam();
    useLayout (Set::stereo(), c.busEnabled ? Set::stereo() : Set::disabled());
    processor.prepareToPlay (48000.0, 512);
    set ("amount", 5.0f); // threshold -30 dBFS
    set ("extsc", c.extsc ? 1.0f : 0.0f);

    const int channels = processor.getTotalNumInputChannels();
    // An enabled stereo sidechain adds two input channels after the main pair.
    ASSERT_EQ (channels, c.busEnabled ? 4 : 2);
    for (int k = 0; k < 8; ++k)
    {
        // Quiet main signal, loud sidechain.
        auto b = c.busEnabled ? sines (4, 512, { 0.003f, 0.003f, 0.9f, 0.9f }) : sines (2, 512, { 0.003f, 0.003f });
        processor.processBlock (b, midi);
        if (c.busEnabled)
        {
            EXPECT_NEAR (b.getMagnitude (2, 0, 512), 0.9f, 1e-3f); // the sidechain channels are not processed
        }
    }
    const float gr = processor.meters.gainReductionDb.load();
    // With extsc on and the sidechain bus enabled, the loud sidechain gives over 20 dB of
    // reduction. Otherwise the detector sees only the main signal at about -50 dBFS, below the -30
    // dBFS threshold, and the meter stays under 0.01 dB.
    EXPECT_EQ (gr > 20.0f, c.expectReduction) << gr;
    EXPECT_EQ (gr < 0.01f, ! c.expectReduction) << gr;
}

// Only an enabled bus together with extsc on routes the sidechain to the detector.
INSTANTIATE_TEST_SUITE_P (Table, SidechainRouting,
                          ::testing::Values (SidechainCase { "BusOnExtscOn", true, true, true },
                                             SidechainCase { "BusOnExtscOff", true, false, false },
                                             SidechainCase { "BusOffExtscOn", false, true, false },
                                             SidechainCase { "BusOffExtscOff", false, false, false }),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST_F (Processor, MonoSidechainDrivesBothChannels)
{
    useLayout (Set::stereo(), Set::mono());
    processor.prepareToPlay (48000.0, 512);
    set ("amount", 5.0f);
    set ("extsc", 1.0f);
    set ("link", 4.0f); // unlinked: each channel needs its own detector input
    // Three channels: the quiet stereo main pair, then a single loud sidechain channel.
    auto b = sines (3, 512, { 0.003f, 0.003f, 0.9f });
    processor.processBlock (b, midi);
    EXPECT_GT (processor.meters.gainReductionDb.load(), 20.0f);
}

// ---------------------------------------------------------------------------
// Host bypass path

TEST_F (Processor, ProcessBlockBypassedCrossfadesToTheExactDryInput)
{
    processor.prepareToPlay (48000.0, 480);
    set ("amount", 8.0f);
    auto first = sines (2, 480, { 0.7f, 0.7f });
    const juce::AudioBuffer<float> firstDry (first);
    processor.processBlock (first, midi);
    // The compressor must audibly change the first block, or a dry result later would prove
    // nothing.
    ASSERT_GT (std::abs (first.getSample (0, 400) - firstDry.getSample (0, 400)), 0.01f);

    // 20 ms = 960 samples = two blocks of 480; from then on bit-exact dry.
    for (int k = 0; k < 4; ++k)
    {
        auto b = sines (2, 480, { 0.7f, 0.7f });
        const juce::AudioBuffer<float> dry (b);
        processor.processBlockBypassed (b, midi);
        if (k == 0)
        {
            EXPECT_NE (b.getSample (0, 100), dry.getSample (0, 100)); // a fade, not a jump
        }
        // Blocks 2 and 3 come after the fade and must equal the input exactly.
        for (int c = 0; k >= 2 && c < 2; ++c)
            for (int i = 0; i < 480; ++i)
                ASSERT_EQ (b.getSample (c, i), dry.getSample (c, i)) << "block " << k << " sample " << i;
    }
}

TEST_F (Processor, PreparedWhileBypassedStartsDry)
{
    set ("bypass", 1.0f);
    set ("amount", 8.0f);
    // Preparing after bypass is set starts with the fade already finished, so the first block is
    // dry despite amount 8.
    processor.prepareToPlay (48000.0, 512);
    auto b = sines (2, 512, { 0.7f, 0.7f });
    const juce::AudioBuffer<float> dry (b);
    processor.processBlock (b, midi);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (b.getSample (0, i), dry.getSample (0, i));
}

// ---------------------------------------------------------------------------
// Listen modes

class GestureCounter : public juce::AudioProcessorListener
{
public:
    // Counts the gesture begins and ends sent to processor listeners. The other callbacks do
    // nothing.
    int begins = 0, ends = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }
};

// One row of the listen-mode table: delta and sclisten before the call, the ID and state passed to
// setListenMode, the expected states after, and the expected gesture count.
struct ListenCase
{
    const char* name;
    bool deltaBefore, listenBefore;
    const char* id;
    bool on;
    bool deltaAfter, listenAfter;
    int gestures;
};

void PrintTo (const ListenCase& c, std::ostream* os) { *os << c.name; }

class ListenModes : public Processor, public ::testing::WithParamInterface<ListenCase>
{
};

TEST_P (ListenModes, SetListenModeSwitchesTheOtherOffFirstInsideGestures)
{
    const auto& c = GetParam();
    set ("delta", c.deltaBefore ? 1.0f : 0.0f);
    set ("sclisten", c.listenBefore ? 1.0f : 0.0f);

    GestureCounter counter;
    processor.addListener (&counter);
    // The listener is attached only around this call, so the set() calls above are not counted.
    processor.setListenMode (c.id, c.on);
    // Removed before the counter goes out of scope at the end of the test.
    processor.removeListener (&counter);

    EXPECT_EQ (isOn ("delta"), c.deltaAfter);
    EXPECT_EQ (isOn ("sclisten"), c.listenAfter);
    EXPECT_EQ (counter.begins, c.gestures);
    EXPECT_EQ (counter.ends, c.gestures);
}

// Switching one mode on first switches the other off, each change in a gesture of its own, which
// makes two. A state already as asked, or an unknown ID, sends no gesture.
INSTANTIATE_TEST_SUITE_P (
    Table, ListenModes,
    ::testing::Values (ListenCase { "DeltaOnTurnsListenOff", false, true, "delta", true, true, false, 2 },
                       ListenCase { "ListenOnTurnsDeltaOff", true, false, "sclisten", true, false, true, 2 },
                       ListenCase { "DeltaOnFromNothing", false, false, "delta", true, true, false, 1 },
                       ListenCase { "DeltaAlreadyOn", true, false, "delta", true, true, false, 0 },
                       ListenCase { "DeltaOffLeavesListen", true, true, "delta", false, false, true, 1 },
                       ListenCase { "ListenOffAlreadyOff", true, false, "sclisten", false, true, false, 0 },
                       ListenCase { "UnknownIdChangesNothing", true, true, "nonsense", true, true, true, 0 }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST_F (Processor, SetListenModeOnAnotherToggleSwitchesDeltaOff)
{
    set ("delta", 1.0f);
    // Switching on another toggle, here hfdet, also turns delta off.
    processor.setListenMode ("hfdet", true);
    EXPECT_FALSE (isOn ("delta"));
    EXPECT_TRUE (isOn ("hfdet"));
}

// The menus switch through setToggle, like a control's gesture: one undo step each.
TEST_F (Processor, EachToggleIsAnUndoStepOfItsOwn)
{
    processor.setToggle ("delta", true);
    processor.setToggle ("hfdet", true);

    // Undo goes through the platform, and each setToggle call is one step.
    processor.platform->undo();
    EXPECT_FALSE (isOn ("hfdet"));
    EXPECT_TRUE (isOn ("delta")) << "only the last switch is undone";
    processor.platform->undo();
    EXPECT_FALSE (isOn ("delta"));
}

TEST_F (Processor, ClearListenModesSwitchesBothOff)
{
    // Each triple holds delta, sclisten and the expected gesture count: one gesture for each mode
    // that was on.
    for (const auto& [delta, listen, gestures] : { std::tuple { true, true, 2 }, std::tuple { false, true, 1 },
                                                   std::tuple { false, false, 0 } })
    {
        set ("delta", delta ? 1.0f : 0.0f);
        set ("sclisten", listen ? 1.0f : 0.0f);
        GestureCounter counter;
        processor.addListener (&counter);
        processor.clearListenModes();
        processor.removeListener (&counter);
        EXPECT_FALSE (isOn ("delta"));
        EXPECT_FALSE (isOn ("sclisten"));
        EXPECT_EQ (counter.begins, gestures);
    }
}

// ---------------------------------------------------------------------------
// Settings mapping

TEST_F (Processor, ReadSettingsDefaults)
{
    // Defaults in EngineSettings units: mix 50 % becomes 0.5, schpf choice 0 is 0 Hz, link choice
    // 0 is 1, and range choice 3 is 60 dB.
    const auto s = processor.readSettings();
    EXPECT_EQ (s.mode, 0);
    EXPECT_FLOAT_EQ (s.amount, 1.5f);
    EXPECT_FLOAT_EQ (s.release, 0.3f);
    EXPECT_FLOAT_EQ (s.mix, 0.5f);
    EXPECT_FLOAT_EQ (s.outputDb, -4.0f);
    EXPECT_FALSE (s.slowDetector);
    EXPECT_FALSE (s.hfDetect);
    EXPECT_TRUE (s.autoGain);
    EXPECT_FALSE (s.externalSidechain);
    EXPECT_EQ (s.sidechainHpfHz, 0.0f);
    EXPECT_EQ (s.link, 1.0f);
    EXPECT_EQ (s.stereoMode, 0);
    EXPECT_EQ (s.rangeDb, 60.0f);
    EXPECT_TRUE (s.smartRelease);
    EXPECT_TRUE (s.colour);
    EXPECT_FALSE (s.bypass);
    EXPECT_FALSE (s.delta);
    EXPECT_FALSE (s.sidechainListen);
}

struct ChoiceCase
{
    const char* id;
    float raw;
    float expected;
};

TEST_F (Processor, ReadSettingsRoundsChoicesHalvesToEvenAndMapsTables)
{
    // Raw values written straight into the tree's atomics, as a host's odd value might land.
    const ChoiceCase cases[] = {
        { "mode", 0.5f, 0 },       { "mode", 1.5f, 2 },       { "mode", 2.5f, 2 },    { "mode", -1.0f, 0 },
        { "mode", 7.0f, 2 },       { "mode", 1.4f, 1 },       { "stmode", 1.5f, 2 },  { "stmode", 0.6f, 1 },
        { "attack", 0.5f, 0 },     { "attack", 1.5f, 1 },     { "attack", 0.51f, 1 },
        { "schpf", 0, 0 },         { "schpf", 1, 30 },        { "schpf", 2, 60 },     { "schpf", 3, 120 },
        { "schpf", 4, 200 },       { "schpf", 5, 250 },       { "schpf", 2.5f, 60 },  { "schpf", 9, 250 },
        { "link", 0, 1 },          { "link", 1, 0.75f },      { "link", 2, 0.5f },    { "link", 3, 0.25f },
        { "link", 4, 0 },          { "link", 0.5f, 1 },       { "link", 1.5f, 0.5f }, { "link", 3.5f, 0 },
        { "range", 0, 10 },        { "range", 1, 20 },        { "range", 2, 40 },     { "range", 3, 60 },
        { "range", 2.5f, 40 },     { "range", -2, 10 },
    };

    // Picks the EngineSettings field for each ID, with range as the fallback.
    auto field = [] (const EngineSettings& s, const juce::String& id) -> float
    {
        if (id == "mode") return (float) s.mode;
        if (id == "stmode") return (float) s.stereoMode;
        if (id == "attack") return s.slowDetector ? 1.0f : 0.0f;
        if (id == "schpf") return s.sidechainHpfHz;
        if (id == "link") return s.link;
        return s.rangeDb;
    };

    // Choices round halves to even, so mode 0.5 gives 0 and 1.5 and 2.5 both give 2. Values out of
    // range clamp, for example mode 7 gives 2 and range -2 gives 10 dB. Indices then map through
    // tables: schpf 0 to 5 give 0, 30, 60, 120, 200 and 250 Hz, and link 0 to 4 fall from 1 to 0
    // in steps of 0.25.
    for (const auto& c : cases)
    {
        auto* raw = processor.parameters.getRawParameterValue (c.id);
        ASSERT_NE (raw, nullptr);
        // The raw value is restored after each case, so the next case starts from the default
        // state.
        const float saved = raw->load();
        raw->store (c.raw);
        // Reads the full settings and checks only the field under test.
        EXPECT_EQ (field (processor.readSettings(), c.id), c.expected) << c.id << " raw " << c.raw;
        raw->store (saved);
    }
}

TEST_F (Processor, ReadSettingsPlainValuesAndFlags)
{
    set ("amount", 7.5f);
    set ("release", 1.2f);
    set ("mix", 70.0f);
    set ("output", 3.0f);
    const auto s = processor.readSettings();
    EXPECT_FLOAT_EQ (s.amount, 7.5f);
    EXPECT_NEAR (s.release, 1.2f, 1e-5f);
    // mix is read as a fraction, so 70 % gives 0.7.
    EXPECT_NEAR (s.mix, 0.7f, 1e-6f);
    EXPECT_FLOAT_EQ (s.outputDb, 3.0f);

    struct FlagCase
    {
        const char* id;
        // A pointer to member lets one loop check every flag field.
        bool EngineSettings::*field;
    };
    const FlagCase flags[] = { { "hfdet", &EngineSettings::hfDetect },   { "autogain", &EngineSettings::autoGain },
                               { "extsc", &EngineSettings::externalSidechain },
                               { "smart", &EngineSettings::smartRelease }, { "colour", &EngineSettings::colour },
                               { "delta", &EngineSettings::delta } };
    for (const auto& f : flags)
    {
        auto* raw = processor.parameters.getRawParameterValue (f.id);
        const float saved = raw->load();
        // Flags switch on at a raw value of 0.5 and above, so 0.49 reads as off.
        for (const auto& [value, expected] : { std::pair { 0.0f, false }, std::pair { 0.49f, false },
                                               std::pair { 0.5f, true }, std::pair { 1.0f, true } })
        {
            raw->store (value);
            EXPECT_EQ (processor.readSettings().*f.field, expected) << f.id << " raw " << value;
        }
        raw->store (saved);
    }

    set ("bypass", 1.0f);
    EXPECT_TRUE (processor.readSettings().bypass);
}

TEST_F (Processor, SidechainListenOnlyWithoutDelta)
{
    // sclisten reaches the engine only while delta is off. delta itself passes through unchanged.
    for (const auto& [delta, listen, expected] : { std::tuple { false, true, true }, std::tuple { true, true, false },
                                                   std::tuple { false, false, false } })
    {
        set ("delta", delta ? 1.0f : 0.0f);
        set ("sclisten", listen ? 1.0f : 0.0f);
        const auto s = processor.readSettings();
        EXPECT_EQ (s.sidechainListen, expected);
        EXPECT_EQ (s.delta, delta);
    }
}
} // namespace
