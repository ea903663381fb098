/*
 * Computes filter and smoothing coefficients and dB conversions in double, and returns them as
 * floats for the per-sample code.
 */
#include "core/dsp/Coefficients.h"

#include <algorithm>
#include <cmath>

namespace vamor::dsp
{
namespace
{
constexpr double pi = 3.14159265358979323846;
}

double onePoleCoefficient (double sampleRate, double ms)
{
    // This is the fraction of the remaining distance covered per sample. 6 ms at 48 kHz is 288
    // samples, giving about 0.0035. A time of zero gives 1, an immediate jump.
    return 1.0 - std::exp (-1.0 / (ms * 0.001 * sampleRate));
}

float decibelsToGain (float dB) { return std::pow (10.0f, dB / 20.0f); }

// Inputs at or below 1e-9, zero and negatives included, read as -180 dB instead of minus infinity.
float gainToDecibels (float x) { return 20.0f * std::log10 (std::max (x, 1.0e-9f)); }

Biquad highPassCoefficients (double sampleRate, float hz)
{
    const double w = 2.0 * pi * (double) hz / sampleRate;
    // alpha is sin(w) / (2Q) with 2Q = sqrt 2, and m divides every coefficient by a0 = 1 + alpha.
    const double alpha = std::sin (w) / 1.4142;
    const double m = 1.0 / (1.0 + alpha);
    const double cosw = std::cos (w);
    Biquad c;
    c.b0 = c.b2 = (float) ((1.0 + cosw) / 2.0 * m);
    c.b1 = (float) (-(1.0 + cosw) * m);
    c.a1 = (float) (-2.0 * cosw * m);
    c.a2 = (float) ((1.0 - alpha) * m);
    return c;
}

Biquad highShelfCoefficients (double sampleRate)
{
    // A squared is 10 to the 0.5, so the shelf lifts by 10 dB. The sqrt 2 in alpha is the slope-1
    // case.
    const double A = std::pow (10.0, 0.25);
    const double w0 = 2.0 * pi * 3000.0 / sampleRate;
    const double cosw = std::cos (w0);
    const double alpha = std::sin (w0) / 2.0 * std::sqrt (2.0);
    const double sqrtA2alpha = 2.0 * std::sqrt (A) * alpha;
    const double b0 = A * ((A + 1) + (A - 1) * cosw + sqrtA2alpha);
    const double b1 = -2.0 * A * ((A - 1) + (A + 1) * cosw);
    const double b2 = A * ((A + 1) + (A - 1) * cosw - sqrtA2alpha);
    const double a0 = (A + 1) - (A - 1) * cosw + sqrtA2alpha;
    const double a1 = 2.0 * ((A - 1) - (A + 1) * cosw);
    const double a2 = (A + 1) - (A - 1) * cosw - sqrtA2alpha;
    return { (float) (b0 / a0), (float) (b1 / a0), (float) (b2 / a0), (float) (a1 / a0), (float) (a2 / a0) };
}
} // namespace vamor::dsp
