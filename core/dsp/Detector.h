#pragma once

#include "core/dsp/Coefficients.h"
#include "core/dsp/VectorMaths.h"

namespace vamor::dsp
{
// The level the gain computer sees: the sidechain (or main) signal through a
// high-pass and, optionally, a +10 dB shelf above 3 kHz, measured as its peak
// or its 6 ms mean square, in dB, with the channels linked toward the louder.
class Detector
{
public:
    struct ChannelState
    {
        float hp1 = 0.0f, hp2 = 0.0f;       // high-pass state words
        float shelf1 = 0.0f, shelf2 = 0.0f; // HF shelf state words
        float meanSquare = 0.0f;
    };

    Detector();

    // The shelf and the averaging time; the high-pass is made again at the next setParameters.
    void setSampleRate (double sampleRate);
    // The filter state is kept when only the high-pass frequency changes.
    void setParameters (float highPassHz, bool hfEmphasis, bool averaging, float link);
    void reset() noexcept;

    // Filters 1 or 2 channels of `source` into `detector` (the signal the listen
    // output plays) and writes each channel's level in dB into `level`. The
    // output arrays are padded to whole vectors of V.
    template <typename V>
    void process (const float* const* source, float* const* detector, float* const* level,
                  int numChannels, int numSamples) noexcept;

    // The two steps of process, for one layout: the filters (and the mean square
    // into `level` when averaging), then the level in dB and the stereo link.
    template <int numChannels, bool hf, bool averaging>
    void filter (const float* const* source, float* const* detector, float* const* level, int numSamples) noexcept;
    template <typename V, int numChannels, bool averaging>
    void measure (const float* const* detector, float* const* level, int numSamples) const noexcept;

    const ChannelState& state (int channel) const noexcept { return channels[channel]; }

private:
    double sampleRate = 48000.0;
    Biquad highPass, shelf;
    float averagingCoeff = 0.0f;
    float highPassMadeForHz = -1.0f; // -1: none yet
    bool shelfOn = false, averagingOn = false;
    float linkAmount = 1.0f;
    ChannelState channels[2];
};

template <typename V>
VAMOR_INLINE void Detector::process (const float* const* source, float* const* detector, float* const* level,
                                     int numChannels, int numSamples) noexcept
{
    switch ((numChannels - 1) * 4 + (shelfOn ? 2 : 0) + (averagingOn ? 1 : 0))
    {
        case 0:  filter<1, false, false> (source, detector, level, numSamples); measure<V, 1, false> (detector, level, numSamples); break;
        case 1:  filter<1, false, true> (source, detector, level, numSamples); measure<V, 1, true> (detector, level, numSamples); break;
        case 2:  filter<1, true, false> (source, detector, level, numSamples); measure<V, 1, false> (detector, level, numSamples); break;
        case 3:  filter<1, true, true> (source, detector, level, numSamples); measure<V, 1, true> (detector, level, numSamples); break;
        case 4:  filter<2, false, false> (source, detector, level, numSamples); measure<V, 2, false> (detector, level, numSamples); break;
        case 5:  filter<2, false, true> (source, detector, level, numSamples); measure<V, 2, true> (detector, level, numSamples); break;
        case 6:  filter<2, true, false> (source, detector, level, numSamples); measure<V, 2, false> (detector, level, numSamples); break;
        default: filter<2, true, true> (source, detector, level, numSamples); measure<V, 2, true> (detector, level, numSamples); break;
    }
}

// One vector carries all four filters: lanes 0 and 1 the high-pass of each
// channel, lanes 2 and 3 the shelf of each channel, one sample behind so its
// input is the high-pass output of the step before. Each lane does exactly the
// scalar arithmetic of transposed direct form II.
template <int numChannels, bool hf, bool averaging>
VAMOR_INLINE void Detector::filter (const float* const* source, float* const* detector, float* const* level,
                                    int numSamples) noexcept
{
    const Biquad& hp = highPass;
    const Biquad& hs = shelf;
    const Vec b0 { hp.b0, hp.b0, hs.b0, hs.b0 }, b1 { hp.b1, hp.b1, hs.b1, hs.b1 };
    const Vec b2 { hp.b2, hp.b2, hs.b2, hs.b2 }, a1 { hp.a1, hp.a1, hs.a1, hs.a1 };
    const Vec a2 { hp.a2, hp.a2, hs.a2, hs.a2 };
    auto& c0 = channels[0];
    auto& c1 = channels[numChannels - 1];
    Vec z1 { c0.hp1, c1.hp1, c0.shelf1, c1.shelf1 };
    Vec z2 { c0.hp2, c1.hp2, c0.shelf2, c1.shelf2 };
    const float* s0 = source[0];
    const float* s1 = source[numChannels - 1];
    float* det0 = detector[0];
    float* det1 = detector[numChannels - 1];

    auto step = [&] (Vec in) noexcept
    {
        Vec p0 = b0 * in, p1 = b1 * in, p2 = b2 * in;
        VAMOR_ROUNDED (p0);
        VAMOR_ROUNDED (p1);
        VAMOR_ROUNDED (p2);
        const Vec d = p0 + z1;
        Vec q1 = a1 * d, q2 = a2 * d;
        VAMOR_ROUNDED (q1);
        VAMOR_ROUNDED (q2);
        z1 = p1 - q1 + z2;
        z2 = p2 - q2;
        return d;
    };

    if constexpr (hf)
    {
        if (numSamples > 0)
        {
            // First sample: high-pass lanes only.
            const Vec keep1 = z1, keep2 = z2;
            Vec d = step (Vec { s0[0], s1[0], 0.0f, 0.0f });
            z1 = __builtin_shufflevector (z1, keep1, 0, 1, 6, 7);
            z2 = __builtin_shufflevector (z2, keep2, 0, 1, 6, 7);
            for (int n = 1; n < numSamples; ++n)
            {
                d = step (__builtin_shufflevector (Vec { s0[n], s1[n], 0.0f, 0.0f }, d, 0, 1, 4, 5));
                det0[n - 1] = d[2];
                det1[n - 1] = d[3];
            }
            // Last sample: shelf lanes only.
            const Vec hold1 = z1, hold2 = z2;
            d = step (__builtin_shufflevector (d, d, 0, 1, 0, 1));
            z1 = __builtin_shufflevector (hold1, z1, 0, 1, 6, 7);
            z2 = __builtin_shufflevector (hold2, z2, 0, 1, 6, 7);
            det0[numSamples - 1] = d[2];
            det1[numSamples - 1] = d[3];
        }
        c0.shelf1 = z1[2];
        c0.shelf2 = z2[2];
        if (numChannels == 2)
        {
            c1.shelf1 = z1[3];
            c1.shelf2 = z2[3];
        }
    }
    else
    {
        for (int n = 0; n < numSamples; ++n)
        {
            const Vec d = step (Vec { s0[n], s1[n], 0.0f, 0.0f });
            det0[n] = d[0];
            det1[n] = d[1];
        }
    }
    c0.hp1 = z1[0];
    c0.hp2 = z2[0];
    if (numChannels == 2)
    {
        c1.hp1 = z1[1];
        c1.hp2 = z2[1];
    }

    if constexpr (averaging)
    {
        const float avg = averagingCoeff;
        float ms[2] = { channels[0].meanSquare, channels[1].meanSquare };
        for (int n = 0; n < numSamples; ++n)
        {
            for (int i = 0; i < numChannels; ++i)
            {
                const float d = detector[i][n];
                float square = d * d;
                VAMOR_ROUNDED (square);
                float rise = (square - ms[i]) * avg;
                VAMOR_ROUNDED (rise);
                ms[i] += rise;
                level[i][n] = ms[i];
            }
        }
        for (int i = 0; i < numChannels; ++i)
            channels[i].meanSquare = ms[i];
    }
}

// 10 log10 (mean square) or 20 log10 |d|, both as a multiple of log2, then the link.
template <typename V, int numChannels, bool averaging>
VAMOR_INLINE void Detector::measure (const float* const* detector, float* const* level, int numSamples) const noexcept
{
    constexpr int lanes = lanesOf<V>;
    const int padded = paddedTo<V> (numSamples);
    for (int i = 0; i < numChannels; ++i)
    {
        float* lev = level[i];
        const float* det = detector[i];
        if constexpr (averaging)
        {
            for (int n = 0; n < padded; n += lanes)
                store (lev + n, 3.0102999566398120f * log2Fast (vmax (load<V> (lev + n), splat<V> (1.0e-18f))));
        }
        else
        {
            for (int n = 0; n < padded; n += lanes)
                store (lev + n, 6.0205999132796240f * log2Fast (vmax (vabs (load<V> (det + n)), splat<V> (1.0e-9f))));
        }
    }

    if constexpr (numChannels == 2)
    {
        float* l0 = level[0];
        float* l1 = level[1];
        for (int n = 0; n < padded; n += lanes)
        {
            const V a = load<V> (l0 + n), b = load<V> (l1 + n);
            const V m = vmax (a, b);
            store (l0 + n, a + (m - a) * linkAmount);
            store (l1 + n, b + (m - b) * linkAmount);
        }
    }
}
} // namespace vamor::dsp
