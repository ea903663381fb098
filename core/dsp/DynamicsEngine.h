#pragma once

#include "core/dsp/EngineSettings.h"

#include <atomic>
#include <vector>

// The sound of the plug-in: detector (sidechain high-pass, HF shelf, peak or RMS,
// stereo link), gain computer for the three modes, attack/release ballistics with
// smart release, VCA colour, dry/wet and output gain, mid/side, soft clipper,
// delta and sidechain listen, and a 20 ms bypass crossfade.
//
// No virtual functions, no framework types, no allocation outside prepare().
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
    int getPreparedBlockSize() const noexcept { return (int) dryBuffers[0].size(); }

private:
    friend struct DynamicsEngineProbe; // lets the unit tests inspect the state words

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

    void processCore (float* const* channels, const float* const* sidechain,
                      int numChannels, int numSamples) noexcept;
    void updateHighPass();

    std::atomic<float> blockGainReductionMax { 0.0f };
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

    EngineSettings settings;

    std::vector<float> dryBuffers[2];
    std::vector<float> sideBuffer;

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
