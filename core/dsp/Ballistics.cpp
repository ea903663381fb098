/*
 * Derives the envelope follower's per-sample attack, release and slow-average coefficients from
 * the sample rate and settings, and clears its channel state.
 */
#include "core/dsp/Ballistics.h"
#include "core/dsp/Coefficients.h"

#include <cmath>

namespace vamor::dsp
{
Ballistics::Ballistics()
{
    // Time constants of 48 kHz until prepared.
    attackCoeff = (float) onePoleCoefficient (sampleRate, 0.022);
    slowAverageCoeff = (float) onePoleCoefficient (sampleRate, 300.0);
    setParameters (release, useSmartRelease);
}

void Ballistics::setSampleRate (double newSampleRate)
{
    sampleRate = newSampleRate;
    attackCoeff = (float) (1.0 - std::exp (-1.0 / (sampleRate * 0.000022)));
    slowAverageCoeff = (float) (1.0 - std::exp (-1.0 / (sampleRate * 0.3)));
    setParameters (release, useSmartRelease);
}

void Ballistics::setParameters (float releaseSeconds, bool smartRelease) noexcept
{
    release = releaseSeconds;
    useSmartRelease = smartRelease;
    // The slope spreads 20 dB over the release time in samples: 0.3 s at 48 kHz gives 20 / 14400,
    // about 0.0014 dB per sample. Any release under 10 ms counts as 10 ms.
    releaseSlope = (float) (20.0 / (std::max (0.01, (double) release) * sampleRate));
}

void Ballistics::reset() noexcept
{
    for (auto& c : channels)
        c = {};
}
} // namespace vamor::dsp

