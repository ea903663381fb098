#include "core/dsp/DynamicsEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr float softClipKnee = 0.794f; // about -2 dBFS
constexpr float ln10Over20 = 0.11512925464970229f;

float clampf (float v, float lo, float hi) noexcept { return std::min (std::max (v, lo), hi); }

// 10^(dB / 20) through exp, which is cheaper than pow and equal within float rounding.
inline float fastDecibelsToGain (float dB) noexcept { return std::exp (dB * ln10Over20); }
}

EngineParams makeEngineParams (const EngineSettings& s)
{
    EngineParams p;
    p.mode = std::min (std::max (s.mode, 0), 2);
    p.amount = clampf (s.amount, 0.0f, 10.0f);
    p.rangeDb = s.rangeDb;
    p.release = s.release;
    p.slowDetector = s.slowDetector;
    p.hfDetect = s.hfDetect;
    p.hpfHz = s.sidechainHpfHz > 0.0f ? s.sidechainHpfHz : 10.0f;
    p.externalSidechain = s.externalSidechain;
    p.smartRelease = s.smartRelease;
    p.link = s.link;
    p.mix = s.delta ? 1.0f : clampf (s.mix, 0.0f, 1.0f);
    p.outputDb = s.delta ? 0.0f : s.outputDb;
    p.autoGain = s.autoGain && ! s.delta;
    p.colour = s.colour;
    p.listen = s.sidechainListen && ! s.delta;
    return p;
}

double onePoleCoefficient (double sampleRate, double ms)
{
    return 1.0 - std::exp (-1.0 / (ms * 0.001 * sampleRate));
}

float decibelsToGain (float dB) { return std::pow (10.0f, dB / 20.0f); }

float gainToDecibels (float x) { return 20.0f * std::log10 (std::max (x, 1.0e-9f)); }

DynamicsEngine::DynamicsEngine()
{
    // Neutral until prepared: identity filters, unity gain and mix, no make-up,
    // gates open. The time constants are those of 48 kHz so an unprepared engine
    // still behaves sanely.
    const double sr = sampleRate;
    averagingCoeff = (float) onePoleCoefficient (sr, 6.0);
    attackCoeff = (float) onePoleCoefficient (sr, 0.022);
    slowAverageCoeff = (float) onePoleCoefficient (sr, 300.0);
    smoothingCoeff = (float) onePoleCoefficient (sr, 20.0);
    dcPole = (float) std::exp (-2.0 * pi * 10.0 / sr);
    releaseSlope = (float) (20.0 / (std::max (0.01, (double) params.release) * sr));
    crossfadeStep = (float) (1.0 / (sr * 0.02));
}

void DynamicsEngine::prepare (double newSampleRate, int maxBlockSize, const EngineSettings& s)
{
    const auto n = (size_t) std::max (1, maxBlockSize);
    for (auto& b : dryBuffers)
        b.assign (n, 0.0f);
    sideBuffer.assign (n, 0.0f);

    crossfadeStep = (float) (1.0 / (newSampleRate * 0.02));

    settings = s;
    sampleRate = newSampleRate;
    setParameters (makeEngineParams (s));
    setSampleRate (newSampleRate);

    crossfadePosition = s.bypass ? 1.0f : 0.0f;
    gainReductionOut = 0.0f;
}

void DynamicsEngine::setSampleRate (double sr)
{
    sampleRate = sr;
    averagingCoeff = (float) (1.0 - std::exp (-1.0 / (sr * 0.006)));
    attackCoeff = (float) (1.0 - std::exp (-1.0 / (sr * 0.000022)));
    slowAverageCoeff = (float) (1.0 - std::exp (-1.0 / (sr * 0.3)));
    smoothingCoeff = (float) (1.0 - std::exp (-1.0 / (sr * 0.02)));

    dcPole = (float) std::exp (-2.0 * pi * 10.0 / sr);

    // RBJ high shelf, 3 kHz, +10 dB, slope 1.
    const double A = std::pow (10.0, 0.25);
    const double w0 = 2.0 * pi * 3000.0 / sr;
    const double cosw = std::cos (w0);
    const double alpha = std::sin (w0) / 2.0 * std::sqrt (2.0);
    const double sqrtA2alpha = 2.0 * std::sqrt (A) * alpha;
    const double b0 = A * ((A + 1) + (A - 1) * cosw + sqrtA2alpha);
    const double b1 = -2.0 * A * ((A - 1) + (A + 1) * cosw);
    const double b2 = A * ((A + 1) + (A - 1) * cosw - sqrtA2alpha);
    const double a0 = (A + 1) - (A - 1) * cosw + sqrtA2alpha;
    const double a1 = 2.0 * ((A - 1) - (A + 1) * cosw);
    const double a2 = (A + 1) - (A - 1) * cosw - sqrtA2alpha;
    shelf = { (float) (b0 / a0), (float) (b1 / a0), (float) (b2 / a0), (float) (a1 / a0), (float) (a2 / a0) };

    lastHighPassHz = -1.0f;
    setParameters (params);
    reset();
}

void DynamicsEngine::reset()
{
    for (auto& c : channelState)
    {
        c.hp1 = c.hp2 = c.shelf1 = c.shelf2 = 0.0f;
        c.meanSquare = c.gainReduction = c.slowAverage = 0.0f;
        c.colourPrevious = c.colourDc = 0.0f;
        c.gateOpen = true;
    }
    outputGain = outputGainTarget;
    mixSmoothed = mixTarget;
    makeUp = makeUpTarget;
    amountSmoothed = amountTarget;
}

void DynamicsEngine::updateHighPass()
{
    const double w = 2.0 * pi * (double) params.hpfHz / sampleRate;
    const double alpha = std::sin (w) / 1.4142;
    const double m = 1.0 / (1.0 + alpha);
    const double cosw = std::cos (w);
    highPass.b0 = highPass.b2 = (float) ((1.0 + cosw) / 2.0 * m);
    highPass.b1 = (float) (-(1.0 + cosw) * m);
    highPass.a1 = (float) (-2.0 * cosw * m);
    highPass.a2 = (float) ((1.0 - alpha) * m);
    lastHighPassHz = params.hpfHz;
}

void DynamicsEngine::setParameters (const EngineParams& p)
{
    const auto previousMode = params.mode;
    params = p;

    releaseSlope = (float) (20.0 / (std::max (0.01, (double) p.release) * sampleRate));

    if (p.hpfHz != lastHighPassHz || std::isnan (p.hpfHz) || std::isnan (lastHighPassHz))
        updateHighPass();

    outputGainTarget = std::pow (10.0f, p.outputDb * 0.05f);
    mixTarget = clampf (p.mix, 0.0f, 1.0f);
    amountTarget = clampf (p.amount / 10.0f, 0.0f, 1.0f);
    makeUpTarget = (p.mode == slam && p.autoGain && ! p.externalSidechain) ? 6.0f * p.amount : 0.0f;

    if (p.mode != previousMode)
    {
        for (auto& c : channelState)
            c.gateOpen = true;
        makeUp = makeUpTarget;
    }
}

float DynamicsEngine::thresholdDb() const noexcept
{
    if (params.mode == slam)
        return -6.0f * params.amount;
    return 6.0f * params.amount - 60.0f;
}

float DynamicsEngine::gainComputer (float level, int channel) noexcept
{
    const float T = thresholdDb();

    switch (params.mode)
    {
        case slam:
        {
            const float x = level - T;
            if (x <= -1.0f)
                return 0.0f;
            if (x < 1.0f)
                return (x + 1.0f) * (x + 1.0f) * 0.25f;
            return x;
        }
        case expand:
        {
            const float below = T - level;
            return below > 0.0f ? std::min (below, params.rangeDb) : 0.0f;
        }
        case gate:
        {
            auto& open = channelState[channel].gateOpen;
            const float closedValue = std::min (19.0f * std::max (4.0f, T - level), params.rangeDb);
            if (open)
            {
                if (level < T - 4.0f)
                {
                    open = false;
                    return closedValue;
                }
                return 0.0f;
            }
            if (level > T)
            {
                open = true;
                return 0.0f;
            }
            return closedValue;
        }
        default:
            return 0.0f;
    }
}

void DynamicsEngine::processCore (float* const* channels, const float* const* sidechain,
                                  int numChannels, int numSamples) noexcept
{
    const int c = std::min (std::max (numChannels, 1), 2);
    const bool useSidechain = params.externalSidechain && sidechain != nullptr;
    const bool isSlam = params.mode == slam;
    const bool smart = isSlam && params.smartRelease;
    const float link = params.link;
    const float smoothing = smoothingCoeff;

    float blockMax = blockGainReductionMax.load (std::memory_order_relaxed);

    for (int n = 0; n < numSamples; ++n)
    {
        float detector[2] = { 0.0f, 0.0f };
        float level[2] = { 0.0f, 0.0f };

        for (int i = 0; i < c; ++i)
        {
            auto& st = channelState[i];
            const float s = useSidechain ? sidechain[i][n] : channels[i][n];

            // Transposed direct form II.
            float d = highPass.b0 * s + st.hp1;
            st.hp1 = highPass.b1 * s - highPass.a1 * d + st.hp2;
            st.hp2 = highPass.b2 * s - highPass.a2 * d;

            if (params.hfDetect)
            {
                const float in = d;
                d = shelf.b0 * in + st.shelf1;
                st.shelf1 = shelf.b1 * in - shelf.a1 * d + st.shelf2;
                st.shelf2 = shelf.b2 * in - shelf.a2 * d;
            }

            detector[i] = d;

            if (params.slowDetector)
            {
                st.meanSquare += (d * d - st.meanSquare) * averagingCoeff;
                level[i] = 10.0f * std::log10 (std::max (st.meanSquare, 1.0e-18f));
            }
            else
            {
                level[i] = 20.0f * std::log10 (std::max (std::abs (d), 1.0e-9f));
            }
        }

        if (c == 2)
        {
            const float M = std::max (level[0], level[1]);
            level[0] += (M - level[0]) * link;
            level[1] += (M - level[1]) * link;
        }

        outputGain += (outputGainTarget - outputGain) * smoothing;
        mixSmoothed += (mixTarget - mixSmoothed) * smoothing;
        makeUp += (makeUpTarget - makeUp) * smoothing;
        amountSmoothed += (amountTarget - amountSmoothed) * smoothing;

        for (int i = 0; i < c; ++i)
        {
            auto& st = channelState[i];
            const float target = gainComputer (level[i], i);
            const float prev = st.gainReduction;
            const bool attack = isSlam ? (target > prev) : (target <= prev);

            float gr;
            if (attack)
            {
                gr = prev + (target - prev) * attackCoeff;
            }
            else
            {
                float step = releaseSlope;
                if (smart && prev > st.slowAverage + 1.0f)
                    step *= 4.0f;
                gr = target > prev ? std::min (prev + step, target) : std::max (prev - step, target);
            }

            st.gainReduction = gr;
            blockMax = std::max (blockMax, gr);
            st.slowAverage += (gr - st.slowAverage) * slowAverageCoeff;

            const float x = channels[i][n];
            const float g = fastDecibelsToGain (makeUp - gr);
            float y = g * x;

            if (params.colour)
            {
                const float a = amountSmoothed;
                const float k = clampf (x, -1.0f, 1.0f);
                const float nl = 0.12f * std::max ((std::min (gr / 20.0f, 1.0f) + a) * 0.5f, a) * y * k;
                st.colourDc = dcPole * st.colourDc + nl - st.colourPrevious;
                st.colourPrevious = nl;
                y = y + 0.24f * a * a * y * k * k + st.colourDc;
            }

            channels[i][n] = params.listen ? detector[i] : ((y - x) * mixSmoothed + x) * outputGain;
        }
    }

    // Single writer: the audio thread raises the maximum, process() takes it.
    blockGainReductionMax.store (blockMax, std::memory_order_relaxed);
}

void DynamicsEngine::process (float* const* channels, int numChannels, int numSamples,
                              const float* const* sidechain, int numSidechain) noexcept
{
    const int n = std::min (std::max (numChannels, 1), 2);
    const int m = std::min (numSamples, (int) dryBuffers[0].size());

    if (m > 0)
    {
        for (int ch = 0; ch < n; ++ch)
            std::memcpy (dryBuffers[ch].data(), channels[ch], sizeof (float) * (size_t) m);

        sidechainInUse = settings.externalSidechain && sidechain != nullptr && numSidechain > 0;
        const float* scPointers[2] = { nullptr, nullptr };
        if (sidechainInUse)
        {
            scPointers[0] = sidechain[0];
            scPointers[1] = numSidechain > 1 ? sidechain[1] : sidechain[0];
        }
        const float* const* sc = sidechainInUse ? scPointers : nullptr;

        if (n == 2 && (settings.stereoMode == 1 || settings.stereoMode == 2))
        {
            const bool midMode = settings.stereoMode == 1;
            float* left = channels[0];
            float* right = channels[1];
            float* other = sideBuffer.data();

            for (int i = 0; i < m; ++i)
            {
                const float mid = (left[i] + right[i]) * 0.5f;
                const float side = (left[i] - right[i]) * 0.5f;
                left[i] = midMode ? mid : side;
                other[i] = midMode ? side : mid;
            }

            processCore (channels, sc, 1, m);

            for (int i = 0; i < m; ++i)
            {
                const float mid = midMode ? left[i] : other[i];
                const float side = midMode ? other[i] : left[i];
                left[i] = mid + side;
                right[i] = mid - side;
            }
        }
        else
        {
            processCore (channels, sc, n, m);
        }

        // Output stage: soft clipper, delta, bypass crossfade.
        const bool towardsDry = settings.bypass;
        const float step = crossfadeStep;
        const bool listening = settings.sidechainListen;
        const bool delta = settings.delta;
        const float kneeRange = 1.0f - softClipKnee;
        float endPosition = crossfadePosition;

        for (int ch = 0; ch < n; ++ch)
        {
            float* out = channels[ch];
            const float* dry = dryBuffers[ch].data();
            float pos = crossfadePosition;

            for (int i = 0; i < m; ++i)
            {
                pos = towardsDry ? std::min (pos + step, 1.0f) : std::max (pos - step, 0.0f);

                float u = out[i];
                if (! listening)
                {
                    const float mag = std::abs (u);
                    if (mag > 1.0f)
                        clipFlag = true;
                    if (mag > softClipKnee)
                        u = std::copysign (softClipKnee + kneeRange * std::tanh ((mag - softClipKnee) / kneeRange), u);
                    if (delta)
                        u = dry[i] - u;
                }
                out[i] = (dry[i] - u) * pos + u;
            }
            endPosition = pos;
        }
        crossfadePosition = endPosition;
    }

    gainReductionOut = blockGainReductionMax.exchange (0.0f);
}
