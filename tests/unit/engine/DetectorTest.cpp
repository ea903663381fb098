#include "core/dsp/Detector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using namespace vamor::dsp;

namespace
{
constexpr double rate = 48000.0;
constexpr int chunk = 128; // the engine's chunk: the most one call gets
constexpr double pi = 3.14159265358979323846;

// |H| of a biquad at a frequency, in dB.
double responseDb (const Biquad& c, double hz)
{
    const std::complex<double> z1 = std::polar (1.0, -2.0 * pi * hz / rate), z2 = z1 * z1;
    const auto h = ((double) c.b0 + (double) c.b1 * z1 + (double) c.b2 * z2) / (1.0 + (double) c.a1 * z1 + (double) c.a2 * z2);
    return 20.0 * std::log10 (std::abs (h));
}

// One biquad in transposed direct form II, sample by sample.
struct PlainBiquad
{
    Biquad c;
    float z1 = 0.0f, z2 = 0.0f;

    float operator() (float x)
    {
        const float y = c.b0 * x + z1;
        z1 = c.b1 * x - c.a1 * y + z2;
        z2 = c.b2 * x - c.a2 * y;
        return y;
    }
};

std::vector<float> noise (size_t n, uint32_t seed)
{
    std::vector<float> v (n);
    for (auto& x : v)
    {
        seed = seed * 1664525u + 1013904223u;
        x = (float) ((double) (seed >> 8) / 8388608.0 - 1.0);
    }
    return v;
}

// The detector signal of two channels, fed in calls of the given sizes.
std::array<std::vector<float>, 2> detect (Detector& d, const std::vector<float>& left, const std::vector<float>& right,
                                          bool hf, const std::vector<int>& sizes)
{
    std::array<std::vector<float>, 2> out { std::vector<float> (left.size()), std::vector<float> (left.size()) };
    float detected[2][chunk], level[2][chunk];
    size_t pos = 0;
    for (size_t k = 0; pos < left.size(); ++k)
    {
        const int n = (int) std::min ((size_t) sizes[k % sizes.size()], left.size() - pos);
        const float* source[2] = { left.data() + pos, right.data() + pos };
        float* det[2] = { detected[0], detected[1] };
        float* lev[2] = { level[0], level[1] };
        if (hf)
            d.filter<2, true, false> (source, det, lev, n);
        else
            d.filter<2, false, false> (source, det, lev, n);
        for (int ch = 0; ch < 2; ++ch)
            std::copy_n (detected[ch], n, out[(size_t) ch].begin() + (std::ptrdiff_t) pos);
        pos += (size_t) n;
    }
    return out;
}
} // namespace

TEST (DetectorFilters, HighPassAndShelfHaveTheirCornerGains)
{
    struct Row
    {
        double hz, expectedDb, toleranceDb;
    };
    // Second-order Butterworth: -3 dB at the corner, 12 dB per octave below.
    for (float corner : { 10.0f, 30.0f, 120.0f, 250.0f })
    {
        const auto hp = highPassCoefficients (rate, corner);
        const Row rows[] = { { corner, -3.01, 0.02 }, { corner * 0.25, -24.1, 0.3 }, { corner * 8.0, 0.0, 0.01 },
                             { 10000.0, 0.0, 0.001 } };
        for (const auto& r : rows)
            EXPECT_NEAR (responseDb (hp, r.hz), r.expectedDb, r.toleranceDb) << corner << " Hz high-pass at " << r.hz;
    }

    // +10 dB above 3 kHz, half of it at 3 kHz, nothing in the low end.
    const auto shelf = highShelfCoefficients (rate);
    const Row shelfRows[] = { { 50.0, 0.0, 0.02 }, { 3000.0, 5.0, 0.05 }, { 20000.0, 10.0, 0.1 } };
    for (const auto& r : shelfRows)
        EXPECT_NEAR (responseDb (shelf, r.hz), r.expectedDb, r.toleranceDb) << "shelf at " << r.hz;
}

TEST (DetectorFilters, EachChannelIsTheHighPassThenTheShelfWhateverTheCallSizes)
{
    // The shelf runs one sample behind the high-pass in the same vector, which
    // takes special first and last samples in every call.
    const auto left = noise (4000, 1u), right = noise (4000, 2u);
    for (bool hf : { false, true })
    {
        SCOPED_TRACE (hf ? "with shelf" : "high-pass only");
        PlainBiquad hp[2] = { { highPassCoefficients (rate, 120.0f) }, { highPassCoefficients (rate, 120.0f) } };
        PlainBiquad shelf[2] = { { highShelfCoefficients (rate) }, { highShelfCoefficients (rate) } };

        Detector whole;
        whole.setSampleRate (rate);
        whole.setParameters (120.0f, hf, false, 0.0f);
        const auto reference = detect (whole, left, right, hf, { chunk });

        for (size_t i = 0; i < left.size(); ++i)
        {
            const float x[2] = { left[i], right[i] };
            for (int ch = 0; ch < 2; ++ch)
            {
                const float expected = hf ? shelf[ch] (hp[ch] (x[ch])) : hp[ch] (x[ch]);
                ASSERT_NEAR (reference[(size_t) ch][i], expected, 1e-6f) << "channel " << ch << " sample " << i;
            }
        }

        for (const std::vector<int>& sizes : { std::vector<int> { 1 }, { 2 }, { 3, 1, 5 }, { 127, 1, 64 } })
        {
            Detector split;
            split.setSampleRate (rate);
            split.setParameters (120.0f, hf, false, 0.0f);
            EXPECT_EQ (detect (split, left, right, hf, sizes), reference) << "first call size " << sizes[0];
        }
    }
}

TEST (DetectorLevels, PeakAndAverageInDecibels)
{
    Detector d;
    d.setSampleRate (rate);
    d.setParameters (10.0f, false, false, 0.0f);

    // The peak level is 20 log10 |d| (floor 1e-9) across the whole range.
    float detected[chunk], level[chunk];
    for (int i = 0; i < chunk; ++i)
        detected[i] = (i % 2 == 0 ? 1.0f : -1.0f) * std::pow (10.0f, -9.5f + 10.5f * (float) i / chunk);
    const float* det[1] = { detected };
    float* lev[1] = { level };
    d.measure<Vec, 1, false> (det, lev, chunk);
    for (int i = 0; i < chunk; ++i)
        ASSERT_NEAR (level[i], 20.0f * std::log10 (std::max (std::abs (detected[i]), 1.0e-9f)), 1e-4f) << detected[i];

    // The average of a steady sine settles at its RMS level; silence at -180 dB.
    for (float amplitude : { 0.0f, 0.001f, 0.5f, 1.0f })
    {
        Detector averaging;
        averaging.setSampleRate (rate);
        averaging.setParameters (10.0f, false, true, 0.0f);
        float input[chunk];
        float* out[1] = { detected };
        const float* in[1] = { input };
        for (int block = 0; block < 100; ++block) // 0.27 s: far beyond the 6 ms average and the 10 Hz high-pass
        {
            for (int i = 0; i < chunk; ++i)
                input[i] = amplitude * (float) std::sin (2.0 * pi * 1000.0 * (block * chunk + i) / rate);
            averaging.filter<1, false, true> (in, out, lev, chunk);
            averaging.measure<Vec, 1, true> (det, lev, chunk);
        }
        const float expected = amplitude > 0.0f ? 20.0f * std::log10 (amplitude / std::sqrt (2.0f)) : -180.0f;
        for (int i = 0; i < chunk; ++i)
            ASSERT_NEAR (level[i], expected, 0.1f) << "amplitude " << amplitude;
    }
}
