#pragma once

#include "core/dsp/DynamicsEngine.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace enginetest
{
constexpr double sampleRate = 48000.0;
constexpr double twoPi = 6.283185307179586;

struct Stereo
{
    std::vector<float> l, r;

    explicit Stereo (size_t n = 0) : l (n, 0.0f), r (n, 0.0f) {}
    size_t size() const { return l.size(); }
};

// Small deterministic generator so signals are the same on every machine.
struct Noise
{
    uint32_t state;
    explicit Noise (uint32_t seed) : state (seed) {}
    float next() // uniform in [-1, 1)
    {
        state = state * 1664525u + 1013904223u;
        return (float) ((double) (state >> 8) / 8388608.0 - 1.0);
    }
};

inline std::vector<float> sine (size_t n, float amplitude, double hz, double phase = 0.0)
{
    std::vector<float> v (n);
    for (size_t i = 0; i < n; ++i)
        v[i] = amplitude * (float) std::sin (twoPi * hz * (double) i / sampleRate + phase);
    return v;
}

// Drum-like decaying noise hits over a steady tone, with a slow swell so the
// level crosses every threshold; the right channel differs from the left.
inline Stereo drumsAndTone (size_t n, uint32_t seed, float gain = 1.0f)
{
    Stereo s (n);
    Noise noise (seed);
    const size_t hitSpacing = 7919; // about 165 ms, not a multiple of any block size
    float env = 0.0f;
    for (size_t i = 0; i < n; ++i)
    {
        if (i % hitSpacing == 0)
            env = 0.9f;
        env *= 0.9993f;
        const double t = (double) i / sampleRate;
        const float swell = 0.5f + 0.5f * (float) std::sin (twoPi * 0.7 * t);
        const float tone = 0.12f * swell * (float) std::sin (twoPi * 220.0 * t);
        const float hit = env * noise.next();
        s.l[i] = gain * (hit + tone);
        s.r[i] = gain * (0.6f * hit + 0.5f * tone + 0.05f * (float) std::sin (twoPi * 3100.0 * t));
    }
    return s;
}

// Runs a whole signal through the engine in blocks of the given size.
inline void processInBlocks (DynamicsEngine& engine, Stereo& s, int blockSize, int numChannels = 2,
                             const Stereo* sidechain = nullptr, int numSidechain = 0)
{
    for (size_t start = 0; start < s.size(); start += (size_t) blockSize)
    {
        const int n = (int) std::min ((size_t) blockSize, s.size() - start);
        float* ch[2] = { s.l.data() + start, s.r.data() + start };
        const float* sc[2] = { nullptr, nullptr };
        if (sidechain != nullptr)
        {
            sc[0] = sidechain->l.data() + start;
            sc[1] = sidechain->r.data() + start;
        }
        engine.setParameters (makeEngineParams (engine.getSettings()));
        engine.process (ch, numChannels, n, sidechain != nullptr ? sc : nullptr, numSidechain);
    }
}

inline EngineSettings plainSettings()
{
    // A transparent starting point: no colour, no make-up, no smart release.
    EngineSettings s;
    s.colour = false;
    s.autoGain = false;
    s.smartRelease = false;
    s.mix = 1.0f;
    s.outputDb = 0.0f;
    return s;
}

inline float rmsDb (const std::vector<float>& v, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) v[i] * v[i];
    return (float) (10.0 * std::log10 (std::max (sum / (double) (to - from), 1e-30)));
}

// Amplitude of a sine whose mean square sits at the given level.
inline float sineAmplitudeForRmsDb (float db) { return std::pow (10.0f, db / 20.0f) * std::sqrt (2.0f); }
} // namespace enginetest
