/*
 * Drives DynamicsEngine through its public calls and checks the gain curves of modes 0 (SLAM), 1
 * (expand) and 2 (gate), gate hysteresis, steady-state reduction, make-up gain, attack and
 * release, stereo link, mid/side, delta, sidechain listen, the soft clipper, the bypass crossfade,
 * block handling and numerical health. Every engine is prepared before it processes. processBlock
 * rebuilds the parameters from the engine's current settings before each block, so a setSettings
 * call shows up on the next block. Signals, settings and level measurements come from the
 * EngineTestSignals helpers; at the shared sample rate, 960 samples make 20 ms.
 */
#include "EngineTestSignals.h"

#include <gtest/gtest.h>

#include <functional>

using namespace enginetest;

// Reads the engine's running state so the tests can see subnormals that never reach
// the output.
struct DynamicsEngineProbe
{
    // Collects nine state values per channel for both channels, plus the four smoothed VCA values
    // and the output crossfade position: 23 floats in all, all checked by the health test.
    static std::vector<float> stateWords (const DynamicsEngine& e)
    {
        std::vector<float> words;
        for (int i = 0; i < 2; ++i)
        {
            const auto& d = e.detector.state (i);
            const auto& b = e.ballistics.state (i);
            const auto& v = e.vca.state (i);
            words.insert (words.end(), { d.hp1, d.hp2, d.shelf1, d.shelf2, d.meanSquare, b.gainReduction,
                                         b.slowAverage, v.colourPrevious, v.colourDc });
        }
        const auto& smoothed = e.vca.smoothed();
        words.insert (words.end(), { smoothed.outputGain, smoothed.mix, smoothed.makeUp, smoothed.amount,
                                     e.output.getCrossfadePosition() });
        return words;
    }
};

namespace
{
// Returns the same engine so a test can prepare and use it in one expression. Samples past
// maxBlock in a single call are left unprocessed (see Blocks), so grTrace users may prepare for 1.
DynamicsEngine& prepared (DynamicsEngine& e, const EngineSettings& s, int maxBlock = 512)
{
    e.prepare (sampleRate, maxBlock, s);
    return e;
}

// Processes one block of a mono or stereo signal; returns the engine's GR meter.
float processBlock (DynamicsEngine& e, float* l, float* r, int n, const float* const* sc = nullptr, int numSc = 0)
{
    // A null right pointer makes the call mono, because the channel count handed to process is
    // derived from it.
    float* ch[2] = { l, r };
    // Each block runs with parameters built from whatever settings the engine holds at that
    // moment.
    e.setParameters (makeEngineParams (e.getSettings()));
    e.process (ch, r != nullptr ? 2 : 1, n, sc, numSc);
    return e.getGainReductionDb();
}

// Per-sample gain reduction of a whole mono signal (one-sample blocks).
std::vector<float> grTrace (DynamicsEngine& e, std::vector<float> signal)
{
    std::vector<float> gr (signal.size());
    // With one-sample blocks the meter read after each call traces the reduction sample by sample.
    // The signal is taken by value because process overwrites it in place.
    for (size_t i = 0; i < signal.size(); ++i)
        gr[i] = processBlock (e, signal.data() + i, nullptr, 1);
    return gr;
}

// ---------------------------------------------------------------------------
// Static curves

struct CurveCase
{
    // Mode 0 is SLAM, 1 expand and 2 gate, as the suite names show. Amount sets the threshold;
    // rangeDb caps the reduction only in expand and gate.
    int mode;
    float amount, rangeDb, levelDb, expectedGr;
};

class GainComputerCurve : public ::testing::TestWithParam<CurveCase>
{
};

TEST_P (GainComputerCurve, MatchesThresholdKneeAndRange)
{
    const auto c = GetParam();
    auto s = plainSettings();
    s.mode = c.mode;
    s.amount = c.amount;
    s.rangeDb = c.rangeDb;
    DynamicsEngine e;
    prepared (e, s);
    // gainComputer is called directly with a level in dB and a channel index, so no detector or
    // ballistics take part here.
    EXPECT_NEAR (e.gainComputer (c.levelDb, 0), c.expectedGr, 1e-4f);
}

// The SLAM threshold is T = -6 dB x amount. Between T-1 and T+1 there is a soft knee where the
// reduction is (level - T + 1)^2 / 4; at T = 0 and -0.5 dB that gives 0.5^2 / 4 = 0.0625. Above
// T+1 the reduction is level - T.
INSTANTIATE_TEST_SUITE_P (Slam, GainComputerCurve,
                          ::testing::Values (CurveCase { 0, 0, 60, -2.0f, 0.0f },   // below the knee
                                             CurveCase { 0, 0, 60, -1.0f, 0.0f },   // knee start
                                             CurveCase { 0, 0, 60, -0.5f, 0.0625f },
                                             CurveCase { 0, 0, 60, 0.0f, 0.25f },   // at threshold
                                             CurveCase { 0, 0, 60, 0.5f, 0.5625f },
                                             CurveCase { 0, 0, 60, 1.0f, 1.0f },    // knee end
                                             CurveCase { 0, 0, 60, 6.0f, 6.0f },    // infinite ratio
                                             CurveCase { 0, 5, 60, -31.0f, 0.0f },
                                             CurveCase { 0, 5, 60, -30.0f, 0.25f },
                                             CurveCase { 0, 5, 60, -10.0f, 20.0f },
                                             CurveCase { 0, 10, 60, -60.0f, 0.25f },
                                             CurveCase { 0, 10, 10, 0.0f, 60.0f })); // range not used

// The expand threshold is T = -60 + 6 x amount, and the reduction below it is T - level, capped by
// rangeDb. Amount 5 gives T = -30, so -40 dB gets 10 and -60 gets 30, or 10 with a 10 dB range;
// -180 dB takes the full 60 dB range.
INSTANTIATE_TEST_SUITE_P (Expand, GainComputerCurve,
                          ::testing::Values (CurveCase { 1, 5, 60, -20.0f, 0.0f },
                                             CurveCase { 1, 5, 60, -30.0f, 0.0f },
                                             CurveCase { 1, 5, 60, -40.0f, 10.0f },  // 1:2 below T
                                             CurveCase { 1, 5, 10, -60.0f, 10.0f },  // limited by range
                                             CurveCase { 1, 5, 60, -60.0f, 30.0f },
                                             CurveCase { 1, 5, 60, -180.0f, 60.0f }, // silence: full range
                                             CurveCase { 1, 0, 20, -70.0f, 10.0f },
                                             CurveCase { 1, 10, 40, -1.0f, 1.0f }));

TEST (Threshold, FollowsAmountPerMode)
{
    struct Row
    {
        int mode;
        float amount, expected;
    };
    // SLAM falls 6 dB per amount step from 0 dBFS, while expand and gate rise 6 dB per step from
    // -60. So gate amount 2.5 gives -45 and amount 10 gives 0.
    const Row rows[] = { { 0, 0, 0 }, { 0, 5, -30 }, { 0, 10, -60 }, { 1, 0, -60 },
                         { 1, 5, -30 }, { 1, 10, 0 }, { 2, 2.5f, -45 }, { 2, 10, 0 } };
    for (const auto& r : rows)
    {
        auto s = plainSettings();
        s.mode = r.mode;
        s.amount = r.amount;
        DynamicsEngine e;
        prepared (e, s);
        EXPECT_FLOAT_EQ (e.thresholdDb(), r.expected) << "mode " << r.mode << " amount " << r.amount;
    }
}

TEST (GateHysteresis, OpensAboveThresholdClosesBelowThresholdMinusFour)
{
    auto s = plainSettings();
    s.mode = 2;
    s.amount = 5.0f; // T = -30
    s.rangeDb = 40.0f;
    DynamicsEngine e;
    prepared (e, s);

    // The steps go in order to one gate on channel 0. Between T-4 and T the gate keeps the state
    // the previous step left, so each expectation depends on the row before it.
    const std::pair<float, float> steps[] = {
        { -20.0f, 0.0f },   { -33.0f, 0.0f },  { -34.0f, 0.0f },  // open, inside the hysteresis band
        { -34.01f, 40.0f },                                       // closes below T - 4
        { -32.0f, 40.0f },  { -30.0f, 40.0f },                    // stays closed up to T
        { -29.99f, 0.0f },                                        // opens above T
        { -33.9f, 0.0f },   { -50.0f, 40.0f }, { -180.0f, 40.0f },
    };
    for (const auto& [level, expected] : steps)
        EXPECT_FLOAT_EQ (e.gainComputer (level, 0), expected) << "level " << level;

    // The flags are per channel: channel 1 is still open.
    EXPECT_FLOAT_EQ (e.gainComputer (-33.0f, 1), 0.0f);

    // A mode change opens the gates again.
    auto expand = s;
    expand.mode = 1;
    // Channel 0 was left closed at -180 dB, and -33 dB alone would not reopen it. The 0 result
    // below therefore shows that switching to expand and back cleared the gate flags.
    e.setParameters (makeEngineParams (expand));
    e.setParameters (makeEngineParams (s));
    EXPECT_FLOAT_EQ (e.gainComputer (-33.0f, 0), 0.0f);
}

TEST (GateHysteresis, EndToEndSwitchPointsFollowTheInputLevel)
{
    // A sine whose RMS level ramps from -50 dB to -10 dB and back at 40 dB/s.
    auto s = plainSettings();
    s.mode = 2;
    s.amount = 5.0f;
    s.rangeDb = 40.0f;
    // The slow detector averages, so the switch points follow the RMS level the ramp is built
    // from.
    s.slowDetector = true;
    s.release = 0.05f;
    DynamicsEngine e;
    // Prepared for one sample because grTrace processes one sample per call.
    prepared (e, s, 1);

    const size_t half = 48000;
    std::vector<float> level (2 * half), x (2 * half);
    for (size_t i = 0; i < x.size(); ++i)
    {
        // t climbs from 0 to 1 over the first second and back towards 0 over the second, taking
        // the RMS level from -50 dB to -10 dB and back down.
        const float t = (float) (i < half ? i : 2 * half - i) / (float) half;
        level[i] = -50.0f + 40.0f * t;
        x[i] = sineAmplitudeForRmsDb (level[i]) * (float) std::sin (twoPi * 997.0 * (double) i / sampleRate);
    }
    const auto gr = grTrace (e, x);

    size_t opened = 0, closed = 0;
    // Opening is the first sample on the rising half where the reduction falls through 20 dB, half
    // the 40 dB range. Closing is the first sample on the falling half where it leaves zero.
    for (size_t i = 1; i < half && opened == 0; ++i)
        if (gr[i - 1] > 20.0f && gr[i] < 20.0f)
            opened = i;
    for (size_t i = half; i < gr.size() && closed == 0; ++i)
        if (gr[i - 1] < 1e-6f && gr[i] > 1e-3f)
            closed = i;

    ASSERT_NE (opened, 0u);
    ASSERT_NE (closed, 0u);
    // The 6 ms averaging lags a 40 dB/s ramp by about 0.25 dB.
    EXPECT_NEAR (level[opened], -30.0f, 0.5f);
    // Closing near -34 dB confirms the T - 4 switch point end to end, just as -30 does for
    // opening.
    EXPECT_NEAR (level[closed], -34.0f, 0.5f);
    EXPECT_NEAR (gr.back(), 40.0f, 0.01f); // closed gate: the full range
}

// ---------------------------------------------------------------------------
// Steady-state levels through the whole engine

struct SteadyCase
{
    const char* name;
    int mode;
    float amount, rangeDb, rmsDb, expectedGr;
};

class SteadyGainReduction : public ::testing::TestWithParam<SteadyCase>
{
};

TEST_P (SteadyGainReduction, SettlesAtTheCurveForAnRmsLevel)
{
    const auto c = GetParam();
    auto s = plainSettings();
    s.mode = c.mode;
    s.amount = c.amount;
    s.rangeDb = c.rangeDb;
    // A 50 ms release lets even downward changes settle well before the measured stretch.
    s.slowDetector = true;
    s.release = 0.05f;
    DynamicsEngine e;
    prepared (e, s);

    Stereo in (72000);
    in.l = in.r = sine (in.size(), sineAmplitudeForRmsDb (c.rmsDb), 997.0);
    auto out = in;
    processInBlocks (e, out, 512);

    EXPECT_NEAR (e.getGainReductionDb(), c.expectedGr, 0.15f);
    // The signal lasts 1.5 s, and only its last 0.5 s is measured, after detector and ballistics
    // have settled.
    const size_t from = 48000, to = 72000;
    // The audio gain change must match the meter: output minus input RMS equals minus the
    // reduction.
    EXPECT_NEAR (rmsDb (out.l, from, to) - rmsDb (in.l, from, to), -c.expectedGr, 0.15f);
}

// SlamAboveKnee has T = -30, so -20 dB RMS gets 10 dB; SlamAmountTen has T = -60, so -12 gets 48.
// SlamBelowKnee at -31.5 sits below the knee start at -31. GateClosedRange at -40 lies below T-4 =
// -34, so it takes the whole 20 dB range.
INSTANTIATE_TEST_SUITE_P (AllModes, SteadyGainReduction,
                          ::testing::Values (SteadyCase { "SlamAboveKnee", 0, 5, 60, -20, 10 },
                                             SteadyCase { "SlamMidKnee", 0, 5, 60, -30, 0.25f },
                                             SteadyCase { "SlamBelowKnee", 0, 5, 60, -31.5f, 0 },
                                             SteadyCase { "SlamAmountTen", 0, 10, 60, -12, 48 },
                                             SteadyCase { "ExpandTenBelow", 1, 5, 60, -40, 10 },
                                             SteadyCase { "ExpandRangeTen", 1, 5, 10, -60, 10 },
                                             SteadyCase { "ExpandRangeSixty", 1, 5, 60, -60, 30 },
                                             SteadyCase { "ExpandAbove", 1, 5, 60, -25, 0 },
                                             SteadyCase { "GateOpen", 2, 5, 20, -25, 0 },
                                             SteadyCase { "GateClosedRange", 2, 5, 20, -40, 20 }),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST (SilenceAndFullScale, SilenceGivesFullRangeInExpandAndGateAndNothingInSlam)
{
    struct Row
    {
        int mode;
        float rangeDb, expected;
    };
    // In silence SLAM has nothing above threshold. Expand and gate see a level far below threshold
    // and apply exactly their range.
    const Row rows[] = { { 0, 60, 0 }, { 1, 10, 10 }, { 1, 60, 60 }, { 2, 20, 20 }, { 2, 40, 40 } };
    for (const auto& r : rows)
    {
        auto s = plainSettings();
        s.mode = r.mode;
        s.rangeDb = r.rangeDb;
        // Moving towards the range is the release direction for expand and gate, so a 50 ms
        // release settles within the 0.5 s of silence.
        s.release = 0.05f;
        DynamicsEngine e;
        prepared (e, s);
        Stereo silence (24000);
        processInBlocks (e, silence, 512);
        EXPECT_FLOAT_EQ (e.getGainReductionDb(), r.expected) << "mode " << r.mode << " range " << r.rangeDb;
    }
}

TEST (SilenceAndFullScale, FullScaleSineAtAmountZeroGetsAQuarterDecibelAtItsPeaks)
{
    auto s = plainSettings();
    // Amount 0 puts T at 0 dBFS, so a full-scale sine peaks mid-knee, where (0 - 0 + 1)^2 / 4 =
    // 0.25 dB. Reaching that value shows this detector follows peaks, not RMS.
    s.amount = 0.0f;
    DynamicsEngine e;
    prepared (e, s);
    Stereo in (9600);
    in.l = in.r = sine (in.size(), 1.0f, 1000.0);
    processInBlocks (e, in, 480);
    EXPECT_NEAR (e.getGainReductionDb(), 0.25f, 0.02f); // the attack lags the peak slightly
}

// ---------------------------------------------------------------------------
// Make-up gain

struct MakeUpCase
{
    const char* name;
    int mode;
    float amount;
    bool autoGain, externalSidechain;
    int numSidechain;
    float amplitude, expectedGainDb;
};

class AutoGain : public ::testing::TestWithParam<MakeUpCase>
{
};

TEST_P (AutoGain, MakeUpIsSixDecibelsPerAmountOnlyInSlamWithoutExternalSidechain)
{
    const auto c = GetParam();
    auto s = plainSettings();
    s.mode = c.mode;
    s.amount = c.amount;
    s.autoGain = c.autoGain;
    s.externalSidechain = c.externalSidechain;
    DynamicsEngine e;
    prepared (e, s);

    Stereo in (24000);
    in.l = in.r = sine (in.size(), c.amplitude, 997.0);
    Stereo silentSidechain (in.size());
    auto out = in;
    // The silent sidechain is passed only when the case names sidechain channels. With external
    // sidechain on, it, not the tone, drives the detector.
    processInBlocks (e, out, 512, 2, c.numSidechain > 0 ? &silentSidechain : nullptr, c.numSidechain);

    // A 0.001 peak (-60 dBFS) stays below even the -48 dB threshold of amount 8, so in SLAM the
    // gain change is make-up alone: 6 dB per amount, 12 at 2 and 48 at 8.
    EXPECT_NEAR (rmsDb (out.l, 12000, 24000) - rmsDb (in.l, 12000, 24000), c.expectedGainDb, 0.05f);
}

// Make-up is off whenever external sidechain is selected, with or without a bus. The expand and
// gate rows use a 0.1 peak (-20 dBFS), above their -60 dB threshold at amount 0, so neither
// reduction nor make-up appears.
INSTANTIATE_TEST_SUITE_P (
    Table, AutoGain,
    ::testing::Values (MakeUpCase { "SlamAmountTwo", 0, 2, true, false, 0, 0.001f, 12 },
                       MakeUpCase { "SlamAmountEight", 0, 8, true, false, 0, 0.001f, 48 },
                       MakeUpCase { "SlamAmountZero", 0, 0, true, false, 0, 0.001f, 0 },
                       MakeUpCase { "AutoGainOff", 0, 2, false, false, 0, 0.001f, 0 },
                       MakeUpCase { "ExtscOnNoSidechain", 0, 2, true, true, 0, 0.001f, 0 },
                       MakeUpCase { "ExtscOnSilentSidechain", 0, 8, true, true, 2, 0.001f, 0 },
                       MakeUpCase { "ExpandNoMakeUp", 1, 0, true, false, 0, 0.1f, 0 },
                       MakeUpCase { "GateNoMakeUp", 2, 0, true, false, 0, 0.1f, 0 }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

// ---------------------------------------------------------------------------
// Ballistics

TEST (Ballistics, SlamAttackApproachesTargetByTheAttackCoefficientEachSample)
{
    auto s = plainSettings();
    s.amount = 5.0f; // T = -30; a -10 dBFS step asks for 20 dB
    DynamicsEngine e;
    prepared (e, s);
    std::vector<float> x (2000, 0.0f);
    // The step starts at sample 1000 and jumps to 0.31622777, which is -10 dBFS.
    std::fill (x.begin() + 1000, x.end(), 0.31622777f);
    const auto gr = grTrace (e, x);

    // The detector's 10 Hz high-pass lets the step sag slightly, hence the tolerance.
    const double a = 1.0 - std::exp (-1.0 / (sampleRate * 0.000022));
    // a is the one-pole coefficient for a 22 µs time constant. At 48 kHz, 1 - exp(-1/1.056) ≈
    // 0.61, so gr[1000] should read about 20 x 0.61 ≈ 12.2 dB, and each later sample closes 61 %
    // of the remaining gap.
    for (int k = 1; k <= 6; ++k)
        EXPECT_NEAR (gr[999 + (size_t) k], 20.0 * (1.0 - std::pow (1.0 - a, k)), 0.1) << "sample " << k;
}

TEST (Ballistics, GateOpensWithTheAttackCoefficient)
{
    auto s = plainSettings();
    s.mode = 2;
    s.amount = 5.0f;
    s.rangeDb = 40.0f;
    s.release = 0.05f;
    DynamicsEngine e;
    prepared (e, s);
    // 10000 samples of silence close the gate, so the trace sits at the 40 dB range when the -10
    // dBFS step arrives.
    std::vector<float> x (12000, 0.0f);
    std::fill (x.begin() + 10000, x.end(), 0.31622777f);
    const auto gr = grTrace (e, x);

    ASSERT_FLOAT_EQ (gr[9999], 40.0f);
    const double a = 1.0 - std::exp (-1.0 / (sampleRate * 0.000022));
    // Opening is the attack direction, so the reduction shrinks by 1 - a ≈ 0.39 per sample: 40,
    // then 15.5, then 6.0 dB.
    for (int k = 1; k <= 4; ++k)
        EXPECT_NEAR (gr[9999 + (size_t) k], 40.0 * std::pow (1.0 - a, k), 0.02) << "sample " << k;
}

struct ReleaseCase
{
    const char* name;
    int mode;
    float release;
    bool smart;
    size_t burstSamples;
    float expectedDropIn20ms; // magnitude of the change over the first 20 ms of release
};

class ReleaseSlope : public ::testing::TestWithParam<ReleaseCase>
{
};

TEST_P (ReleaseSlope, MovesLinearlyAtTwentyDecibelsPerReleaseTime)
{
    const auto c = GetParam();
    auto s = plainSettings();
    s.mode = c.mode;
    s.amount = 5.0f;
    s.release = c.release;
    s.smartRelease = c.smart;
    s.rangeDb = 40.0f;
    DynamicsEngine e;
    prepared (e, s);

    // Silence, a -10 dBFS 1 kHz burst ending on a zero crossing, silence.
    const size_t lead = 48000, after = 48000;
    // At 1 kHz, 2400 samples are 50 whole cycles and 96000 are 2000, so every burst ends on a zero
    // crossing.
    std::vector<float> x (lead + c.burstSamples + after, 0.0f);
    const auto burst = sine (c.burstSamples, 0.31622777f, 1000.0);
    std::copy (burst.begin(), burst.end(), x.begin() + (long) lead);
    const auto gr = grTrace (e, x);

    const size_t stop = lead + c.burstSamples;
    const size_t from = stop + 96; // let the detector's filter settle
    // Two readings 960 samples apart measure the slope, whatever reduction the burst left.
    const size_t to = from + 960;
    EXPECT_NEAR (std::abs (gr[to] - gr[from]), c.expectedDropIn20ms, 0.08f);
}

// The expected drop is 20 x 0.02 / release: 4 dB for 0.1 s and 0.8 dB for 0.5 s. The 2400-sample
// burst lasts only 50 ms, which is what leaves the reduction above its average.
INSTANTIATE_TEST_SUITE_P (
    Table, ReleaseSlope,
    ::testing::Values (
        // 20 dB per 0.3 s: 1.333 dB in 20 ms.
        ReleaseCase { "SlamLongBurst", 0, 0.3f, false, 96000, 1.3333f },
        ReleaseCase { "SlamFastRelease", 0, 0.1f, false, 96000, 4.0f },
        // A short burst leaves the reduction far above its 300 ms average: four times steeper.
        ReleaseCase { "SlamSmartShortBurst", 0, 0.3f, true, 2400, 5.3333f },
        ReleaseCase { "SlamSmartOffShortBurst", 0, 0.3f, false, 2400, 1.3333f },
        // After a long burst the average has caught up: the normal slope.
        ReleaseCase { "SlamSmartLongBurst", 0, 0.3f, true, 96000, 1.3333f },
        // Closing a gate or expander is the release direction; smart release is SLAM only.
        ReleaseCase { "GateCloses", 2, 0.3f, true, 2400, 1.3333f },
        ReleaseCase { "ExpandCloses", 1, 0.5f, true, 2400, 0.8f }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST (Ballistics, SlamReductionIsGoneAfterTheReleaseTime)
{
    auto s = plainSettings();
    s.amount = 5.0f;
    s.release = 0.3f;
    DynamicsEngine e;
    prepared (e, s);
    std::vector<float> x (48000 + 48000, 0.0f);
    const auto burst = sine (48000, 0.31622777f, 1000.0);
    std::copy (burst.begin(), burst.end(), x.begin());
    const auto gr = grTrace (e, x);

    // The 0.3 s release is 14400 samples. At a linear 20 dB per 0.3 s, 10 dB remain after 7200
    // samples and some still remains 200 samples before the end. Forty samples past the end the
    // reduction must be exactly zero, not merely small.
    EXPECT_NEAR (gr[47999], 20.0f, 0.1f);
    EXPECT_NEAR (gr[48000 + 7200], 10.0f, 0.15f); // half way after 150 ms
    EXPECT_GT (gr[48000 + 14200], 0.0f);
    EXPECT_EQ (gr[48000 + 14440], 0.0f); // 0.3 s plus a few samples
}

// ---------------------------------------------------------------------------
// Stereo

class StereoLink : public ::testing::TestWithParam<std::pair<float, float>>
{
};

TEST_P (StereoLink, QuietChannelFollowsTheLouderOneByTheLinkAmount)
{
    const auto [link, expectedRightGr] = GetParam();
    auto s = plainSettings();
    s.amount = 5.0f; // T = -30
    s.slowDetector = true;
    s.link = link;
    s.release = 0.05f;
    DynamicsEngine e;
    prepared (e, s);

    Stereo in (48000);
    in.l = sine (in.size(), sineAmplitudeForRmsDb (-13.0f), 997.0);
    in.r = sine (in.size(), sineAmplitudeForRmsDb (-43.0f), 997.0);
    auto out = in;
    processInBlocks (e, out, 512);

    // Left at -13 dB RMS is 17 dB above T = -30 and, as the louder channel, keeps its 17 dB at any
    // link. For right at link 0.25, -43 + 7.5 = -35.5 dB lies below the knee, so it gets 0.
    EXPECT_NEAR (rmsDb (out.l, 24000, 48000) - rmsDb (in.l, 24000, 48000), -17.0f, 0.15f);
    EXPECT_NEAR (rmsDb (out.r, 24000, 48000) - rmsDb (in.r, 24000, 48000), -expectedRightGr, 0.15f);
}

// Right level = -43 + 30 * link; reduction = level + 30 above the knee.
INSTANTIATE_TEST_SUITE_P (Amounts, StereoLink,
                          ::testing::Values (std::make_pair (0.0f, 0.0f), std::make_pair (0.25f, 0.0f),
                                             std::make_pair (0.5f, 2.0f), std::make_pair (0.75f, 9.5f),
                                             std::make_pair (1.0f, 17.0f)));

struct MidSideCase
{
    const char* name;
    int stereoMode;
    float sideSign; // right = sideSign * left
    bool expectReduced;
};

class MidSide : public ::testing::TestWithParam<MidSideCase>
{
};

TEST_P (MidSide, OnlyTheSelectedComponentIsProcessed)
{
    const auto c = GetParam();
    auto s = plainSettings();
    s.amount = 5.0f;
    s.stereoMode = c.stereoMode;
    DynamicsEngine e;
    prepared (e, s);

    Stereo in (24000);
    in.l = sine (in.size(), 0.3f, 997.0);
    // A +1 sign makes the channels equal, which is pure mid with zero side; -1 makes them
    // opposite, which is pure side with zero mid.
    for (size_t i = 0; i < in.size(); ++i)
        in.r[i] = c.sideSign * in.l[i];
    auto out = in;
    processInBlocks (e, out, 512);

    if (c.expectReduced)
    {
        // A 0.3 peak is about -10.5 dBFS, some 20 dB above T = -30, so a drop of more than 10 dB
        // shows the component was processed.
        EXPECT_LT (rmsDb (out.l, 12000, 24000) - rmsDb (in.l, 12000, 24000), -10.0f);
        EXPECT_LT (rmsDb (out.r, 12000, 24000) - rmsDb (in.r, 12000, 24000), -10.0f);
    }
    else
    {
        // The component that is not selected must come out bit for bit, with no residue from the
        // mid/side path.
        EXPECT_EQ (out.l, in.l);
        EXPECT_EQ (out.r, in.r);
    }
}

// Stereo mode 0 works on left and right directly, so even a pure side signal is reduced.
INSTANTIATE_TEST_SUITE_P (Table, MidSide,
                          ::testing::Values (MidSideCase { "MidModeMidSignal", 1, 1.0f, true },
                                             MidSideCase { "MidModeSideSignal", 1, -1.0f, false },
                                             MidSideCase { "SideModeSideSignal", 2, -1.0f, true },
                                             MidSideCase { "SideModeMidSignal", 2, 1.0f, false },
                                             MidSideCase { "StereoModeSideSignal", 0, -1.0f, true }),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

// With a single channel there is nothing to pair, so mid mode must match the default engine bit
// for bit.
TEST (MidSide, MonoInputWithMidModeIsPlainMono)
{
    auto mid = EngineSettings();
    mid.stereoMode = 1;
    auto plain = EngineSettings();
    DynamicsEngine a, b;
    prepared (a, mid);
    prepared (b, plain);
    auto x = drumsAndTone (24000, 5u);
    auto y = x;
    processInBlocks (a, x, 512, 1);
    processInBlocks (b, y, 512, 1);
    EXPECT_EQ (x.l, y.l);
}

// ---------------------------------------------------------------------------
// Delta, listen, clipper

TEST (Delta, SilentWithoutReductionColourOrClipping)
{
    auto s = plainSettings();
    s.amount = 0.0f; // threshold 0 dBFS
    s.autoGain = true;
    s.mix = 0.3f;
    s.outputDb = 6.0f;
    s.delta = true;
    DynamicsEngine e;
    prepared (e, s);
    auto x = drumsAndTone (24000, 7u, 0.5f);
    processInBlocks (e, x, 512);
    // Exact zeros show that the 0.3 mix, the 6 dB output gain and auto gain do not leak into the
    // delta signal when nothing is reduced.
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ (x.l[i], 0.0f) << i;
    EXPECT_EQ (e.getGainReductionDb(), 0.0f);
}

TEST (Delta, IsTheDryMinusTheFullyWetUnityOutput)
{
    // Delta ignores mix, output and auto gain; it adds back to the dry signal.
    auto wet = EngineSettings();
    wet.amount = 6.0f;
    wet.autoGain = false;
    auto delta = wet;
    delta.delta = true;
    delta.mix = 0.25f;
    delta.outputDb = 9.0f;
    delta.autoGain = true;
    wet.mix = 1.0f;
    // The reference runs fully wet at unity gain, so its output plus the delta output must rebuild
    // the dry input within 1e-6.
    wet.outputDb = 0.0f;

    DynamicsEngine a, b;
    prepared (a, wet);
    prepared (b, delta);
    const auto dry = drumsAndTone (48000, 11u, 0.7f);
    auto x = dry, y = dry;
    processInBlocks (a, x, 512);
    processInBlocks (b, y, 512);

    float removed = 0.0f;
    for (size_t i = 0; i < dry.size(); ++i)
    {
        ASSERT_NEAR (x.l[i] + y.l[i], dry.l[i], 1e-6f) << i;
        ASSERT_NEAR (x.r[i] + y.r[i], dry.r[i], 1e-6f) << i;
        removed = std::max (removed, std::abs (y.l[i]));
    }
    EXPECT_GT (removed, 0.1f); // the test signal really was reduced
}

struct ListenCase
{
    const char* name;
    bool externalSidechain;
    int numSidechain;
    bool followsSidechain;
};

class SidechainListen : public ::testing::TestWithParam<ListenCase>
{
};

TEST_P (SidechainListen, OutputsTheFilteredDetectorSignalUnclipped)
{
    const auto c = GetParam();
    auto s = EngineSettings();
    s.sidechainListen = true;
    s.externalSidechain = c.externalSidechain;
    DynamicsEngine e;
    prepared (e, s);

    Stereo in (24000), sc (24000);
    in.l = in.r = sine (in.size(), 1.5f, 997.0); // would clip
    sc.l = sc.r = sine (sc.size(), 0.5f, 1500.0);
    auto out = in;
    processInBlocks (e, out, 512, 2, c.numSidechain > 0 ? &sc : nullptr, c.numSidechain);

    // The detector hears the 1500 Hz sidechain tone only when external sidechain is on and a bus
    // is given. A bus alone, with the switch off, leaves it on the main input.
    const auto& expected = c.followsSidechain ? sc.l : in.l;
    const float amplitude = c.followsSidechain ? 0.5f : 1.5f;
    float peak = 0.0f;
    // The first 4800 samples (100 ms) are skipped while the detector's high-pass settles.
    for (size_t i = 4800; i < out.size(); ++i)
    {
        // A 10 Hz high-pass shifts a kHz tone by about a hundredth of a cycle.
        ASSERT_NEAR (out.l[i], expected[i], 0.03f * amplitude) << i;
        peak = std::max (peak, std::abs (out.l[i]));
    }
    // A 1.5 peak passing untouched with the flag clear shows the listen output skips the soft
    // clipper and its flag.
    EXPECT_NEAR (peak, amplitude, 0.02f); // no soft clip
    EXPECT_FALSE (e.getClipFlag());
}

INSTANTIATE_TEST_SUITE_P (Table, SidechainListen,
                          ::testing::Values (ListenCase { "MainSignal", false, 0, false },
                                             ListenCase { "SidechainBusButExtscOff", false, 2, false },
                                             ListenCase { "ExternalSidechain", true, 2, true },
                                             ListenCase { "ExternalMonoSidechain", true, 1, true }),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST (SidechainListen, BypassStillCrossfadesToDry)
{
    auto s = EngineSettings();
    s.sidechainListen = true;
    // A 250 Hz detector high-pass makes the listen signal differ from the input, so the first run
    // proves listen is active.
    s.sidechainHpfHz = 250.0f;
    DynamicsEngine e;
    prepared (e, s);
    auto x = drumsAndTone (4800, 3u);
    const auto dry = x;
    processInBlocks (e, x, 512);
    EXPECT_NE (x.l, dry.l);

    s.bypass = true;
    // The engine is not prepared again, so the change goes through the crossfade. From 960 samples
    // (20 ms) on, the output must equal the dry input exactly.
    e.setSettings (s);
    auto y = drumsAndTone (4800, 4u);
    const auto dry2 = y;
    processInBlocks (e, y, 512);
    for (size_t i = 960; i < y.size(); ++i)
        ASSERT_EQ (y.l[i], dry2.l[i]) << i;
}

class SoftClipper : public ::testing::TestWithParam<float>
{
};

TEST_P (SoftClipper, CurveAboveKneeAndClipFlagAboveOne)
{
    const float u = GetParam();
    auto s = EngineSettings();
    s.mix = 0.0f; // the core passes the input through untouched
    DynamicsEngine e;
    prepared (e, s);
    // Right gets -u so the curve is checked in both polarities.
    std::vector<float> l (64, u), r (64, -u);
    processBlock (e, l.data(), r.data(), 64);

    const float knee = 0.794f, width = 1.0f - 0.794f;
    // Below the 0.794 knee the signal passes unchanged. Above it the magnitude is knee + width x
    // tanh((|u| - knee) / width); for u = 1.2 that is 0.794 + 0.206 x tanh(1.97) ≈ 0.992.
    const float mag = std::abs (u) > knee ? knee + width * std::tanh ((std::abs (u) - knee) / width) : std::abs (u);
    const float expected = std::copysign (mag, u);
    for (size_t i = 0; i < 64; ++i)
    {
        ASSERT_NEAR (l[i], expected, 1e-6f);
        ASSERT_NEAR (r[i], -expected, 1e-6f);
    }
    EXPECT_LE (std::abs (l[0]), 1.0f);
    // For inputs of 4 or 100 the float tanh can round to exactly 1, so only up to 1.2 is the
    // result required to stay strictly below 1.
    if (std::abs (u) <= 1.2f)
    {
        EXPECT_LT (std::abs (l[0]), 1.0f);
    }
    // The flag reports a pre-clip magnitude above 1: exactly 1.0 does not set it, though the
    // output never exceeds 1.
    EXPECT_EQ (e.getClipFlag(), std::abs (u) > 1.0f);
    e.clearClipFlag();
    EXPECT_FALSE (e.getClipFlag());
}

INSTANTIATE_TEST_SUITE_P (Levels, SoftClipper, ::testing::Values (0.5f, 0.794f, 0.9f, 1.0f, 1.2f, -1.2f, 4.0f, 100.0f));

// One 1.2 sample in the first block keeps the flag set through a later quiet block; only
// clearClipFlag resets it.
TEST (SoftClipper, ClipFlagIsStickyAcrossBlocks)
{
    auto s = EngineSettings();
    s.mix = 0.0f;
    DynamicsEngine e;
    prepared (e, s);
    std::vector<float> l (64, 0.1f);
    l[10] = 1.2f;
    processBlock (e, l.data(), nullptr, 64);
    std::vector<float> quiet (64, 0.1f);
    processBlock (e, quiet.data(), nullptr, 64);
    EXPECT_TRUE (e.getClipFlag());
}

// ---------------------------------------------------------------------------
// Bypass crossfade

class BypassCrossfade : public ::testing::TestWithParam<double>
{
};

TEST_P (BypassCrossfade, ReachesTheExactDryInputWithinTwentyMilliseconds)
{
    const double rate = GetParam();
    // 20 ms is 882, 960 and 1920 samples at the three rates.
    const auto twentyMs = (size_t) std::lround (rate * 0.02);
    auto s = EngineSettings();
    s.amount = 8.0f;
    DynamicsEngine e, neverBypassed;
    e.prepare (rate, 512, s);
    neverBypassed.prepare (rate, 512, s);

    // One second of audio at each rate.
    const auto dry = drumsAndTone ((size_t) rate, 21u);
    auto x = dry, y = dry;
    // Switching on a block boundary means the bypass setting applies from sample 10240 exactly.
    const size_t switchAt = 512 * 20; // a block boundary
    auto bypassed = s;
    bypassed.bypass = true;
    for (size_t start = 0; start < dry.size(); start += 512)
    {
        const int n = (int) std::min<size_t> (512, dry.size() - start);
        e.setSettings (start >= switchAt ? bypassed : s);
        processBlock (e, x.l.data() + start, x.r.data() + start, n);
        processBlock (neverBypassed, y.l.data() + start, y.r.data() + start, n);
    }

    // Before the switch both engines must agree bit for bit, so any later difference comes from
    // the bypass alone.
    for (size_t i = 0; i < switchAt; ++i)
        ASSERT_EQ (x.l[i], y.l[i]);
    // Half way through the ramp the output lies between processed and dry.
    const size_t mid = switchAt + twentyMs / 2;
    // The tolerance is 1e-3 plus 2 % of the gap between processed and dry.
    EXPECT_NEAR (x.l[mid], 0.5f * (y.l[mid] + dry.l[mid]), 1e-3f + 0.02f * std::abs (y.l[mid] - dry.l[mid]));
    // Unequal to dry at the midpoint, so bypass does not jump straight to the dry signal.
    EXPECT_NE (x.l[mid], dry.l[mid]);
    // From 20 ms on, both channels must be the dry input exactly.
    for (size_t i = switchAt + twentyMs; i < dry.size(); ++i)
    {
        ASSERT_EQ (x.l[i], dry.l[i]) << "sample " << i - switchAt << " after the switch";
        ASSERT_EQ (x.r[i], dry.r[i]) << "sample " << i - switchAt << " after the switch";
    }
}

TEST_P (BypassCrossfade, ComesBackToTheProcessedSignalWithinTwentyMilliseconds)
{
    const double rate = GetParam();
    const auto twentyMs = (size_t) std::lround (rate * 0.02);
    auto s = EngineSettings();
    s.amount = 8.0f;
    auto bypassed = s;
    bypassed.bypass = true;
    DynamicsEngine e, neverBypassed;
    e.prepare (rate, 512, bypassed); // prepared while bypassed: starts fully dry
    neverBypassed.prepare (rate, 512, s);

    const auto dry = drumsAndTone ((size_t) rate, 22u);
    auto x = dry, y = dry;
    const size_t switchAt = 512 * 10;
    for (size_t start = 0; start < dry.size(); start += 512)
    {
        const int n = (int) std::min<size_t> (512, dry.size() - start);
        e.setSettings (start >= switchAt ? s : bypassed);
        processBlock (e, x.l.data() + start, x.r.data() + start, n);
        processBlock (neverBypassed, y.l.data() + start, y.r.data() + start, n);
    }

    for (size_t i = 0; i < switchAt; ++i)
        ASSERT_EQ (x.l[i], dry.l[i]) << i;
    // Bit-for-bit agreement with the never-bypassed engine means the states at that point equal
    // those of an engine that processed the whole time.
    for (size_t i = switchAt + twentyMs; i < dry.size(); ++i)
        ASSERT_EQ (x.l[i], y.l[i]) << "sample " << i - switchAt << " after the switch";
}

INSTANTIATE_TEST_SUITE_P (SampleRates, BypassCrossfade, ::testing::Values (44100.0, 48000.0, 96000.0));

// ---------------------------------------------------------------------------
// Block handling

TEST (Blocks, SamplesBeyondThePreparedSizeAreLeftUntouched)
{
    auto s = EngineSettings();
    s.amount = 6.0f;
    DynamicsEngine e, fresh;
    // Both engines are prepared for 256 samples; e then receives one 1000-sample block.
    prepared (e, s, 256);
    prepared (fresh, s, 256);

    auto x = drumsAndTone (1000, 8u);
    const auto dry = x;
    processBlock (e, x.l.data(), x.r.data(), 1000);
    auto y = dry;
    processBlock (fresh, y.l.data(), y.r.data(), 256);

    for (size_t i = 0; i < 256; ++i)
        ASSERT_EQ (x.l[i], y.l[i]);
    // Samples 256 to 999 must come back as the dry input: a call processes at most the prepared
    // size and leaves the rest as it was.
    for (size_t i = 256; i < 1000; ++i)
    {
        ASSERT_EQ (x.l[i], dry.l[i]) << i;
        ASSERT_EQ (x.r[i], dry.r[i]) << i;
    }
}

TEST (Blocks, EmptyBlocksChangeNothing)
{
    auto s = EngineSettings();
    DynamicsEngine e, f;
    prepared (e, s);
    prepared (f, s);
    // Zero and negative lengths with null channel pointers must change no state, so e later
    // matches f, which never saw those calls.
    float* none[2] = { nullptr, nullptr };
    e.process (none, 2, 0, nullptr, 0);
    e.process (none, 2, -5, nullptr, 0);
    auto x = drumsAndTone (2048, 9u), y = x;
    processInBlocks (e, x, 512);
    processInBlocks (f, y, 512);
    EXPECT_EQ (x.l, y.l);
}

struct BlockSizeCase
{
    const char* name;
    std::function<void (EngineSettings&)> tweak;
};

// gtest finds this overload by argument-dependent lookup and prints the case name instead of raw
// bytes for a struct holding a std::function.
void PrintTo (const BlockSizeCase& c, std::ostream* os) { *os << c.name; }

class BlockSizeIndependence : public ::testing::TestWithParam<BlockSizeCase>
{
};

TEST_P (BlockSizeIndependence, SameOutputForEveryBlockSize)
{
    auto s = EngineSettings();
    GetParam().tweak (s);
    const auto dry = drumsAndTone (48000, 31u);

    auto run = [&] (int blockSize)
    {
        DynamicsEngine e;
        // Each run prepares for its own block size, so blocks of 1000 and 4096 are processed in
        // full.
        prepared (e, s, blockSize);
        auto x = dry;
        processInBlocks (e, x, blockSize);
        return x;
    };

    const auto expected = run (512);
    for (int blockSize : { 1, 7, 64, 480, 1000, 4096 })
    {
        const auto got = run (blockSize);
        for (size_t i = 0; i < dry.size(); ++i)
        {
            // Any block size must reproduce the 512-sample run within 1e-6 at every sample.
            ASSERT_NEAR (got.l[i], expected.l[i], 1e-6f) << "block size " << blockSize << " sample " << i;
            ASSERT_NEAR (got.r[i], expected.r[i], 1e-6f) << "block size " << blockSize << " sample " << i;
        }
    }
}

// The cases cover the SLAM chain with HF detect, detector high-pass, link and mix; the RMS gate;
// side-only delta; and bypass.
INSTANTIATE_TEST_SUITE_P (
    Table, BlockSizeIndependence,
    ::testing::Values (BlockSizeCase { "SlamFullChain",
                                       [] (EngineSettings& s)
                                       {
                                           s.hfDetect = true;
                                           s.sidechainHpfHz = 120.0f;
                                           s.link = 0.5f;
                                           s.mix = 0.7f;
                                           s.amount = 7.0f;
                                       } },
                       BlockSizeCase { "GateRms",
                                       [] (EngineSettings& s)
                                       {
                                           s.mode = 2;
                                           s.amount = 6.0f;
                                           s.slowDetector = true;
                                       } },
                       BlockSizeCase { "SideDelta",
                                       [] (EngineSettings& s)
                                       {
                                           s.stereoMode = 2;
                                           s.delta = true;
                                       } },
                       BlockSizeCase { "Bypassed", [] (EngineSettings& s) { s.bypass = true; } }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

// ---------------------------------------------------------------------------
// Numerical health

struct HealthCase
{
    const char* name;
    std::function<float (size_t, Noise&)> signal;
};

// Names each signal case in gtest output, as for BlockSizeCase.
void PrintTo (const HealthCase& c, std::ostream* os) { *os << c.name; }

class NumericalHealth : public ::testing::TestWithParam<HealthCase>
{
};

// Zero counts as healthy; only NaN, infinities and subnormal values fail.
bool healthy (float v) { return std::isfinite (v) && std::fpclassify (v) != FP_SUBNORMAL; }

TEST_P (NumericalHealth, NoNanInfOrSubnormalsInOutputOrStateInAnyMode)
{
    const auto& c = GetParam();
    // Each signal runs 3 modes x 4 variants = 12 engines. Variant 0 is plain, 1 is the slow
    // detector with HF detect, 2 is HF detect with sidechain listen, and 3 is HF detect in mid
    // mode.
    for (int mode = 0; mode < 3; ++mode)
        for (int variant = 0; variant < 4; ++variant)
        {
            auto s = EngineSettings();
            s.mode = mode;
            s.amount = 10.0f;
            s.slowDetector = variant == 1;
            s.hfDetect = variant != 0;
            s.sidechainListen = variant == 2;
            s.stereoMode = variant == 3 ? 1 : 0;
            DynamicsEngine e;
            prepared (e, s);

            // 1 s of the signal, then 6 s of silence so every state decays.
            Noise noise (17u);
            Stereo x (48000 * 7);
            for (size_t i = 0; i < 48000; ++i)
            {
                // One Noise feeds both channels in turn, so left and right get different noise
                // samples.
                x.l[i] = c.signal (i, noise);
                x.r[i] = c.signal (i, noise);
            }
            processInBlocks (e, x, 512);

            for (size_t i = 0; i < x.size(); ++i)
            {
                ASSERT_TRUE (healthy (x.l[i])) << "mode " << mode << " variant " << variant << " sample " << i;
                ASSERT_TRUE (healthy (x.r[i])) << "mode " << mode << " variant " << variant << " sample " << i;
            }
            // The probed state is checked as well, since a subnormal filter memory can sit in the
            // state while the output still rounds to zero.
            for (float w : DynamicsEngineProbe::stateWords (e))
                ASSERT_TRUE (healthy (w)) << "mode " << mode << " variant " << variant;
            EXPECT_TRUE (std::isfinite (e.getGainReductionDb()));
        }
}

// The tiny signals start near the float subnormal range, below about 1.2e-38. Squaring 1e-25 alone
// gives 1e-50, which no normal float can hold.
INSTANTIATE_TEST_SUITE_P (
    Signals, NumericalHealth,
    ::testing::Values (HealthCase { "Silence", [] (size_t, Noise&) { return 0.0f; } },
                       HealthCase { "Dc", [] (size_t, Noise&) { return 0.5f; } },
                       HealthCase { "FullScaleNoise", [] (size_t, Noise& n) { return n.next(); } },
                       HealthCase { "FullScaleSquare", [] (size_t i, Noise&) { return (i / 24) % 2 ? 1.0f : -1.0f; } },
                       HealthCase { "TinyNoise", [] (size_t, Noise& n) { return 1e-30f * n.next(); } },
                       HealthCase { "TinyDc", [] (size_t, Noise&) { return 1e-25f; } }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST (NumericalHealth, UnpreparedEngineLeavesTheBufferAlone)
{
    DynamicsEngine e;
    std::vector<float> l (64, 0.5f);
    float* ch[2] = { l.data(), nullptr };
    // Processing before prepare must leave all 64 samples at 0.5.
    e.process (ch, 1, 64, nullptr, 0);
    for (float v : l)
        EXPECT_EQ (v, 0.5f);
}
} // namespace
