/*
 * Applies the fade that the switch numbers call for, one block at a time. The audio thread
 * compares the requested number with the applied one and the last settled one. It then ramps the
 * gain down or up on a raised-cosine curve, holds silence after a fade-out until the change is
 * applied, and acknowledges a request once the gain reaches zero. takeBlockCopies fixes one pair
 * of numbers for the next process call; without it, process reads the atomics afresh.
 */
#include "core/dsp/SwitchFader.h"

#include <algorithm>
#include <climits>
#include <cmath>

void SwitchFader::takeBlockCopies() noexcept
{
    requestedCopy = requestedSwitch.load();
    appliedCopy = appliedSwitch.load();
    copiesValid = true;
}

void SwitchFader::jumpForBypassedBlock() noexcept
{
    copiesValid = false;
    const int32_t req = requestedSwitch.load();

    // A request counts as done once it is applied or has been given up on. Otherwise a bypassed
    // block leaves the output silent with the request acknowledged, with no fade.
    if (req == appliedSwitch.load() || req == settledSwitch)
    {
        gain = 1.0f;
    }
    else
    {
        gain = 0.0f;
        acknowledgedSwitch.store (req);
    }

    silentSamples = 0;
}

void SwitchFader::process (float* const* channels, int numChannels, int numSamples, double sampleRate,
                           int extraHoldSamples, double holdMs) noexcept
{
    const int32_t req = copiesValid ? requestedCopy : requestedSwitch.load();
    const int32_t app = copiesValid ? appliedCopy : appliedSwitch.load();
    copiesValid = false;

    // A request is still fading out only while it is neither applied nor settled; settledSwitch
    // records a request given up on after 0.25 s of silence.
    const bool fadingOut = req != app && req != settledSwitch;
    if (! fadingOut && gain >= 1.0f)
    {
        silentSamples = 0;
        return;
    }

    numChannels = std::max (numChannels, 0);
    numSamples = std::max (numSamples, 0);

    if (! (sampleRate > 0.0))
        sampleRate = 44100.0;

    if (fadingOut)
    {
        // The hold is recomputed on every fade-out block; e.g. 2 ms at 48 kHz plus 10 extra
        // samples gives ceil(96) + 10 = 106.
        const double hold = std::ceil (std::max (holdMs, 0.0) * 0.001 * sampleRate) + std::max (extraHoldSamples, 0);
        holdSamples = (int32_t) std::min (hold, (double) INT32_MAX);
    }

    if (fadingOut && gain <= 0.0f)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            std::fill (channels[ch], channels[ch] + numSamples, 0.0f);
    }
    else
    {
        const auto down = (float) (1000.0 / (sampleRate * 5.0));
        const auto up = (float) (1000.0 / (sampleRate * 10.0));
        const float pi = 3.14159265358979f;

        for (int i = 0; i < numSamples; ++i)
        {
            // The ends snap within half a step, so rounding in the running sum
            // cannot add a sample to the 5 ms and 10 ms ramps.
            if (fadingOut)
            {
                gain -= down;
                if (gain < 0.5f * down)
                    gain = 0.0f;
            }
            else if (gain <= 0.0f && holdSamples > 0)
            {
                --holdSamples;
            }
            else
            {
                gain += up;
                if (gain > 1.0f - 0.5f * up)
                    gain = 1.0f;
            }

            const float factor = 0.5f - 0.5f * std::cos (pi * gain);
            for (int ch = 0; ch < numChannels; ++ch)
                channels[ch][i] *= factor;
        }
    }

    if (fadingOut && gain <= 0.0f)
    {
        acknowledgedSwitch.store (req);
        silentSamples += numSamples;
        if ((double) silentSamples > 0.25 * sampleRate)
        {
            settledSwitch = req;
            silentSamples = 0;
        }
    }
    else
    {
        silentSamples = 0;
    }
}
