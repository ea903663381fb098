/*
 * Holds the VCA's smoothed controls and the powers of the DC-blocker pole. setSampleRate fills the
 * time constants and the four-lane weights, and setParameters sets the targets. smooth writes one
 * chunk's per-sample controls, which the header's process template reads. reset clears the colour
 * states and snaps the controls to their targets.
 */
#include "core/dsp/VcaStage.h"
#include "core/dsp/Coefficients.h"

#include <algorithm>
#include <cmath>

namespace vamor::dsp
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// A smoothed value that has come within rounding of its target stays there, so
// settled chunks skip the per-sample smoothing.
bool settle (float& value, float target) noexcept
{
    // The tolerance becomes relative above magnitude 1; e.g. it is 2e-6 for a target of 10, so
    // large gains can settle too.
    if (std::abs (target - value) <= 2.0e-7f * std::max (1.0f, std::abs (target)))
    {
        value = target;
        return true;
    }
    return false;
}
} // namespace

VcaStage::VcaStage()
{
    // Time constants of 48 kHz until prepared.
    smoothingCoeff = (float) onePoleCoefficient (48000.0, 20.0);
    dcPole = (float) std::exp (-2.0 * pi * 10.0 / 48000.0);
}

void VcaStage::setSampleRate (double sampleRate)
{
    // A one-pole coefficient for a 20 ms time constant, about 0.00104 at 48 kHz.
    smoothingCoeff = (float) (1.0 - std::exp (-1.0 / (sampleRate * 0.02)));
    dcPole = (float) std::exp (-2.0 * pi * 10.0 / sampleRate);
    for (int lane = 0; lane < 4; ++lane)
    {
        // carry[lane] = pole^(lane+1) carries the previous chunk's last output into each lane.
        // lag[from][lane] = pole^(lane-from) weights the difference at sample from, and is zero
        // for lanes before it.
        dcWeights.carry[lane] = (float) std::pow ((double) dcPole, lane + 1);
        for (int from = 0; from < 4; ++from)
            dcWeights.lag[from][lane] = lane >= from ? (float) std::pow ((double) dcPole, lane - from) : 0.0f;
    }
}

void VcaStage::setParameters (float outputDb, float mix, float amount, float makeUpDb, bool colour) noexcept
{
    target.outputGain = std::pow (10.0f, outputDb * 0.05f);
    target.mix = std::clamp (mix, 0.0f, 1.0f);
    target.amount = std::clamp (amount / 10.0f, 0.0f, 1.0f);
    target.makeUp = makeUpDb;
    colourOn = colour;
}

void VcaStage::reset() noexcept
{
    for (auto& c : channels)
        c = {};
    current = target;
}

void VcaStage::smooth (const ControlRun& run, int numSamples) noexcept
{
    // Every value takes its step, settled or not: no short cut past a settle.
    const bool gainSettled = settle (current.outputGain, target.outputGain);
    const bool mixSettled = settle (current.mix, target.mix);
    const bool makeUpSettled = settle (current.makeUp, target.makeUp);
    const bool amountSettled = settle (current.amount, target.amount);
    const bool settled = gainSettled && mixSettled && makeUpSettled && amountSettled;
    if (settled)
    {
        const Vec outputGain = splat (current.outputGain), mix = splat (current.mix);
        const Vec makeUp = splat (current.makeUp), amount = splat (current.amount);
        // Settled chunks fill the padded length of the widest vector, so either build of process
        // can read whole vectors past numSamples.
        const int padded = paddedTo<Wide> (numSamples); // whole vectors of either build
        for (int n = 0; n < padded; n += lanesOf<Vec>)
        {
            store (run.outputGain + n, outputGain);
            store (run.mix + n, mix);
            store (run.makeUp + n, makeUp);
            store (run.amount + n, amount);
        }
        return;
    }

    const float c = smoothingCoeff;
    // Unsettled chunks step every value on each sample, so one unsettled value keeps all four on
    // the per-sample path.
    for (int n = 0; n < numSamples; ++n)
    {
        current.outputGain += (target.outputGain - current.outputGain) * c;
        current.mix += (target.mix - current.mix) * c;
        current.makeUp += (target.makeUp - current.makeUp) * c;
        current.amount += (target.amount - current.amount) * c;
        run.outputGain[n] = current.outputGain;
        run.mix[n] = current.mix;
        run.makeUp[n] = current.makeUp;
        run.amount[n] = current.amount;
    }
}
} // namespace vamor::dsp
