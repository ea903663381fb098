/*
 * Runs each case in a table of settings through both the production DynamicsEngine and the
 * per-sample reference::Engine, and checks that their results agree. Both engines get identical
 * copies of a generated drum-and-tone signal, cut into an irregular cycle of block sizes. Before
 * every block, both receive the same settings: the engine through setSettings and
 * makeEngineParams, the model through setBlockSettings. After every block the test asserts that
 * the gain-reduction readout and clip flag match, and that each output sample is finite and within
 * a relative tolerance. A case may carry a second tweak that is applied once past the midpoint,
 * and the largest sample difference is recorded as a test property.
 */
#include "EngineTestSignals.h"
#include "ReferenceEngine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

using namespace enginetest;

namespace
{
using Tweak = std::function<void (EngineSettings&)>;

// One parameterised case. start edits the default settings before prepare. numChannels and
// numSidechain go unchanged to both process calls, and gain scales the main input so that levels
// can be pushed into the clipper.
struct ReferenceCase
{
    const char* name;
    Tweak start;
    Tweak halfway = {}; // applied to the settings from the middle of the signal on
    int numChannels = 2;
    // Zero means no sidechain pointers are passed at all. With 1, the model feeds its single
    // sidechain channel to both detector channels.
    int numSidechain = 0;
    float gain = 1.0f;
};

// Lets gtest print a case by its name in failure output instead of dumping the struct's bytes.
void PrintTo (const ReferenceCase& c, std::ostream* os) { *os << c.name; }

class EngineMatchesReference : public ::testing::TestWithParam<ReferenceCase>
{
};

TEST_P (EngineMatchesReference, OutputWithinToleranceOfPerSampleFormulas)
{
    const auto& param = GetParam();
    // At the shared 48 kHz rate this spans several drum hits, which are spaced 7919 samples apart.
    // It also puts the halfway switch near sample 36000.
    constexpr size_t length = 72000; // 1.5 s
    constexpr int maxBlock = 512;

    EngineSettings settings;
    param.start (settings);

    // Different seeds for programme and sidechain, so the detector sees different material when
    // the external sidechain is selected.
    auto input = drumsAndTone (length, 1234u, param.gain);
    auto sidechain = drumsAndTone (length, 99u, 0.7f);
    // Only the left channel is reversed, so the two sidechain channels also differ from each other
    // in time.
    std::reverse (sidechain.l.begin(), sidechain.l.end()); // unrelated to the main signal

    // Both output buffers start as copies of the input because process works in place.
    Stereo engineOut = input, referenceOut = input;

    DynamicsEngine engine;
    reference::Engine model;
    // Both engines are prepared with the start settings. A bypass set in start therefore begins
    // fully dry, because the model sets its crossfade position to 1.
    engine.prepare (sampleRate, maxBlock, settings);
    model.prepare (sampleRate, maxBlock, settings);

    // Irregular block sizes, including single samples and full blocks.
    const int blockSizes[] = { 512, 1, 100, 37, 512, 256, 3, 480 };
    size_t pos = 0;
    int blockIndex = 0;
    bool switched = false;
    float largestDifference = 0.0f;

    while (pos < length)
    {
        // The switch lands on the first block boundary at or after length/2, not exactly on it.
        // Both engines share pos, so they see the change on the same block.
        if (! switched && pos >= length / 2 && param.halfway)
        {
            param.halfway (settings);
            switched = true;
        }

        // Cycles through the eight sizes and trims the last block to what remains. For example,
        // with 100 samples left and 512 next in the cycle, n is 100.
        const int n = (int) std::min ((size_t) blockSizes[blockIndex++ % 8], length - pos);
        float* e[2] = { engineOut.l.data() + pos, engineOut.r.data() + pos };
        float* r[2] = { referenceOut.l.data() + pos, referenceOut.r.data() + pos };
        const float* sc[2] = { sidechain.l.data() + pos, sidechain.r.data() + pos };
        // Null unless the case asks for sidechain channels, which exercises the path where no
        // sidechain buffers exist.
        const float* const* scArg = param.numSidechain > 0 ? sc : nullptr;

        // Settings and parameters are pushed before every block, like a host's per-block calls, so
        // the engine's smoothing sees a halfway change on the same block as the model.
        engine.setSettings (settings);
        engine.setParameters (makeEngineParams (settings));
        engine.process (e, param.numChannels, n, scArg, param.numSidechain);

        model.setBlockSettings (settings);
        model.process (r, param.numChannels, n, scArg, param.numSidechain);

        // The model reports the largest reduction reached during the block it just processed, then
        // starts over for the next block.
        ASSERT_NEAR (engine.getGainReductionDb(), model.grOut, 1e-3f) << "block at sample " << pos;
        // The model's flag latches once any wet sample outside listen mode exceeds magnitude 1, so
        // the engine must raise its flag on that same block.
        ASSERT_EQ (engine.getClipFlag(), model.clip) << "block at sample " << pos;

        for (int c = 0; c < param.numChannels; ++c)
        {
            for (int i = 0; i < n; ++i)
            {
                const float want = r[c][i];
                const float got = e[c][i];
                ASSERT_TRUE (std::isfinite (got));
                const float diff = std::abs (got - want);
                largestDifference = std::max (largestDifference, diff);
                // The tolerance is absolute below magnitude 1 and relative above it. A want of 0.2
                // allows 1e-5, while a want of 3.0 allows 3e-5.
                ASSERT_LE (diff, 1e-5f * std::max (1.0f, std::abs (want)))
                    << "channel " << c << " sample " << pos + (size_t) i;
            }
        }

        pos += (size_t) n;
    }

    if (param.numChannels == 1) // a mono block leaves the second channel alone
    {
        EXPECT_EQ (engineOut.r, input.r);
    }

    // "%.3g" of a float fits easily in 32 characters. The string is what RecordProperty writes
    // into the test report.
    char text[32];
    std::snprintf (text, sizeof (text), "%.3g", (double) largestDifference);
    RecordProperty ("largestDifference", text);
}

// Trailing fields follow the ReferenceCase order: halfway tweak, channel count, sidechain channel
// count, input gain. Each name becomes the test name, so names must be unique identifiers.
const ReferenceCase referenceCases[] = {
    { "SlamDefaults", [] (EngineSettings&) {} },
    { "SlamFullChain",
      [] (EngineSettings& s)
      {
          s.hfDetect = true;
          s.sidechainHpfHz = 120.0f;
          s.link = 0.5f;
          s.mix = 0.7f;
      } },
    { "SlamHardLimitedIntoClipper",
      [] (EngineSettings& s)
      {
          // Amount 10 puts the mode-0 threshold at -60 dB. Together with +6 dB output and an input
          // gain of 1.5, this drives the soft clipper; halfway, amount drops to 4.
          s.amount = 10.0f;
          s.outputDb = 6.0f;
      },
      [] (EngineSettings& s) { s.amount = 4.0f; }, 2, 0, 1.5f },
    { "SlamRmsNoSmartNoColourLinkOff",
      [] (EngineSettings& s)
      {
          s.slowDetector = true;
          s.smartRelease = false;
          s.colour = false;
          s.link = 0.0f;
          s.release = 0.05f;
      } },
    { "SlamVeryShortReleaseClamped", [] (EngineSettings& s) { s.release = 0.001f; } },
    { "SlamExternalStereoSidechain",
      [] (EngineSettings& s)
      {
          s.externalSidechain = true;
          s.sidechainHpfHz = 250.0f;
          s.amount = 6.0f;
      },
      {}, 2, 2 },
    { "SlamExternalMonoSidechain", [] (EngineSettings& s) { s.externalSidechain = true; }, {}, 2, 1 },
    { "SidechainGivenButExtscOff", [] (EngineSettings&) {}, {}, 2, 2 },
    { "ExpandRange20Link75",
      [] (EngineSettings& s)
      {
          // In the model, mode 1 expands: the threshold is 6*5-60 = -30 dB, and the reduction is
          // capped at the 20 dB range.
          s.mode = 1;
          s.amount = 5.0f;
          s.rangeDb = 20.0f;
          s.link = 0.75f;
      } },
    { "ExpandRmsHfRange60",
      [] (EngineSettings& s)
      {
          s.mode = 1;
          s.amount = 7.0f;
          s.slowDetector = true;
          s.hfDetect = true;
          s.sidechainHpfHz = 60.0f;
      } },
    { "GatePeakRange40",
      [] (EngineSettings& s)
      {
          // In the model, mode 2 gates with a threshold of -24 dB. It closes below -28 dB, reopens
          // above -24 dB, and the closed reduction is capped at 40 dB.
          s.mode = 2;
          s.amount = 6.0f;
          s.rangeDb = 40.0f;
      } },
    { "GateRmsRange10LinkOff",
      [] (EngineSettings& s)
      {
          s.mode = 2;
          s.amount = 7.0f;
          s.slowDetector = true;
          s.rangeDb = 10.0f;
          s.link = 0.0f;
          s.release = 0.1f;
      } },
    { "ModeAndAmountChangeMidway", [] (EngineSettings& s) { s.amount = 2.0f; },
      [] (EngineSettings& s)
      {
          // A mode change reopens the gate state and snaps make-up to its new target in the
          // model's setParameters.
          s.mode = 2;
          s.amount = 6.5f;
          s.outputDb = -6.0f;
          s.mix = 0.4f;
      } },
    { "GateToSlam",
      [] (EngineSettings& s)
      {
          s.mode = 2;
          s.amount = 6.0f;
      },
      [] (EngineSettings& s)
      {
          s.mode = 0;
          s.amount = 8.0f;
      } },
    { "MidMode", [] (EngineSettings& s) { s.stereoMode = 1; } },
    { "SideModeWithSidechain",
      [] (EngineSettings& s)
      {
          // stereoMode 2 processes only the side signal. The mid signal is held aside and
          // recombined afterwards.
          s.stereoMode = 2;
          s.externalSidechain = true;
          s.amount = 8.0f;
      },
      {}, 2, 2 },
    { "MidGate",
      [] (EngineSettings& s)
      {
          s.stereoMode = 1;
          s.mode = 2;
          s.amount = 6.0f;
      } },
    { "MonoWithMidModeSet", [] (EngineSettings& s) { s.stereoMode = 1; }, {}, 1 },
    { "MonoExpand",
      [] (EngineSettings& s)
      {
          s.mode = 1;
          s.amount = 6.0f;
      },
      {}, 1 },
    { "Delta",
      [] (EngineSettings& s)
      {
          // Delta forces mix to 1 and output to 0 dB in makeParams, so the mix and output values
          // set here must not change the result.
          s.delta = true;
          s.mix = 0.3f;
          s.outputDb = 5.0f;
          s.amount = 6.0f;
      } },
    { "DeltaWinsOverListen",
      [] (EngineSettings& s)
      {
          // In the model, delta clears p.listen, so core outputs the processed signal. The output
          // stage still reads settings.sidechainListen, however, and so skips the clipper and the
          // delta subtraction.
          s.delta = true;
          s.sidechainListen = true;
      } },
    { "ListenHfHpf",
      [] (EngineSettings& s)
      {
          s.sidechainListen = true;
          s.hfDetect = true;
          s.sidechainHpfHz = 200.0f;
      },
      {}, 2, 0, 2.0f },
    { "ListenExternal",
      [] (EngineSettings& s)
      {
          s.sidechainListen = true;
          s.externalSidechain = true;
      },
      {}, 2, 2 },
    { "BypassOnMidway", [] (EngineSettings& s) { s.amount = 7.0f; },
      [] (EngineSettings& s) { s.bypass = true; } },
    { "PreparedBypassedThenOn", [] (EngineSettings& s) { s.bypass = true; },
      [] (EngineSettings& s) { s.bypass = false; } },
    { "LoudOutputIntoClipper",
      [] (EngineSettings& s)
      {
          // +15 dB output pushes peaks past 0.794 into the tanh clipper and past 1.0, which sets
          // the clip flag. Halfway, the output drops to -15 dB.
          s.outputDb = 15.0f;
          s.mix = 1.0f;
      },
      [] (EngineSettings& s) { s.outputDb = -15.0f; } },
    { "OutOfRangeSettingsClamped",
      [] (EngineSettings& s)
      {
          // makeParams clamps mode 7 to 2, amount 14 to 10 and mix 1.5 to 1. The halfway values
          // all clamp to 0.
          s.mode = 7;
          s.amount = 14.0f;
          s.mix = 1.5f;
      },
      [] (EngineSettings& s)
      {
          s.mode = -1;
          s.amount = -3.0f;
          s.mix = -0.5f;
      } },
};

// The lambda names each instantiated test after its case's name field.
INSTANTIATE_TEST_SUITE_P (AllModesAndOptions, EngineMatchesReference, ::testing::ValuesIn (referenceCases),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });
} // namespace
