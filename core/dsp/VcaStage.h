#pragma once

#include "core/dsp/VectorMaths.h"

namespace vamor::dsp
{
// The gain path after the gain computer: the VCA (make-up minus reduction), its
// colour (a level-dependent second harmonic with a 10 Hz DC blocker), then the
// dry/wet mix and the output gain. Make-up, amount, mix and output gain glide
// to their settings over 20 ms.
class VcaStage
{
public:
    // Output gain (linear), mix (0..1), make-up (dB), amount / 10.
    struct Controls
    {
        float outputGain = 1.0f, mix = 1.0f, makeUp = 0.0f, amount = 0.0f;
    };

    // The controls of each sample of one chunk, written by smooth().
    struct ControlRun
    {
        float* outputGain;
        float* mix;
        float* makeUp;
        float* amount;
    };

    struct ChannelState
    {
        float colourPrevious = 0.0f; // the colour term of the previous sample
        float colourDc = 0.0f;       // DC-blocker output
    };

    VcaStage();

    void setSampleRate (double sampleRate);
    void setParameters (float outputDb, float mix, float amount, float makeUpDb, bool colour) noexcept;
    // A mode change brings its make-up at once.
    void jumpMakeUp() noexcept { current.makeUp = target.makeUp; }
    // Colour states cleared; the controls jump to their targets.
    void reset() noexcept;

    // The controls for numSamples samples; arrays padded to whole vectors.
    void smooth (const ControlRun& run, int numSamples) noexcept;

    // In place on one channel; `colourTerm` and `wet` are working space of the
    // padded length. Everything is padded to whole vectors of V.
    template <typename V>
    void process (int channel, float* signal, const float* gainReduction, const ControlRun& run,
                  float* colourTerm, float* wet, int numSamples) noexcept;

    const Controls& smoothed() const noexcept { return current; }
    const ChannelState& state (int channel) const noexcept { return channels[channel]; }

private:
    // Powers of the DC-blocker pole that run its recursion four samples at a time.
    struct DcBlockerWeights
    {
        float carry[4] {};
        float lag[4][4] {};
    };

    Controls target, current;
    float smoothingCoeff = 0.0f;
    float dcPole = 0.0f;
    DcBlockerWeights dcWeights;
    bool colourOn = true;
    ChannelState channels[2];
};

template <typename V>
VAMOR_INLINE void VcaStage::process (int channel, float* x, const float* gainReduction, const ControlRun& run,
                                     float* colourTerm, float* wet, int numSamples) noexcept
{
    constexpr int lanes = lanesOf<V>;
    const int padded = paddedTo<V> (numSamples);
    const float dbToLog2 = 0.16609640474436813f; // log2 (10) / 20
    const float* gr = gainReduction;

    if (! colourOn)
    {
        for (int n = 0; n < padded; n += lanes)
        {
            const V in = load<V> (x + n);
            const V y = exp2Fast ((load<V> (run.makeUp + n) - load<V> (gr + n)) * dbToLog2) * in;
            store (x + n, ((y - in) * load<V> (run.mix + n) + in) * load<V> (run.outputGain + n));
        }
        return;
    }

    // First the gained, coloured signal and the colour term n; then the DC
    // blocker I = pole I + n - n_prev, which is recursive; then the mix.
    for (int n = 0; n < padded; n += lanes)
    {
        const V in = load<V> (x + n);
        const V g = load<V> (gr + n);
        const V a = load<V> (run.amount + n);
        const V yv = exp2Fast ((load<V> (run.makeUp + n) - g) * dbToLog2) * in;
        const V k = vmin (vmax (in, splat<V> (-1.0f)), splat<V> (1.0f));
        const V depth = vmax ((vmin (g * 0.05f, splat<V> (1.0f)) + a) * 0.5f, a);
        store (colourTerm + n, 0.12f * depth * yv * k);
        store (wet + n, yv + 0.24f * a * a * yv * k * k);
    }

    // I[n] = pole I[n-1] + (n[n] - n[n-1]), four samples at a time: each lane is
    // the carried I times a power of the pole plus the weighted new differences.
    // The dry/wet and output gain follow in the same loop.
    auto& st = channels[channel];
    const Vec wCarry = load (dcWeights.carry);
    const Vec wLag0 = load (dcWeights.lag[0]), wLag1 = load (dcWeights.lag[1]);
    const Vec wLag2 = load (dcWeights.lag[2]), wLag3 = load (dcWeights.lag[3]);
    Vec lastTerm = splat (st.colourPrevious);
    Vec carry = splat (st.colourDc);
    const int full = numSamples & ~3;
    for (int n = 0; n < full; n += 4)
    {
        const Vec term = load (colourTerm + n);
        const Vec diff = term - __builtin_shufflevector (lastTerm, term, 3, 4, 5, 6);
        const Vec fresh = __builtin_shufflevector (diff, diff, 0, 0, 0, 0) * wLag0
                        + __builtin_shufflevector (diff, diff, 1, 1, 1, 1) * wLag1
                        + __builtin_shufflevector (diff, diff, 2, 2, 2, 2) * wLag2
                        + __builtin_shufflevector (diff, diff, 3, 3, 3, 3) * wLag3;
        const Vec dc = fresh + carry * wCarry;
        carry = __builtin_shufflevector (dc, dc, 3, 3, 3, 3);
        lastTerm = term;
        const Vec in = load (x + n);
        store (x + n, ((load (wet + n) + dc - in) * load (run.mix + n) + in) * load (run.outputGain + n));
    }

    float dc = carry[3], previous = lastTerm[3];
    const float pole = dcPole;
    for (int n = full; n < numSamples; ++n)
    {
        dc = pole * dc + colourTerm[n] - previous;
        previous = colourTerm[n];
        x[n] = ((wet[n] + dc - x[n]) * run.mix[n] + x[n]) * run.outputGain[n];
    }
    st.colourDc = dc;
    st.colourPrevious = previous;
}
} // namespace vamor::dsp
