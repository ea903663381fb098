#pragma once

#include "core/dsp/GainComputer.h"
#include "core/dsp/VectorMaths.h"

#include <algorithm>

namespace vamor::dsp
{
// The gain reduction's attack and release: it follows the gain computer's
// target within 22 microseconds one way and at a linear 20 dB per release time
// the other (SLAM: four times faster while the reduction stands more than 1 dB
// above its 300 ms average, with smart release). Attack is more reduction in
// SLAM and less (opening) in EXPAND and GATE.
class Ballistics
{
public:
    struct ChannelState
    {
        float gainReduction = 0.0f; // dB
        float slowAverage = 0.0f;   // dB
    };

    Ballistics();

    void setSampleRate (double sampleRate);
    void setParameters (float releaseSeconds, bool smartRelease) noexcept;
    void reset() noexcept;

    // Writes each sample's reduction for 1 or 2 channels of levels (dB) and
    // returns the larger of blockMax and the largest reduction written.
    float process (GainComputer& computer, const float* const* level, float* const* reduction,
                   int numChannels, int numSamples, float blockMax) noexcept;

    template <int mode, bool smart, int numChannels>
    float run (GainComputer& computer, const float* const* level, float* const* reduction,
               int numSamples, float blockMax) noexcept;

    const ChannelState& state (int channel) const noexcept { return channels[channel]; }

private:
    double sampleRate = 48000.0;
    float attackCoeff = 0.0f, slowAverageCoeff = 0.0f;
    float release = 0.3f, releaseSlope = 0.0f; // seconds to recover 20 dB, dB per sample
    bool useSmartRelease = true;
    ChannelState channels[2];
};

VAMOR_INLINE float Ballistics::process (GainComputer& computer, const float* const* level, float* const* reduction,
                                        int numChannels, int numSamples, float blockMax) noexcept
{
    switch (computer.getMode() * 4 + (useSmartRelease ? 2 : 0) + (numChannels - 1))
    {
        case slam * 4 + 0:   return run<slam, false, 1> (computer, level, reduction, numSamples, blockMax);
        case slam * 4 + 1:   return run<slam, false, 2> (computer, level, reduction, numSamples, blockMax);
        case slam * 4 + 2:   return run<slam, true, 1> (computer, level, reduction, numSamples, blockMax);
        case slam * 4 + 3:   return run<slam, true, 2> (computer, level, reduction, numSamples, blockMax);
        case expand * 4 + 0:
        case expand * 4 + 2: return run<expand, false, 1> (computer, level, reduction, numSamples, blockMax);
        case expand * 4 + 1:
        case expand * 4 + 3: return run<expand, false, 2> (computer, level, reduction, numSamples, blockMax);
        case gate * 4 + 0:
        case gate * 4 + 2:   return run<gate, false, 1> (computer, level, reduction, numSamples, blockMax);
        case gate * 4 + 1:
        case gate * 4 + 3:   return run<gate, false, 2> (computer, level, reduction, numSamples, blockMax);
        default:
            // Any other mode reduces nothing; the reduction still releases.
            if (numChannels == 2)
                return run<-1, false, 2> (computer, level, reduction, numSamples, blockMax);
            return run<-1, false, 1> (computer, level, reduction, numSamples, blockMax);
    }
}

template <int mode, bool smart, int numChannels>
VAMOR_INLINE float Ballistics::run (GainComputer& computer, const float* const* level, float* const* reduction,
                                    int numSamples, float blockMax) noexcept
{
    const float threshold = computer.thresholdDb();
    const float range = computer.getRangeDb();
    const float attack = attackCoeff, keep = 1.0f - attackCoeff;
    const float slope = releaseSlope, slowCoeff = slowAverageCoeff;

    if constexpr (mode == expand)
    {
        // Both channels as lanes of one vector, without branches: on music the
        // choice between attack and release changes too often to predict.
        auto& c0 = channels[0];
        auto& c1 = channels[numChannels - 1];
        const float* l0 = level[0];
        const float* l1 = level[numChannels - 1];
        float* r0 = reduction[0];
        float* r1 = reduction[numChannels - 1];
        Vec prev { c0.gainReduction, c1.gainReduction, 0.0f, 0.0f };
        Vec slowAvg { c0.slowAverage, c1.slowAverage, 0.0f, 0.0f };
        Vec peak = splat (blockMax);
        const Vec t = splat (threshold), rangeV = splat (range);
        const Vec attackV = splat (attack), keepV = splat (keep), slopeV = splat (slope), slowCoeffV = splat (slowCoeff);

        for (int n = 0; n < numSamples; ++n)
        {
            const Vec target = GainComputer::expandCurve (Vec { l0[n], l1[n], 0.0f, 0.0f }, t, rangeV);
            const Vec gr = target <= prev ? prev * keepV + target * attackV : vmin (prev + slopeV, target);
            prev = gr;
            r0[n] = gr[0];
            if (numChannels == 2)
                r1[n] = gr[1];
            peak = vmax (peak, gr);
            slowAvg += (gr - slowAvg) * slowCoeffV;
        }

        c0.gainReduction = prev[0];
        c0.slowAverage = slowAvg[0];
        if (numChannels == 2)
        {
            c1.gainReduction = prev[1];
            c1.slowAverage = slowAvg[1];
            return std::max (peak[0], peak[1]);
        }
        return peak[0];
    }
    else
    {
        float prev[2], slowAvg[2];
        bool open[2];
        for (int i = 0; i < numChannels; ++i)
        {
            prev[i] = channels[i].gainReduction;
            slowAvg[i] = channels[i].slowAverage;
            open[i] = computer.gateFlag (i);
        }

        for (int n = 0; n < numSamples; ++n)
        {
            for (int i = 0; i < numChannels; ++i)
            {
                const float l = level[i][n];
                float gr;
                if constexpr (mode == slam)
                {
                    const float target = GainComputer::slamCurve (l, threshold);
                    float step = slope;
                    if (smart && prev[i] > slowAvg[i] + 1.0f)
                        step *= 4.0f;
                    // prev + (target - prev) a, written so the recursion is one multiply-add long.
                    gr = target > prev[i] ? prev[i] * keep + target * attack : std::max (prev[i] - step, target);
                }
                else
                {
                    float target = 0.0f;
                    if constexpr (mode == gate)
                        target = GainComputer::gateCurve (l, threshold, range, open[i]);
                    gr = target <= prev[i] ? prev[i] * keep + target * attack : std::min (prev[i] + slope, target);
                }
                prev[i] = gr;
                reduction[i][n] = gr;
                blockMax = std::max (blockMax, gr);
                slowAvg[i] += (gr - slowAvg[i]) * slowCoeff;
            }
        }

        for (int i = 0; i < numChannels; ++i)
        {
            channels[i].gainReduction = prev[i];
            channels[i].slowAverage = slowAvg[i];
            computer.gateFlag (i) = open[i];
        }
        return blockMax;
    }
}
} // namespace vamor::dsp
