/*
 * makeParams turns EngineSettings into EngineParams, clamping mode, amount and mix and applying
 * the delta overrides. Engine is prepared once, then receives setBlockSettings and process for
 * every block. process copies the dry input and, in mid or side mode, encodes to M/S and runs core
 * on one channel. It then applies per-sample soft clipping, delta and a 20 ms bypass crossfade.
 * core filters the detector signal, measures its level, links the channels, runs the gain computer
 * and attack/release ballistics, and applies gain, colour, mix and output; grOut and clip expose
 * the per-block results.
 */
#pragma once

#include "core/dsp/EngineSettings.h"

#include <algorithm>
#include <cmath>
#include <vector>

// A deliberately plain, per-sample model of the dynamics engine, written from the
// formulas alone (no shared code with the engine): every step in the order the
// engine's contract states it, coefficients in double, samples in float, pow and
// log10 as written. The engine may restructure its arithmetic but must stay within
// a small tolerance of this model.
namespace reference
{
// Delta forces mix 1 and 0 dB output and turns off auto-gain and listen. A zero or negative HPF
// frequency becomes 10 Hz.
inline EngineParams makeParams (const EngineSettings& s)
{
    EngineParams p;
    p.mode = std::clamp (s.mode, 0, 2);
    p.amount = std::clamp (s.amount, 0.0f, 10.0f);
    // Range, release and link pass through unclamped. Release is floored at 0.01 s later, in
    // setParameters.
    p.rangeDb = s.rangeDb;
    p.release = s.release;
    p.slowDetector = s.slowDetector;
    p.hfDetect = s.hfDetect;
    p.hpfHz = s.sidechainHpfHz > 0.0f ? s.sidechainHpfHz : 10.0f;
    p.externalSidechain = s.externalSidechain;
    p.smartRelease = s.smartRelease;
    p.link = s.link;
    p.mix = s.delta ? 1.0f : std::clamp (s.mix, 0.0f, 1.0f);
    p.outputDb = s.delta ? 0.0f : s.outputDb;
    p.autoGain = s.autoGain && ! s.delta;
    p.colour = s.colour;
    p.listen = s.sidechainListen && ! s.delta;
    return p;
}

class Engine
{
public:
    // Largest gain reduction in dB reached during the most recently processed block.
    float grOut = 0.0f;
    // Latches true. It is assigned only in process, and only ever to true.
    bool clip = false;

    void prepare (double rate, int maxBlock, const EngineSettings& s)
    {
        // The buffers hold maxBlock samples (at least 1), and process handles at most that many
        // samples per call.
        const auto n = (size_t) std::max (1, maxBlock);
        dry[0].assign (n, 0.0f);
        dry[1].assign (n, 0.0f);
        other.assign (n, 0.0f);
        // A full bypass fade takes 20 ms; at 48 kHz the position moves 1/960 per sample.
        xfStep = (float) (1.0 / (rate * 0.02));
        settings = s;
        // p must hold the new settings first, because setSampleRate recomputes rate-dependent
        // coefficients from p. It then clears filter and detector state and snaps the smoothed
        // values to their targets.
        setParameters (makeParams (s));
        setSampleRate (rate);
        // Starts fully wet, or fully dry if prepared bypassed, so no fade runs at the start.
        xfPos = s.bypass ? 1.0f : 0.0f;
        grOut = 0.0f;
    }

    // The processor's per-block call pair.
    void setBlockSettings (const EngineSettings& s)
    {
        settings = s;
        setParameters (makeParams (s));
    }

    void process (float* const* ch, int numChannels, int numSamples, const float* const* sc, int numSc)
    {
        // Samples beyond the prepared buffer size are left as they are.
        const int n = std::clamp (numChannels, 1, 2);
        const int m = std::min (numSamples, (int) dry[0].size());

        // The dry copy is taken before mid/side encoding, so the bypass crossfade and delta use
        // the original channels.
        for (int c = 0; c < n; ++c)
            for (int i = 0; i < m; ++i)
                dry[c][(size_t) i] = ch[c][i];

        const bool scUsed = settings.externalSidechain && sc != nullptr && numSc > 0;
        const float* scp[2] = { nullptr, nullptr };
        if (scUsed)
        {
            scp[0] = sc[0];
            // A mono sidechain feeds both detector channels.
            scp[1] = numSc > 1 ? sc[1] : sc[0];
        }

        // Encodes M=(L+R)/2 and S=(L-R)/2, processes the chosen one as a single channel with the
        // other parked in other, then decodes L=M+S and R=M-S. For example, L=1 and R=0.5 give
        // M=0.75 and S=0.25, which decode back to 1 and 0.5.
        if (n == 2 && (settings.stereoMode == 1 || settings.stereoMode == 2))
        {
            const bool midMode = settings.stereoMode == 1;
            for (int i = 0; i < m; ++i)
            {
                const float M = (ch[0][i] + ch[1][i]) / 2.0f;
                const float S = (ch[0][i] - ch[1][i]) / 2.0f;
                ch[0][i] = midMode ? M : S;
                other[(size_t) i] = midMode ? S : M;
            }
            core (ch, scUsed ? scp : nullptr, 1, m);
            for (int i = 0; i < m; ++i)
            {
                const float M = midMode ? ch[0][i] : other[(size_t) i];
                const float S = midMode ? other[(size_t) i] : ch[0][i];
                ch[0][i] = M + S;
                ch[1][i] = M - S;
            }
        }
        else
        {
            core (ch, scUsed ? scp : nullptr, n, m);
        }

        // Each channel restarts the crossfade from the same xfPos and advances it over the same
        // number of samples, so every channel ends at the same position.
        float end = xfPos;
        for (int c = 0; c < n; ++c)
        {
            float pos = xfPos;
            for (int i = 0; i < m; ++i)
            {
                // The position moves before the sample is mixed: toward 1 when bypassed, toward 0
                // otherwise, clamped to [0, 1].
                pos = settings.bypass ? std::min (pos + xfStep, 1.0f) : std::max (pos - xfStep, 0.0f);
                const float d = dry[c][(size_t) i];
                float u = ch[c][i];
                if (! settings.sidechainListen)
                {
                    if (std::fabs (u) > 1.0f)
                        clip = true;
                    // Above 0.794, tanh squashes the excess into the remaining 0.206 of headroom.
                    // For example, |u| = 1.0 becomes 0.794 + 0.206*tanh(1) ≈ 0.951.
                    if (std::fabs (u) > 0.794f)
                    {
                        const float w = 1.0f - 0.794f;
                        const float mag = 0.794f + w * std::tanh ((std::fabs (u) - 0.794f) / w);
                        u = u < 0.0f ? -mag : mag;
                    }
                    // Delta outputs what processing removed: the dry signal minus the clipped wet
                    // signal.
                    if (settings.delta)
                        u = d - u;
                }
                // Position 0 gives the wet u, position 1 gives the dry d, and values between blend
                // linearly.
                ch[c][i] = (d - u) * pos + u;
            }
            end = pos;
        }
        xfPos = end;

        // Publishes this block's peak reduction and restarts the running maximum for the next
        // block.
        grOut = blockMax;
        blockMax = 0.0f;
    }

private:
    // Biquad coefficients normalised so that a0 is 1.
    struct Coeffs
    {
        float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    };

    double sr = 48000.0;
    EngineParams p;
    EngineSettings settings;
    Coeffs hp, hs;
    // Per-channel transposed direct-form-II states for the highpass and the shelf.
    float hpState[2][2] {}, hsState[2][2] {};
    float cAttack = 0, cAvg = 0, cSlow = 0, releaseSlope = 0, cSmooth = 0;
    float lastHp = -1.0f;
    // The t values are targets set by setParameters; the v values are smoothed toward them once
    // per sample with cSmooth.
    float tOut = 1, tMix = 1, tMakeUp = 0, tAmount = 0;
    float vOut = 1, vMix = 1, vMakeUp = 0, vAmount = 0;
    // Per-channel state: mean square, current reduction, slow average of the reduction, and the
    // colour DC blocker's previous input and output.
    float ms[2] {}, gr[2] {}, slow[2] {}, nPrev[2] {}, dcI[2] {};
    float pole = 0;
    // Per-channel gate state, used only in mode 2.
    bool open[2] { true, true };
    std::vector<float> dry[2], other;
    float xfPos = 0, xfStep = 0;
    float blockMax = 0;

    void setSampleRate (double rate)
    {
        sr = rate;
        // One-pole coefficients of the form 1-exp(-1/(rate*tau)): 6 ms averaging, 22 µs attack, a
        // 300 ms slow tracker and 20 ms smoothing. At 48 kHz the attack coefficient is about 0.61.
        cAvg = (float) (1.0 - std::exp (-1.0 / (rate * 0.006)));
        cAttack = (float) (1.0 - std::exp (-1.0 / (rate * 0.000022)));
        cSlow = (float) (1.0 - std::exp (-1.0 / (rate * 0.3)));
        cSmooth = (float) (1.0 - std::exp (-1.0 / (rate * 0.02)));
        const double pi = 3.14159265358979323846;
        // Pole of the colour path's DC blocker, at 10 Hz.
        pole = (float) std::exp (-2.0 * pi * 10.0 / rate);

        // High-shelf biquad at 3 kHz. The high-frequency gain is A² = 10^0.5, about +10 dB.
        const double A = std::pow (10.0, 0.25);
        const double w0 = 2.0 * pi * 3000.0 / rate;
        const double alpha = std::sin (w0) / 2.0 * std::sqrt (2.0);
        const double cw = std::cos (w0), sA = std::sqrt (A);
        const double a0 = (A + 1) - (A - 1) * cw + 2 * sA * alpha;
        hs.b0 = (float) (A * ((A + 1) + (A - 1) * cw + 2 * sA * alpha) / a0);
        hs.b1 = (float) (-2 * A * ((A - 1) + (A + 1) * cw) / a0);
        hs.b2 = (float) (A * ((A + 1) + (A - 1) * cw - 2 * sA * alpha) / a0);
        hs.a1 = (float) (2 * ((A - 1) - (A + 1) * cw) / a0);
        hs.a2 = (float) (((A + 1) - (A - 1) * cw - 2 * sA * alpha) / a0);

        // Forces the highpass to be redesigned for the new rate, since setParameters redesigns it
        // only when the frequency changes.
        lastHp = -1.0f;
        setParameters (p);

        for (int c = 0; c < 2; ++c)
        {
            hpState[c][0] = hpState[c][1] = hsState[c][0] = hsState[c][1] = 0;
            ms[c] = gr[c] = slow[c] = nPrev[c] = dcI[c] = 0;
            open[c] = true;
        }
        // The smoothed values jump to their targets, so a fresh prepare starts without a glide.
        vOut = tOut;
        vMix = tMix;
        vMakeUp = tMakeUp;
        vAmount = tAmount;
    }

    void setParameters (const EngineParams& np)
    {
        // Read before p is overwritten so that a mode change can be detected below.
        const int previousMode = p.mode;
        p = np;
        // Release rate in dB per sample: 20 dB over the release time, floored at 10 ms. For
        // example, 0.05 s at 48 kHz gives about 0.0083, and 0.001 s is treated as 0.01 s, giving
        // about 0.042.
        releaseSlope = (float) (20.0 / (std::max (0.01, (double) p.release) * sr));
        if (p.hpfHz != lastHp)
        {
            const double pi = 3.14159265358979323846;
            // Second-order highpass with alpha = sin(w)/(2·0.7071).
            const double w = 2.0 * pi * p.hpfHz / sr;
            const double alpha = std::sin (w) / 1.4142;
            const double m = 1.0 / (1.0 + alpha);
            hp.b0 = hp.b2 = (float) ((1.0 + std::cos (w)) / 2.0 * m);
            hp.b1 = (float) (-(1.0 + std::cos (w)) * m);
            hp.a1 = (float) (-2.0 * std::cos (w) * m);
            hp.a2 = (float) ((1.0 - alpha) * m);
            lastHp = p.hpfHz;
        }
        // Converts the output level from dB to linear, so 6 dB becomes about 1.995.
        tOut = std::pow (10.0f, p.outputDb * 0.05f);
        tMix = std::clamp (p.mix, 0.0f, 1.0f);
        tAmount = std::clamp (p.amount / 10.0f, 0.0f, 1.0f);
        // Auto make-up is 6 dB per amount point, only in mode 0 and only without an external
        // sidechain. Amount 5 gives 30 dB.
        tMakeUp = (p.mode == 0 && p.autoGain && ! p.externalSidechain) ? 6.0f * p.amount : 0.0f;
        // On a mode change the gates reopen and make-up jumps straight to its new target instead
        // of gliding.
        if (p.mode != previousMode)
        {
            open[0] = open[1] = true;
            vMakeUp = tMakeUp;
        }
    }

    // In mode 0 the threshold falls 6 dB per amount point from 0 dB; in the other modes it rises
    // from -60 dB. Amount 5 gives -30 dB either way.
    float threshold() const { return p.mode == 0 ? -6.0f * p.amount : 6.0f * p.amount - 60.0f; }

    // Returns the target reduction in dB for a level in dB. Mode 2 reads and updates open[c], so
    // calls must be made in sample order.
    float computer (float level, int c)
    {
        const float T = threshold();
        if (p.mode == 0)
        {
            // A 2 dB-wide quadratic knee: x = -1 gives 0, x = 0 gives 0.25 and x = 1 gives 1,
            // joining the linear part above.
            const float x = level - T;
            if (x <= -1.0f)
                return 0.0f;
            if (x < 1.0f)
                return (x + 1.0f) * (x + 1.0f) / 4.0f;
            return x;
        }
        if (p.mode == 1)
            return T - level > 0.0f ? std::min (T - level, p.rangeDb) : 0.0f;
        if (p.mode == 2)
        {
            // A closed gate reduces by 19 dB per dB below the threshold, at least 76 dB, capped by
            // the range. With a range of 40 it is always 40.
            const float closed = std::min (19.0f * std::max (4.0f, T - level), p.rangeDb);
            // Hysteresis: an open gate closes only below T-4, and a closed gate reopens only above
            // T.
            if (open[c])
            {
                if (level < T - 4.0f)
                {
                    open[c] = false;
                    return closed;
                }
                return 0.0f;
            }
            if (level > T)
            {
                open[c] = true;
                return 0.0f;
            }
            return closed;
        }
        return 0.0f;
    }

    void core (float* const* ch, const float* const* sc, int numChannels, int numSamples)
    {
        const int c = std::clamp (numChannels, 1, 2);
        const bool useSc = p.externalSidechain && sc != nullptr;

        for (int n = 0; n < numSamples; ++n)
        {
            float d[2] {}, L[2] {};
            for (int i = 0; i < c; ++i)
            {
                // The detector uses the sidechain when one is in use, otherwise the channel
                // itself, and passes it through the highpass and the optional shelf.
                const float s = useSc ? sc[i][n] : ch[i][n];
                float y = hp.b0 * s + hpState[i][0];
                hpState[i][0] = hp.b1 * s - hp.a1 * y + hpState[i][1];
                hpState[i][1] = hp.b2 * s - hp.a2 * y;
                if (p.hfDetect)
                {
                    const float in = y;
                    y = hs.b0 * in + hsState[i][0];
                    hsState[i][0] = hs.b1 * in - hs.a1 * y + hsState[i][1];
                    hsState[i][1] = hs.b2 * in - hs.a2 * y;
                }
                d[i] = y;
                // The slow detector measures the 6 ms mean square; otherwise the instantaneous
                // peak is used. Both floors put silence at -180 dB.
                if (p.slowDetector)
                {
                    ms[i] += (y * y - ms[i]) * cAvg;
                    L[i] = 10.0f * std::log10 (std::max (ms[i], 1e-18f));
                }
                else
                {
                    L[i] = 20.0f * std::log10 (std::max (std::fabs (y), 1e-9f));
                }
            }
            // Linking pulls each level toward the louder one. With link 0.5, L = -20 and R = -30,
            // R becomes -25 while L stays at -20.
            if (c == 2)
            {
                const float M = std::max (L[0], L[1]);
                L[0] += (M - L[0]) * p.link;
                L[1] += (M - L[1]) * p.link;
            }
            // Smoothing advances once per sample and is shared by both channels.
            vOut += (tOut - vOut) * cSmooth;
            vMix += (tMix - vMix) * cSmooth;
            vMakeUp += (tMakeUp - vMakeUp) * cSmooth;
            vAmount += (tAmount - vAmount) * cSmooth;

            for (int i = 0; i < c; ++i)
            {
                const float target = computer (L[i], i);
                const float prev = gr[i];
                // In mode 0, rising reduction is the attack. In the other modes the roles swap, so
                // falling reduction (opening) is fast and rising reduction follows the release
                // slope.
                const bool isAttack = p.mode == 0 ? target > prev : target <= prev;
                float g;
                if (isAttack)
                {
                    g = prev + (target - prev) * cAttack;
                }
                else
                {
                    float step = releaseSlope;
                    // When the current reduction is more than 1 dB above its 300 ms average,
                    // release runs four times faster.
                    if (p.mode == 0 && p.smartRelease && prev > slow[i] + 1.0f)
                        step *= 4.0f;
                    // Release moves linearly by step dB and stops at the target without
                    // overshooting.
                    g = target > prev ? std::min (prev + step, target) : std::max (prev - step, target);
                }
                gr[i] = g;
                blockMax = std::max (blockMax, g);
                slow[i] += (g - slow[i]) * cSlow;

                const float x = ch[i][n];
                // Gain is make-up minus reduction, in dB. For example, 0 make-up and 6 dB of
                // reduction give about 0.501.
                const float gain = std::pow (10.0f, (vMakeUp - g) * 0.05f);
                float y = gain * x;
                if (p.colour)
                {
                    const float a = vAmount;
                    const float k = std::clamp (x, -1.0f, 1.0f);
                    // nl is an even-order term y·x, weighted by the larger of amount and the mean
                    // of amount and reduction/20, with the reduction capped at 20 dB. The
                    // following line strips its DC before it is added with the amount-squared
                    // odd-order term.
                    const float nl = 0.12f * std::max ((std::min (g / 20.0f, 1.0f) + a) / 2.0f, a) * y * k;
                    dcI[i] = pole * dcI[i] + nl - nPrev[i];
                    nPrev[i] = nl;
                    y = y + 0.24f * a * a * y * k * k + dcI[i];
                }
                // Listen outputs the filtered detector signal. Otherwise the wet signal is mixed
                // with the dry by vMix and then scaled by the output gain.
                ch[i][n] = p.listen ? d[i] : ((y - x) * vMix + x) * vOut;
            }
        }
    }
};
} // namespace reference
