/*
 * Runs the last step of each chunk. Every channel goes through either the sidechain listen copy or
 * the soft clipper with optional delta subtraction, and then through the bypass crossfade toward
 * the dry input. processChannel reads the shared crossfade position without changing it. process
 * moves the position on once per chunk afterwards, so both channels follow the same ramp. The clip
 * flag latches when any channel's processed peak passes 1 and stays set until reset or
 * clearClipFlag.
 */
#include "core/dsp/OutputStage.h"
#include "core/dsp/VectorMaths.h"

#include <algorithm>
#include <cmath>

namespace vamor::dsp
{
OutputStage::OutputStage()
{
    setSampleRate (48000.0);
}

void OutputStage::setSampleRate (double sampleRate) noexcept
{
    // Example: at 48 kHz the step is 1/960, so 960 samples take the position from 0 to 1.
    step = (float) (1.0 / (sampleRate * 0.02)); // 20 ms from one end to the other
}

void OutputStage::reset (const EngineSettings& settings) noexcept
{
    position = settings.bypass ? 1.0f : 0.0f;
    clipFlag = false;
}

void OutputStage::process (float* const* out, const float* const* processed, const float* const* dry,
                           int numChannels, int numSamples, const EngineSettings& settings, float* ramp) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
        processChannel (out[ch], processed[ch], dry[ch], numSamples, settings, ramp);

    float pos = position;
    // Steps only while the position can still move. The loop repeats processChannel's per-sample
    // update, so the stored position ends where the channels' ramps ended.
    if (settings.bypass ? pos < 1.0f : pos > 0.0f)
    {
        for (int i = 0; i < numSamples; ++i)
            pos = settings.bypass ? std::min (pos + step, 1.0f) : std::max (pos - step, 0.0f);
    }
    position = pos;
}

void OutputStage::processChannel (float* out, const float* processed, const float* dry, int numSamples,
                                  const EngineSettings& settings, float* ramp) noexcept
{
    const float startPosition = position;
    const bool towardsDry = settings.bypass;
    const bool fullyDry = towardsDry && startPosition >= 1.0f;
    const bool fullyWet = ! towardsDry && startPosition <= 0.0f;
    const bool listening = settings.sidechainListen;
    const bool delta = settings.delta;
    // numSamples rounded down to a multiple of four; e.g. 37 gives 36. The remainder goes through
    // the scalar peak loop and the padded tail.
    const int full = numSamples & ~3;

    // u: the processed signal after the clipper and delta; written straight to
    // the output when no crossfade runs.
    float* u = fullyWet ? out : ramp;

    if (listening)
    {
        if (! fullyDry)
            std::copy_n (processed, numSamples, u);
    }
    else
    {
        // tanh z = (1 - e) / (1 + e) with e = exp (-2 z), z >= 0.
        const float kneeRange = 1.0f - softClipKnee;
        const Vec knee = splat (softClipKnee), width = splat (kneeRange), invWidth = splat (1.0f / kneeRange);
        // The constant is -2 log2(e), so exp2Fast returns exp(-2z) for the tanh.
        const Vec minusTwoLog2e = splat (-2.8853900817779268f), one = splat (1.0f), zero = splat (0.0f);
        auto shape = [&] (int n) noexcept
        {
            const Vec v = load (processed + n);
            const Vec mag = vabs (v);
            // z is the excess over the knee scaled by 1 / (1 - knee), so knee + width * tanh z
            // bends from the knee toward a ceiling of 1.
            const Vec e = exp2Fast (vmax (mag - knee, zero) * invWidth * minusTwoLog2e);
            const Vec clipped = knee + width * ((one - e) / (one + e));
            // The input's sign bit is put back on the clipped magnitude; samples at or below the
            // knee pass unchanged.
            const Vec result = mag > knee ? (Vec) ((IVec) clipped | ((IVec) v & (int32_t) 0x80000000)) : v;
            return delta ? load (dry + n) - result : result;
        };

        Vec peak = splat (0.0f);
        for (int n = 0; n < full; n += 4)
            peak = vmax (peak, vabs (load (processed + n)));
        float largest = std::max (std::max (peak[0], peak[1]), std::max (peak[2], peak[3]));
        for (int n = full; n < numSamples; ++n)
            largest = std::max (largest, std::abs (processed[n]));
        if (largest > 1.0f)
            clipFlag = true;

        if (! fullyDry)
        {
            // When the whole chunk stays at or below the knee, the shaper is skipped; shape would
            // return the same samples anyway.
            const bool clipping = largest > softClipKnee;
            auto write = [&] (int n, float* dest) noexcept
            {
                if (clipping)
                    store (dest, shape (n));
                else
                    store (dest, delta ? load (dry + n) - load (processed + n) : load (processed + n));
            };
            for (int n = 0; n < full; n += 4)
                write (n, u + n);
            if (full < numSamples)
            {
                // The inputs are padded to whole vectors.
                float tail[4];
                write (full, tail);
                std::copy (tail, tail + (numSamples - full), u + full);
            }
        }
    }

    if (fullyDry)
    {
        std::copy_n (dry, numSamples, out); // the input, bit for bit
        return;
    }
    if (fullyWet)
        return;

    float pos = startPosition;
    for (int n = 0; n < numSamples; ++n)
    {
        pos = towardsDry ? std::min (pos + step, 1.0f) : std::max (pos - step, 0.0f);
        // At the dry end the input comes back bit for bit, which the blend
        // formula alone does not guarantee in float.
        out[n] = pos >= 1.0f ? dry[n] : (dry[n] - u[n]) * pos + u[n];
    }
}
} // namespace vamor::dsp
