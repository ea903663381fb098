#pragma once

#include "core/dsp/EngineSettings.h"


// The sound of the plug-in: detector (sidechain high-pass, HF shelf, peak or RMS,
// stereo link), gain computer for the three modes, attack/release ballistics with
// smart release, VCA colour, dry/wet and output gain, mid/side, soft clipper,
// delta and sidechain listen, and a 20 ms bypass crossfade.
//
// No virtual functions, no framework types, no allocation at all.
// Every call comes from the audio thread (prepare from the host's set-up call).
class DynamicsEngine
{
public:
    enum Mode : int32_t { slam = 0, expand = 1, gate = 2 };

    DynamicsEngine();

    void prepare (double sampleRate, int maxBlockSize, const EngineSettings& settings);
    void setSampleRate (double sampleRate);
    void setParameters (const EngineParams& params);
    void reset();

    // Stores the block's settings; the processor then applies setParameters.
    void setSettings (const EngineSettings& s) noexcept { settings = s; }
    const EngineSettings& getSettings() const noexcept { return settings; }
    const EngineParams& getParams() const noexcept { return params; }

    // One block in place. Samples beyond the prepared block size are left untouched.
    void process (float* const* channels, int numChannels, int numSamples,
                  const float* const* sidechain, int numSidechain) noexcept;

    float thresholdDb() const noexcept;
    float gainComputer (float levelDb, int channel) noexcept;

    // Read by the processor right after process().
    float getGainReductionDb() const noexcept { return gainReductionOut; }
    bool getClipFlag() const noexcept { return clipFlag; }
    void clearClipFlag() noexcept { clipFlag = false; }
    bool isSidechainInUse() const noexcept { return sidechainInUse; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getPreparedBlockSize() const noexcept { return preparedBlockSize; }

private:
    friend struct DynamicsEngineProbe; // lets the unit tests inspect the state words

    // Blocks are worked through in chunks of this many samples, so the scratch
    // space is fixed, stays in the first-level cache and never needs allocating.
    static constexpr int chunkSize = 128;
    static_assert (chunkSize % 8 == 0, "the vector passes run over whole groups of eight");

    struct Biquad
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };

    struct ChannelState
    {
        float hp1 = 0.0f, hp2 = 0.0f;       // high-pass state words
        float shelf1 = 0.0f, shelf2 = 0.0f; // HF shelf state words
        float meanSquare = 0.0f;
        float gainReduction = 0.0f;         // dB
        float slowAverage = 0.0f;           // dB
        float colourPrevious = 0.0f;        // the colour term of the previous sample
        float colourDc = 0.0f;              // DC-blocker output
        bool gateOpen = true;
    };

    // Per-chunk working space: a pass over a whole chunk at a time keeps the
    // recursive parts short and lets the rest run on vectors.
    struct alignas (16) Scratch
    {
        float dry[2][chunkSize];
        float work[2][chunkSize];   // the core's input and, afterwards, its output
        float other[chunkSize];     // the unprocessed half of a mid/side pair
        float detector[2][chunkSize];
        float level[2][chunkSize];  // detector level, then the colour term
        float reduction[2][chunkSize];
        float makeUp[chunkSize], mix[chunkSize], outputGain[chunkSize], amount[chunkSize];
    };

    void processChunk (float* const* channels, int offset, int numChannels, int numSamples,
                       const float* const* sidechain) noexcept;
    void processCore (const float* const* sidechain, int numChannels, int numSamples) noexcept;
    void processCoreWide (const float* const* sidechain, int numChannels, int numSamples) noexcept;
    template <typename Vector> void processCoreWith (const float* const* sidechain, int numChannels, int numSamples) noexcept;
    template <int numChannels, bool hf, bool slow> void detectorPass (const float* const* source, int numSamples) noexcept;
    template <typename Vector, int numChannels, bool slow> void levelPass (int numSamples) noexcept;
    template <int mode, bool smart, int numChannels> void reductionPass (int numSamples) noexcept;
    void smoothingPass (int numSamples) noexcept;
    template <typename Vector> void gainPass (int channel, int numSamples) noexcept;
    void outputStage (float* out, const float* processed, const float* dry, int numSamples, float startPosition) noexcept;
    void updateHighPass();

    bool wideVectors = false; // AVX2 and fused multiply-add: the eight-lane build of the core runs

    // Audio thread only: the block's largest reduction so far; process() takes it.
    float blockGainReductionMax = 0.0f;
    double sampleRate = 48000.0;
    EngineParams params;

    Biquad highPass, shelf;

    float attackCoeff = 0.0f, averagingCoeff = 0.0f, slowAverageCoeff = 0.0f;
    float releaseSlope = 0.0f, smoothingCoeff = 0.0f;
    float lastHighPassHz = -1.0f;

    float outputGainTarget = 1.0f, mixTarget = 1.0f, makeUpTarget = 0.0f, amountTarget = 0.0f;
    float outputGain = 1.0f, mixSmoothed = 1.0f, makeUp = 0.0f, amountSmoothed = 0.0f;

    ChannelState channelState[2];
    float dcPole = 0.0f;

    // Powers of the DC-blocker pole that run its recursion four samples at a time.
    struct DcBlockerWeights
    {
        float carry[4] {};
        float lag[4][4] {};
    };
    DcBlockerWeights dcWeights;

    EngineSettings settings;

    int preparedBlockSize = 0; // 0 until prepared: nothing is processed
    Scratch scratch {};

    float crossfadePosition = 0.0f; // 0 = processed, 1 = dry
    float crossfadeStep = 0.0f;

    bool sidechainInUse = false;
    float gainReductionOut = 0.0f;
    bool clipFlag = false;
};

// Coefficient helpers, shared with the tests.
double onePoleCoefficient (double sampleRate, double ms);
float decibelsToGain (float dB);
float gainToDecibels (float x);
