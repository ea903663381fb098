/*
 * Tests SwitchFader, which mutes a buffer around a switch. requestSwitch() returns a number, and
 * process() ramps the gain down along a raised cosine, acknowledges that number once silent, and
 * keeps silence until markApplied() gets it. It then holds silence and ramps back up. At 48 kHz
 * the fade-out takes 240 samples, the hold 1920 and the fade-in 480. Other tests cover giving up
 * after long silence, bypass jumps, per-block copies of the request state and sample-rate
 * fallback.
 */
#include "core/dsp/SwitchFader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Runs the fader on a signal of ones, so the output is the fade factor itself.
std::vector<float> run (SwitchFader& fader, int numSamples, int blockSize = 512, double sampleRate = 48000.0)
{
    std::vector<float> out ((size_t) numSamples, 1.0f);
    // Processes in blocks of blockSize, with a shorter final block when numSamples is not a
    // multiple.
    for (int start = 0; start < numSamples; start += blockSize)
    {
        float* ch[] = { out.data() + start };
        fader.process (ch, 1, std::min (blockSize, numSamples - start), sampleRate, 0, 40.0);
    }
    return out;
}

// Counts the run of exact zeros starting at index from.
int countLeadingZeros (const std::vector<float>& v, size_t from = 0)
{
    size_t i = from;
    while (i < v.size() && v[i] == 0.0f)
        ++i;
    return (int) (i - from);
}
} // namespace

TEST (SwitchFader, LeavesTheBufferUntouchedWhenIdle)
{
    SwitchFader fader;
    std::vector<float> left { 0.3f, -0.7f, 1.5f, 1e-30f }, right { -0.1f, 0.0f, 2.0f, -3.0f };
    const auto l0 = left, r0 = right;
    float* ch[] = { left.data(), right.data() };

    // With no request pending, every sample, including a tiny value and negatives, must pass
    // unchanged.
    fader.process (ch, 2, 4, 48000.0, 0, 40.0);

    EXPECT_EQ (left, l0);
    EXPECT_EQ (right, r0);
}

TEST (SwitchFader, FadesOutHoldsAndFadesInWithTheRightSampleCountsAt48k)
{
    SwitchFader fader;
    const int number = fader.requestSwitch();

    auto out = run (fader, 512);
    EXPECT_GT (out[238], 0.0f);
    // Sample 239 is the 240th, the first silent one, and everything after it in the block stays
    // zero.
    EXPECT_EQ (out[239], 0.0f) << "silent after 240 samples (5 ms)";
    EXPECT_EQ (countLeadingZeros (out, 239), 512 - 239);
    // The fade-out never rises from one sample to the next.
    for (int i = 1; i < 240; ++i)
        ASSERT_LE (out[(size_t) i], out[(size_t) i - 1]);
    EXPECT_EQ (fader.acknowledged(), number) << "acknowledged at the end of the block";

    // Still pending: the output stays silent.
    EXPECT_EQ (countLeadingZeros (run (fader, 512)), 512);

    fader.markApplied (number);
    out = run (fader, 4096, 4096);
    // After markApplied the first 1920 samples stay silent before the gain rises.
    EXPECT_EQ (countLeadingZeros (out), 1920) << "40 ms hold";
    EXPECT_LT (out[1920 + 478], 1.0f);
    // Sample 1920 + 479 is the 480th after the hold and the first fully open one.
    EXPECT_EQ (out[1920 + 479], 1.0f) << "fully open 10 ms after the hold";
    EXPECT_FLOAT_EQ (fader.getGain(), 1.0f);

    for (int i = 1921; i < 1920 + 480; ++i)
        ASSERT_GE (out[(size_t) i], out[(size_t) i - 1]);
}

TEST (SwitchFader, FadeFactorIsARaisedCosine)
{
    SwitchFader fader;
    fader.requestSwitch();
    const auto out = run (fader, 240);
    // Half way down the gain is 0.5, and so is the raised-cosine factor.
    EXPECT_NEAR (out[119], 0.5f, 1e-5f);
    // After 60 of 240 samples the linear gain is 0.75, so the output is 0.5 - 0.5 cos (0.75 pi),
    // about 0.854.
    EXPECT_NEAR (out[59], 0.5f - 0.5f * std::cos (3.14159265f * 0.75f), 1e-5f);
}

TEST (SwitchFader, GivesUpAfterAQuarterSecondOfSilenceAndNeverFadesThatNumberAgain)
{
    SwitchFader fader;
    const int number = fader.requestSwitch();

    // One-sample blocks make the silence count exact.
    auto out = run (fader, 20000, 1);
    EXPECT_EQ (fader.getSettledSwitch(), number);
    // Silence starts at sample 239; after more than 12000 silent samples, a quarter second at 48
    // kHz, the fader settles the switch itself, then the 1920-sample hold follows.
    EXPECT_EQ (countLeadingZeros (out, 239), 12001 + 1920) << "more than 12000 silent samples, then the hold";
    EXPECT_EQ (out[239 + 12001 + 1920 + 479], 1.0f);

    // Open for good: the same number is not faded again, applied or not.
    out = run (fader, 2048);
    // A settled number stays open, so later blocks and a late markApplied leave the signal
    // untouched.
    EXPECT_EQ (countLeadingZeros (out), 0);
    EXPECT_EQ (out, std::vector<float> (2048, 1.0f));
    fader.markApplied (number);
    EXPECT_EQ (run (fader, 2048), std::vector<float> (2048, 1.0f));
}

TEST (SwitchFader, SampleRateZeroBehavesAs44100)
{
    SwitchFader a, b;
    a.requestSwitch();
    b.requestSwitch();
    // A zero or negative sample rate produces the same output as 44100 Hz.
    EXPECT_EQ (run (a, 1000, 256, 0.0), run (b, 1000, 256, 44100.0));
    a.markApplied (1);
    b.markApplied (1);
    EXPECT_EQ (run (a, 5000, 256, 0.0), run (b, 5000, 256, 44100.0));
    EXPECT_EQ (run (a, 5000, 256, -1.0), run (b, 5000, 256, 44100.0));
}

TEST (SwitchFader, NewRequestWhileFadingInFadesOutFromTheCurrentGain)
{
    SwitchFader fader;
    fader.requestSwitch();
    run (fader, 512);
    fader.markApplied (1);
    // 1920 hold samples plus 240 of the 480 fade-in samples leave the gain near half.
    auto out = run (fader, 1920 + 240, 4096); // hold, then half way open
    const float before = out.back();
    EXPECT_NEAR (before, 0.5f, 0.01f);

    fader.requestSwitch();
    out = run (fader, 512);
    EXPECT_LT (out[0], before);
    EXPECT_GT (out[0], before - 0.01f) << "no jump back to open or to silence";
    // From about 0.5, the fade-out rate of a full 240-sample ramp reaches zero in 120 samples.
    EXPECT_EQ (out[119], 0.0f) << "the remaining half of the gain takes 120 samples";
}

TEST (SwitchFader, AppliedBeforeSilenceTurnsAroundWithoutHold)
{
    SwitchFader fader;
    const int number = fader.requestSwitch();
    auto out = run (fader, 100);
    const float before = out.back();
    EXPECT_GT (before, 0.0f);
    // After 100 samples the fade-out has not finished, so nothing is acknowledged yet.
    EXPECT_NE (fader.acknowledged(), number);

    fader.markApplied (number);
    out = run (fader, 512);
    // Marking applied before silence turns the ramp upward at once, with no hold.
    EXPECT_GT (out[0], before);
    EXPECT_EQ (out[511], 1.0f);
}

TEST (SwitchFader, BlockCopiesKeepOneBlockConsistent)
{
    SwitchFader fader;
    fader.takeBlockCopies();
    // The request comes after the block's copies were taken, so the block that follows does not
    // see it.
    fader.requestSwitch(); // arrives during the block
    EXPECT_EQ (run (fader, 64), std::vector<float> (64, 1.0f));
    EXPECT_LT (run (fader, 64)[63], 1.0f) << "the next block sees the request";
}

TEST (SwitchFader, BypassedBlocksJumpWithoutRamp)
{
    SwitchFader fader;
    const int number = fader.requestSwitch();

    // Jumps straight to zero gain and acknowledges the pending number without a ramp.
    fader.jumpForBypassedBlock();
    EXPECT_EQ (fader.acknowledged(), number) << "acknowledged at once";
    EXPECT_EQ (fader.getGain(), 0.0f);
    EXPECT_EQ (countLeadingZeros (run (fader, 256)), 256) << "the next processed block starts silent";

    fader.markApplied (number);
    // Once applied, a bypassed block jumps straight back to full gain.
    fader.jumpForBypassedBlock();
    EXPECT_EQ (fader.getGain(), 1.0f);
    EXPECT_EQ (run (fader, 256), std::vector<float> (256, 1.0f)) << "the next processed block starts open";
}
