#pragma once

#include "core/dsp/Ballistics.h"
#include "core/dsp/Detector.h"
#include "core/dsp/EngineSettings.h"
#include "core/dsp/GainComputer.h"
#include "core/dsp/OutputStage.h"
#include "core/dsp/VcaStage.h"

// The sound of the plug-in. Signal flow of one block, in place on the main bus:
//
//   input -> dry copy, kept for delta and the bypass crossfade
//      (mid/side mode: encoded; the core runs on mid or side alone)
//   Detector      sidechain or main -> high-pass -> [HF shelf]
//                 -> peak or RMS level in dB -> stereo link
//   GainComputer  the mode's curve: target reduction in dB
//   Ballistics    attack, release, smart release: reduction in dB
//   VcaStage      gain = make-up - reduction, colour, dry/wet mix, output gain
//                 (sidechain listen: the detector signal instead)
//      (mid/side decoded)
//   OutputStage   soft clipper and clip flag, delta (dry - processed),
//                 20 ms bypass crossfade to the dry copy -> output
//
// Blocks are worked through in chunks, each part as a pass over the chunk, so
// the recursive parts stay short and the rest runs on vectors. The core
// (Detector to VcaStage) is built twice, with four lanes and with eight for
// processors with AVX2 and FMA, and the engine picks one when constructed.
//
// No virtual functions, no framework types, no allocation at all.
// Every call comes from the audio thread (prepare from the host's set-up call).
class DynamicsEngine
{
public:
    DynamicsEngine();

    void prepare (double sampleRate, int maxBlockSize, const EngineSettings& settings);
    void setSampleRate (double sampleRate);
    void setParameters (const EngineParams& params);
    // Forgets the processing history: filter and detector states, envelopes and
    // gates, smoothing (jumps to the targets) and the bypass crossfade (to the
    // end the stored settings ask for). Settings and coefficients stay.
    void reset();

    // Stores the block's settings; the processor then applies setParameters.
    void setSettings (const EngineSettings& s) noexcept { settings = s; }
    const EngineSettings& getSettings() const noexcept { return settings; }
    const EngineParams& getParams() const noexcept { return params; }

    // One block in place. Samples beyond the prepared block size are left untouched.
    void process (float* const* channels, int numChannels, int numSamples,
                  const float* const* sidechain, int numSidechain) noexcept;

    float thresholdDb() const noexcept { return computer.thresholdDb(); }
    float gainComputer (float levelDb, int channel) noexcept { return computer.reduction (levelDb, channel); }

    // Read by the processor right after process().
    float getGainReductionDb() const noexcept { return gainReductionOut; }
    bool getClipFlag() const noexcept { return output.getClipFlag(); }
    void clearClipFlag() noexcept { output.clearClipFlag(); }
    bool isSidechainInUse() const noexcept { return sidechainInUse; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getPreparedBlockSize() const noexcept { return preparedBlockSize; }

private:
    friend struct DynamicsEngineProbe; // lets the unit tests inspect the state words

    // The scratch space of one chunk is fixed, stays in the first-level cache
    // and never needs allocating.
    static constexpr int chunkSize = 128;
    static_assert (chunkSize % 8 == 0, "the vector passes run over whole groups of eight");

    struct alignas (16) Scratch
    {
        float dry[2][chunkSize];
        float work[2][chunkSize];   // the core's input and, afterwards, its output
        float other[chunkSize];     // the unprocessed half of a mid/side pair
        float detector[2][chunkSize];
        float level[2][chunkSize];  // detector level, then the colour term
        float reduction[2][chunkSize];
        float makeUp[chunkSize], mix[chunkSize], outputGain[chunkSize], amount[chunkSize];
        float wet[chunkSize];       // the VCA stage's coloured signal
        float ramp[chunkSize];      // the output stage's crossfade input
    };

    void processChunk (float* const* channels, int offset, int numChannels, int numSamples,
                       const float* const* sidechain) noexcept;
    void processCore (const float* const* sidechain, int numChannels, int numSamples) noexcept;
    void processCoreWide (const float* const* sidechain, int numChannels, int numSamples) noexcept;
    template <typename Vector> void processCoreWith (const float* const* sidechain, int numChannels, int numSamples) noexcept;

    bool wideVectors = false; // AVX2 and fused multiply-add: the eight-lane build of the core runs

    // Audio thread only: the block's largest reduction so far; process() takes it.
    float blockGainReductionMax = 0.0f;
    double sampleRate = 48000.0;
    EngineParams params;
    EngineSettings settings;

    vamor::dsp::Detector detector;
    vamor::dsp::GainComputer computer;
    vamor::dsp::Ballistics ballistics;
    vamor::dsp::VcaStage vca;
    vamor::dsp::OutputStage output;

    int preparedBlockSize = 0; // 0 until prepared: nothing is processed
    Scratch scratch {};

    bool sidechainInUse = false;
    float gainReductionOut = 0.0f;
};
