#pragma once

// Coefficient formulas of the engine's filters and time constants, computed in
// double when the sample rate or a setting changes and stored as float.
namespace vamor::dsp
{
// A biquad normalised by a0, run in transposed direct form II.
struct Biquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};

// Per-sample coefficient of a one-pole smoother with the given time constant.
double onePoleCoefficient (double sampleRate, double ms);
float decibelsToGain (float dB);
float gainToDecibels (float x);

// RBJ high-pass, Q = 1/sqrt(2): the detector's sidechain filter.
Biquad highPassCoefficients (double sampleRate, float hz);
// RBJ high shelf at 3 kHz, +10 dB, slope 1: the detector's HF emphasis.
Biquad highShelfCoefficients (double sampleRate);
} // namespace vamor::dsp
