/*
 * Keeps the detector's coefficients in step with the sample rate and settings. The high-pass is
 * rebuilt only when its frequency changes, so the filter state carries on.
 */
#include "core/dsp/Detector.h"

#include <cmath>

namespace vamor::dsp
{
Detector::Detector()
{
    // Time constants of 48 kHz and identity filters until prepared.
    averagingCoeff = (float) onePoleCoefficient (sampleRate, 6.0);
}

void Detector::setSampleRate (double newSampleRate)
{
    sampleRate = newSampleRate;
    averagingCoeff = (float) (1.0 - std::exp (-1.0 / (sampleRate * 0.006)));
    shelf = highShelfCoefficients (sampleRate);
    // Forces the next setParameters to rebuild the high-pass for the new rate, even at an
    // unchanged frequency.
    highPassMadeForHz = -1.0f;
}

void Detector::setParameters (float highPassHz, bool hfEmphasis, bool averaging, float link)
{
    if (highPassHz != highPassMadeForHz || std::isnan (highPassHz) || std::isnan (highPassMadeForHz))
    {
        highPass = highPassCoefficients (sampleRate, highPassHz);
        highPassMadeForHz = highPassHz;
    }
    shelfOn = hfEmphasis;
    averagingOn = averaging;
    linkAmount = link;
}

void Detector::reset() noexcept
{
    for (auto& c : channels)
        c = {};
}
} // namespace vamor::dsp
