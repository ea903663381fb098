#include "bench/Measures.h"
#include "core/dsp/DynamicsEngine.h"

#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

// Cost of the dynamics engine per stereo frame at 48 kHz in 512-sample blocks,
// next to juce::dsp::Compressor<float> on the same input. Every benchmark copies
// the next input block into its work buffer inside the timed loop, so both sides
// pay the same copy.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int signalBlocks = 94; // about one second

// Drum-like noise hits over a steady tone, with a swell through every threshold.
struct TestSignal
{
    std::vector<float> left, right;

    TestSignal()
    {
        const size_t n = (size_t) (signalBlocks * blockSize);
        left.resize (n);
        right.resize (n);
        uint32_t state = 12345u;
        float env = 0.0f;
        for (size_t i = 0; i < n; ++i)
        {
            if (i % 7919 == 0)
                env = 0.9f;
            env *= 0.9993f;
            state = state * 1664525u + 1013904223u;
            const float noise = (float) ((double) (state >> 8) / 8388608.0 - 1.0);
            const double t = (double) i / sampleRate;
            const float swell = 0.5f + 0.5f * (float) std::sin (6.283185307 * 0.7 * t);
            const float tone = 0.12f * swell * (float) std::sin (6.283185307 * 220.0 * t);
            left[i] = env * noise + tone;
            right[i] = 0.6f * env * noise + 0.5f * tone;
        }
    }
};

const TestSignal& testSignal()
{
    static const TestSignal signal;
    return signal;
}

struct WorkBuffer
{
    std::vector<float> left = std::vector<float> (blockSize), right = std::vector<float> (blockSize);
    float* channels[2] = { left.data(), right.data() };
    int block = 0;

    void loadNext()
    {
        const auto& s = testSignal();
        const size_t offset = (size_t) block * blockSize;
        std::copy_n (s.left.data() + offset, blockSize, left.data());
        std::copy_n (s.right.data() + offset, blockSize, right.data());
        block = (block + 1) % signalBlocks;
    }
};

double referenceNsPerFrame = 0.0;

// CPU time of this thread: other work on a shared machine does not count.
double threadNanoseconds()
{
    return vamor::bench::cpuSeconds (CLOCK_THREAD_CPUTIME_ID) * 1.0e9;
}

// Runs the timed loop and reports ns per stereo frame; returns that figure.
template <typename ProcessBlock>
double measure (benchmark::State& state, WorkBuffer& work, ProcessBlock&& processBlock)
{
    const double start = threadNanoseconds();
    for (auto _ : state)
    {
        work.loadNext();
        processBlock();
        benchmark::DoNotOptimize (work.left.data());
        benchmark::DoNotOptimize (work.right.data());
        benchmark::ClobberMemory();
    }
    const double elapsed = threadNanoseconds() - start;
    const auto frames = (double) state.iterations() * blockSize;
    state.counters["ns_per_frame"] = elapsed / frames;
    return elapsed / frames;
}

void juceCompressor (benchmark::State& state)
{
    juce::dsp::Compressor<float> compressor;
    compressor.setThreshold (-18.0f);
    compressor.setRatio (4.0f);
    compressor.setAttack (1.0f);
    compressor.setRelease (300.0f);
    compressor.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });

    WorkBuffer work;
    referenceNsPerFrame = measure (state, work,
                                   [&]
                                   {
                                       juce::dsp::AudioBlock<float> block (work.channels, 2, (size_t) blockSize);
                                       compressor.process (juce::dsp::ProcessContextReplacing<float> (block));
                                   });
    state.counters["x_reference"] = 1.0;
}

void runEngine (benchmark::State& state, const EngineSettings& settings)
{
    DynamicsEngine engine;
    engine.prepare (sampleRate, blockSize, settings);
    WorkBuffer work;
    const double ns = measure (state, work,
                               [&]
                               {
                                   engine.setSettings (settings);
                                   engine.setParameters (makeEngineParams (settings));
                                   engine.process (work.channels, 2, blockSize, nullptr, 0);
                               });
    if (referenceNsPerFrame > 0.0)
        state.counters["x_reference"] = ns / referenceNsPerFrame;
}

void engineMode (benchmark::State& state)
{
    EngineSettings s;
    s.mode = (int32_t) state.range (0);
    s.amount = s.mode == 0 ? 3.0f : 5.0f;
    state.SetLabel (s.mode == 0 ? "SLAM" : s.mode == 1 ? "EXPAND" : "GATE");
    runEngine (state, s);
}

void engineFullChain (benchmark::State& state)
{
    EngineSettings s;
    s.mode = 0;
    s.amount = 3.0f;
    s.hfDetect = true;
    s.sidechainHpfHz = 120.0f;
    s.smartRelease = true;
    s.colour = true;
    s.link = 0.5f;
    s.mix = 0.7f;
    runEngine (state, s);
}
} // namespace

// The reference runs first so the others can report their ratio to its latest
// run (with --benchmark_enable_random_interleaving the runs alternate).
BENCHMARK (juceCompressor);
BENCHMARK (engineMode)->DenseRange (0, 2);
BENCHMARK (engineFullChain);

BENCHMARK_MAIN();
