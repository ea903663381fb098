/*
 * Checks the gain curves two ways. First, the four-lane vector forms of slamCurve and expandCurve
 * must match the scalar forms exactly across a dense grid of levels. Second, after Ballistics is
 * driven with a constant level for about a second, each channel's reduction must settle within
 * 1e-3 dB of the scalar reduction(). The second test covers slam, expand and gate, each with one
 * and two channels.
 */
#include "core/dsp/Ballistics.h"
#include "core/dsp/GainComputer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vamor::dsp;

// The engine's tests read the curves through the scalar reduction(); the gain
// pass runs them on vectors (EXPAND) and inside the ballistics loop. These
// tests tie the two together.

TEST (GainComputerCurves, VectorLanesGiveTheScalarCurve)
{
    // Levels around the threshold on a fine grid, including the knee's ends and
    // the range limit exactly.
    const float threshold = -30.0f, range = 20.0f;
    std::vector<float> levels;
    // Steps of 1/80 dB from i = -2400 to 800 cover -60 dB to -20 dB, that is 30 dB below to 10 dB
    // above the threshold.
    for (int i = -2400; i <= 800; ++i)
        levels.push_back (threshold + (float) i / 80.0f);
    // Adds the knee ends, the exact range limit and a very low level. These may repeat grid
    // points, which is harmless.
    levels.insert (levels.end(), { threshold - 1.0f, threshold + 1.0f, threshold - range, -180.0f });
    // Pads with the threshold value so the count is a multiple of four and every load reads a full
    // vector.
    while (levels.size() % 4 != 0)
        levels.push_back (threshold);

    for (size_t i = 0; i < levels.size(); i += 4)
    {
        const Vec lanes = load (levels.data() + i);
        const Vec slam = GainComputer::slamCurve (lanes, splat (threshold));
        const Vec expand = GainComputer::expandCurve (lanes, splat (threshold), splat (range));
        for (int lane = 0; lane < 4; ++lane)
        {
            const float level = levels[i + (size_t) lane];
            // An exact comparison, so each lane must be bit-identical to the scalar result, not
            // merely close.
            ASSERT_EQ (slam[lane], GainComputer::slamCurve (level, threshold)) << "SLAM at " << level;
            ASSERT_EQ (expand[lane], GainComputer::expandCurve (level, threshold, range)) << "EXPAND at " << level;
        }
    }
}

TEST (GainComputerInThePass, ReductionSettlesOnTheCurveInEveryMode)
{
    struct Case
    {
        int32_t mode;
        float amount, rangeDb, levelDb;
    };
    const Case cases[] = {
        { slam, 5.0f, 60.0f, -40.0f }, { slam, 5.0f, 60.0f, -30.5f }, { slam, 5.0f, 60.0f, -12.0f },
        { expand, 5.0f, 60.0f, -20.0f }, { expand, 5.0f, 60.0f, -45.0f }, { expand, 5.0f, 10.0f, -70.0f },
        { gate, 5.0f, 40.0f, -20.0f }, { gate, 5.0f, 40.0f, -32.0f }, { gate, 5.0f, 40.0f, -50.0f },
    };

    for (const auto& c : cases)
    {
        for (int channels : { 1, 2 })
        {
            SCOPED_TRACE (testing::Message() << "mode " << c.mode << " level " << c.levelDb << " channels " << channels);
            // A second computer that the ballistics loop never touches supplies the expected
            // value.
            GainComputer computer, expected;
            computer.setParameters (c.mode, c.amount, c.rangeDb);
            expected.setParameters (c.mode, c.amount, c.rangeDb);
            Ballistics ballistics;
            ballistics.setSampleRate (48000.0);
            ballistics.setParameters (0.05f, true);

            std::vector<float> level (128, c.levelDb), reduction0 (128), reduction1 (128);
            // Both channels read the same constant-level buffer.
            const float* levels[2] = { level.data(), level.data() };
            float* reductions[2] = { reduction0.data(), reduction1.data() };
            float blockMax = 0.0f;
            // 400 blocks of 128 samples is 51200 samples, about 1.07 s at 48 kHz. The returned
            // blockMax is fed back into each following call.
            for (int block = 0; block < 400; ++block) // about a second
                blockMax = ballistics.process (computer, levels, reductions, channels, 128, blockMax);

            const float want = expected.reduction (c.levelDb, 0);
            for (int ch = 0; ch < channels; ++ch)
                EXPECT_NEAR (ballistics.state (ch).gainReduction, want, 1e-3f) << "channel " << ch;
            EXPECT_NEAR (reduction0.back(), want, 1e-3f);
            // The returned maximum must reach at least the settled reduction.
            EXPECT_GE (blockMax, want - 1e-3f);
        }
    }
}
