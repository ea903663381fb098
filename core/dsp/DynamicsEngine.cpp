/*
 * Drives the dynamics chain over one block. process splits the block into chunks of at most 128
 * samples, and processChunk copies each chunk into scratch, encodes mid/side when asked, runs the
 * core and passes the result with the dry copy to the output stage. processCore chooses the four-
 * or eight-lane core. prepare must run before process, which leaves the audio untouched while the
 * prepared block size is 0. The largest gain reduction is gathered over a block's chunks and
 * published when the block ends.
 */
#include "core/dsp/DynamicsEngine.h"

#include <algorithm>
#include <utility>

using namespace vamor::dsp;

// The processor check happens once, here, so processCore never repeats it.
DynamicsEngine::DynamicsEngine()
    : wideVectors (processorHasWideVectors())
{
    // Neutral until prepared: identity filters, unity gain and mix, no make-up,
    // gates open; each part starts with the time constants of 48 kHz.
}

void DynamicsEngine::prepare (double newSampleRate, int maxBlockSize, const EngineSettings& s)
{
    preparedBlockSize = std::max (1, maxBlockSize);
    scratch = {};
    // The settings are stored first because reset, reached through setSampleRate, hands them to
    // the output stage.
    settings = s;
    sampleRate = newSampleRate;
    // Sets params so that setSampleRate's own setParameters call can re-derive the coefficients at
    // the new rate.
    setParameters (makeEngineParams (s));
    setSampleRate (newSampleRate); // ends with reset(): no history, no crossfade ramp
}

void DynamicsEngine::setSampleRate (double sr)
{
    sampleRate = sr;
    detector.setSampleRate (sr);
    ballistics.setSampleRate (sr);
    vca.setSampleRate (sr);
    output.setSampleRate (sr);
    // This call is needed after the parts' rate changes, because the detector rebuilds its
    // high-pass only inside setParameters.
    setParameters (params);
    reset();
}

void DynamicsEngine::reset()
{
    detector.reset();
    computer.openGates();
    ballistics.reset();
    vca.reset();
    output.reset (settings);
    blockGainReductionMax = 0.0f;
    gainReductionOut = 0.0f;
}

void DynamicsEngine::setParameters (const EngineParams& p)
{
    // Kept before params is overwritten, to tell whether this call changes the mode.
    const auto previousMode = params.mode;
    params = p;

    detector.setParameters (p.hpfHz, p.hfDetect, p.slowDetector, p.link);
    computer.setParameters (p.mode, p.amount, p.rangeDb);
    ballistics.setParameters (p.release, p.smartRelease);
    // With auto gain, SLAM's make-up is the threshold's distance below 0 dBFS.
    const float makeUpDb = (p.mode == slam && p.autoGain && ! p.externalSidechain) ? 6.0f * p.amount : 0.0f;
    vca.setParameters (p.outputDb, p.mix, p.amount, makeUpDb, p.colour);

    if (p.mode != previousMode)
    {
        computer.openGates();
        vca.jumpMakeUp();
    }
}

template <typename V>
VAMOR_INLINE void DynamicsEngine::processCoreWith (const float* const* sidechain, int numChannels, int numSamples) noexcept
{
    auto& s = scratch;
    // Clamped to 1 or 2 channels, the most the parts' state holds.
    const int c = std::min (std::max (numChannels, 1), 2);
    const float* source[2] = { s.work[0], s.work[1] };
    if (params.externalSidechain && sidechain != nullptr)
    {
        source[0] = sidechain[0];
        source[1] = sidechain[1];
    }
    float* detected[2] = { s.detector[0], s.detector[1] };
    float* level[2] = { s.level[0], s.level[1] };
    float* reduction[2] = { s.reduction[0], s.reduction[1] };
    const VcaStage::ControlRun controls { s.outputGain, s.mix, s.makeUp, s.amount };

    detector.process<V> (source, detected, level, c, numSamples);
    vca.smooth (controls, numSamples);

    // Carries the maximum from earlier chunks of the block, so the result covers the whole block.
    blockGainReductionMax = ballistics.process (computer, level, reduction, c, numSamples, blockGainReductionMax);

    for (int i = 0; i < c; ++i)
    {
        vca.process<V> (i, s.work[i], s.reduction[i], controls, s.level[i], s.wet, numSamples);
        // Listen replaces the VCA output with the detector signal. The padded copy stays inside
        // the scratch rows because chunkSize is a multiple of eight.
        if (params.listen)
            std::copy_n (s.detector[i], paddedTo<Vec> (numSamples), s.work[i]);
    }
}

void DynamicsEngine::processCore (const float* const* sidechain, int numChannels, int numSamples) noexcept
{
#if VAMOR_HAS_WIDE_BUILD
    if (wideVectors)
    {
        processCoreWide (sidechain, numChannels, numSamples);
        return;
    }
#endif
    processCoreWith<Vec> (sidechain, numChannels, numSamples);
}

#if VAMOR_HAS_WIDE_BUILD
VAMOR_WIDE_TARGET void DynamicsEngine::processCoreWide (const float* const* sidechain, int numChannels, int numSamples) noexcept
{
    processCoreWith<Wide> (sidechain, numChannels, numSamples);
}
#endif

void DynamicsEngine::processChunk (float* const* channels, int offset, int n, int m,
                                   const float* const* sidechain) noexcept
{
    auto& s = scratch;
    const int padded = paddedTo<Vec> (m);
    for (int ch = 0; ch < n; ++ch)
    {
        std::copy_n (channels[ch] + offset, m, s.dry[ch]);
        // Zero padding up to whole vectors gives the vector passes defined input beyond m.
        std::fill (s.dry[ch] + m, s.dry[ch] + padded, 0.0f);
    }

    const float* sc[2] = { nullptr, nullptr };
    if (sidechain != nullptr)
    {
        sc[0] = sidechain[0] + offset;
        sc[1] = sidechain[1] + offset;
    }
    const float* const* scArg = sidechain != nullptr ? sc : nullptr;

    const bool midSide = n == 2 && (settings.stereoMode == 1 || settings.stereoMode == 2);
    if (midSide)
    {
        const bool midMode = settings.stereoMode == 1;
        for (int i = 0; i < padded; ++i)
        {
            // Decoding as mid + side and mid - side restores the pair. For example, L 1 and R 0.5
            // give mid 0.75 and side 0.25, which decode back to 1 and 0.5.
            const float mid = (s.dry[0][i] + s.dry[1][i]) * 0.5f;
            const float side = (s.dry[0][i] - s.dry[1][i]) * 0.5f;
            s.work[0][i] = midMode ? mid : side;
            s.other[i] = midMode ? side : mid;
        }

        // Only the chosen half goes through the core, as channel 0, while the other half waits
        // unprocessed in other.
        processCore (scArg, 1, m);

        for (int i = 0; i < padded; ++i)
        {
            const float mid = midMode ? s.work[0][i] : s.other[i];
            const float side = midMode ? s.other[i] : s.work[0][i];
            s.work[0][i] = mid + side;
            s.work[1][i] = mid - side;
        }
    }
    else
    {
        for (int ch = 0; ch < n; ++ch)
            std::copy_n (s.dry[ch], padded, s.work[ch]);
        processCore (scArg, n, m);
    }

    float* out[2] = { channels[0] + offset, n > 1 ? channels[1] + offset : nullptr };
    const float* processed[2] = { s.work[0], s.work[1] };
    const float* dry[2] = { s.dry[0], s.dry[1] };
    output.process (out, processed, dry, n, m, settings, s.ramp);
}

void DynamicsEngine::process (float* const* channels, int numChannels, int numSamples,
                              const float* const* sidechain, int numSidechain) noexcept
{
    const ScopedFlushToZero flushToZero;
    const int n = std::min (std::max (numChannels, 1), 2);
    // Before prepare this is 0, so the block is left as it came.
    const int m = std::min (numSamples, preparedBlockSize);

    if (m > 0)
    {
        sidechainInUse = settings.externalSidechain && sidechain != nullptr && numSidechain > 0;
        const float* scPointers[2] = { nullptr, nullptr };
        if (sidechainInUse)
        {
            scPointers[0] = sidechain[0];
            // A mono sidechain feeds both detector channels.
            scPointers[1] = numSidechain > 1 ? sidechain[1] : sidechain[0];
        }

        // Example: 300 samples run as chunks of 128, 128 and 44.
        for (int offset = 0; offset < m; offset += chunkSize)
            processChunk (channels, offset, n, std::min (chunkSize, m - offset), sidechainInUse ? scPointers : nullptr);
    }

    // Publishes the block's largest reduction and clears the accumulator for the next block. A
    // block with no samples publishes 0.
    gainReductionOut = std::exchange (blockGainReductionMax, 0.0f);
}
