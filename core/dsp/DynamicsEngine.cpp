#include "core/dsp/DynamicsEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
 #include <xmmintrin.h>
#endif

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr float softClipKnee = 0.794f; // about -2 dBFS

float clampf (float v, float lo, float hi) noexcept { return std::min (std::max (v, lo), hi); }

// Flush-to-zero and denormals-are-zero for one block, whatever the caller set:
// decaying filter and envelope states would otherwise crawl through subnormals.
class ScopedFlushToZero
{
public:
#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
    ScopedFlushToZero() noexcept : saved (_mm_getcsr()) { _mm_setcsr (saved | 0x8040u); }
    ~ScopedFlushToZero() { _mm_setcsr (saved); }

private:
    unsigned int saved;
#elif defined(__aarch64__)
    ScopedFlushToZero() noexcept
    {
        asm volatile ("mrs %0, fpcr" : "=r"(saved));
        const uint64_t flushed = saved | (uint64_t (1) << 24);
        asm volatile ("msr fpcr, %0" : : "r"(flushed));
    }
    ~ScopedFlushToZero() { asm volatile ("msr fpcr, %0" : : "r"(saved)); }

private:
    uint64_t saved = 0;
#else
    ScopedFlushToZero() noexcept {}
#endif
    ScopedFlushToZero (const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator= (const ScopedFlushToZero&) = delete;
};

// Four or eight floats at a time through the compiler's generic vectors (SSE,
// AVX or NEON). The logarithm and power below are polynomial forms, accurate to
// a few units in the last place of a float, so the results stay those of log10
// and pow. The eight-lane helpers are always inlined, so the warning about their
// calling convention without AVX does not apply.
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC diagnostic ignored "-Wpsabi"
#endif
typedef float Vec __attribute__ ((vector_size (16)));
typedef int32_t IVec __attribute__ ((vector_size (16)));
// Eight lanes: one AVX register, or two SSE ones on processors without it.
typedef float Wide __attribute__ ((vector_size (32)));

template <typename V> using IntOf = decltype (V {} < V {});

// Everything the core calls is inlined into each build of it.
#if defined(__GNUC__)
 #define VAMOR_INLINE inline __attribute__ ((always_inline))
#else
 #define VAMOR_INLINE inline
#endif

template <typename V = Vec> VAMOR_INLINE V splat (float v) noexcept { return V {} + v; }
template <typename V = Vec> VAMOR_INLINE V load (const float* p) noexcept
{
    V v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}
template <typename V> VAMOR_INLINE void store (float* p, V v) noexcept { std::memcpy (p, &v, sizeof (v)); }
template <typename V> VAMOR_INLINE V vmin (V a, V b) noexcept { return a < b ? a : b; }
template <typename V> VAMOR_INLINE V vmax (V a, V b) noexcept { return a > b ? a : b; }
template <typename V> VAMOR_INLINE V vabs (V a) noexcept { return (V) ((IntOf<V>) a & 0x7fffffff); }

// 2^x, x in about -126..126: nearest integer n and a degree-7 series for
// 2^f, |f| <= 0.5 (truncation error below 1e-8).
template <typename V>
VAMOR_INLINE V exp2Fast (V x) noexcept
{
    using I = IntOf<V>;
    x = vmin (vmax (x, splat<V> (-126.0f)), splat<V> (126.0f));
    const V magic = splat<V> (12582912.0f); // 1.5 * 2^23: adding it rounds to an integer
    const V shifted = x + magic;
    const V n = shifted - magic;
    const I ni = (I) shifted - (I) magic;
    const V f = (x - n) * 0.69314718f;
    V p = splat<V> (1.0f / 5040.0f);
    p = p * f + 1.0f / 720.0f;
    p = p * f + 1.0f / 120.0f;
    p = p * f + 1.0f / 24.0f;
    p = p * f + 1.0f / 6.0f;
    p = p * f + 0.5f;
    p = p * f + 1.0f;
    p = p * f + 1.0f;
    return (V) ((I) p + (ni << 23));
}

// log2 (x) for positive normal x: exponent plus an atanh series for the mantissa
// taken into [sqrt(0.5), sqrt(2)) (truncation error below 1e-9).
template <typename V>
VAMOR_INLINE V log2Fast (V x) noexcept
{
    using I = IntOf<V>;
    const I bits = (I) x;
    I e = ((bits >> 23) & 0xff) - 127;
    V m = (V) ((bits & 0x007fffff) | 0x3f800000);
    const I big = m > 1.41421356f;
    m = big ? m * 0.5f : m;
    e -= big;
    const V t = (m - 1.0f) / (m + 1.0f);
    const V t2 = t * t;
    V p = splat<V> (1.0f / 9.0f);
    p = p * t2 + 1.0f / 7.0f;
    p = p * t2 + 1.0f / 5.0f;
    p = p * t2 + 1.0f / 3.0f;
    p = p * t2 + 1.0f;
    return __builtin_convertvector (e, V) + p * t * 2.8853900817779268f; // 2 / ln 2
}

// The core is built twice: for any x86-64 processor with four-lane vectors, and
// for processors with AVX2 and fused multiply-add with eight lanes. The engine
// checks the processor once, when it is constructed.
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(VAMOR_NO_VECTOR_CLONES)
 #define VAMOR_WIDE_TARGET __attribute__ ((target ("arch=x86-64-v3")))
bool processorHasWideVectors() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}
#else
 #define VAMOR_WIDE_TARGET
bool processorHasWideVectors() noexcept { return false; }
#endif

inline int roundUp4 (int n) noexcept { return (n + 3) & ~3; }
template <typename V> constexpr int lanesOf = (int) (sizeof (V) / sizeof (float));

// SLAM: a 2 dB soft knee into an infinite ratio.
inline float slamCurve (float level, float threshold) noexcept
{
    const float x = level - threshold;
    if (x <= -1.0f)
        return 0.0f;
    if (x < 1.0f)
        return (x + 1.0f) * (x + 1.0f) * 0.25f;
    return x;
}

// EXPAND: 1:2 below the threshold, limited to the range.
inline float expandCurve (float level, float threshold, float rangeDb) noexcept
{
    const float below = threshold - level;
    return below > 0.0f ? std::min (below, rangeDb) : 0.0f;
}

// GATE: opens above the threshold, closes 4 dB below it.
inline float gateCurve (float level, float threshold, float rangeDb, bool& open) noexcept
{
    const float closedValue = std::min (19.0f * std::max (4.0f, threshold - level), rangeDb);
    if (open)
    {
        if (level < threshold - 4.0f)
        {
            open = false;
            return closedValue;
        }
        return 0.0f;
    }
    if (level > threshold)
    {
        open = true;
        return 0.0f;
    }
    return closedValue;
}

// A smoothed value that has come within rounding of its target stays there, so
// settled blocks skip the per-sample smoothing.
inline bool settle (float& value, float target) noexcept
{
    if (std::abs (target - value) <= 2.0e-7f * std::max (1.0f, std::abs (target)))
    {
        value = target;
        return true;
    }
    return false;
}
} // namespace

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
    : wideVectors (processorHasWideVectors())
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
    preparedBlockSize = std::max (1, maxBlockSize);
    scratch = {};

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
    for (int lane = 0; lane < 4; ++lane)
    {
        dcWeights.carry[lane] = (float) std::pow ((double) dcPole, lane + 1);
        for (int from = 0; from < 4; ++from)
            dcWeights.lag[from][lane] = lane >= from ? (float) std::pow ((double) dcPole, lane - from) : 0.0f;
    }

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
        case slam:   return slamCurve (level, T);
        case expand: return expandCurve (level, T, params.rangeDb);
        case gate:   return gateCurve (level, T, params.rangeDb, channelState[channel].gateOpen);
        default:     return 0.0f;
    }
}

// Keeps a product rounded on its own, where the compiler would otherwise fuse it
// into a multiply-add: the detector filters must round as written, since the
// high-pass poles sit so close to DC that a changed rounding shows in the output.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
 #define VAMOR_ROUNDED(v) asm ("" : "+x"(v))
#elif defined(__GNUC__) && defined(__aarch64__)
 #define VAMOR_ROUNDED(v) asm ("" : "+w"(v))
#else
 #define VAMOR_ROUNDED(v) (void) (v)
#endif

// Detector: high-pass, optional HF shelf and, for the averaging detector, the
// mean square. One vector carries all four filters: lanes 0 and 1 the high-pass
// of each channel, lanes 2 and 3 the shelf of each channel, one sample behind so
// its input is the high-pass output of the step before. Each lane does exactly
// the scalar arithmetic of transposed direct form II.
template <int numChannels, bool hf, bool slow>
VAMOR_INLINE void DynamicsEngine::detectorPass (const float* const* source, int numSamples) noexcept
{
    const Biquad& hp = highPass;
    const Biquad& hs = shelf;
    const Vec b0 { hp.b0, hp.b0, hs.b0, hs.b0 }, b1 { hp.b1, hp.b1, hs.b1, hs.b1 };
    const Vec b2 { hp.b2, hp.b2, hs.b2, hs.b2 }, a1 { hp.a1, hp.a1, hs.a1, hs.a1 };
    const Vec a2 { hp.a2, hp.a2, hs.a2, hs.a2 };
    auto& c0 = channelState[0];
    auto& c1 = channelState[numChannels - 1];
    Vec z1 { c0.hp1, c1.hp1, c0.shelf1, c1.shelf1 };
    Vec z2 { c0.hp2, c1.hp2, c0.shelf2, c1.shelf2 };
    const float* s0 = source[0];
    const float* s1 = source[numChannels - 1];
    float* det0 = scratch.detector[0];
    float* det1 = scratch.detector[numChannels - 1];

    auto step = [&] (Vec in) noexcept
    {
        Vec p0 = b0 * in, p1 = b1 * in, p2 = b2 * in;
        VAMOR_ROUNDED (p0);
        VAMOR_ROUNDED (p1);
        VAMOR_ROUNDED (p2);
        const Vec d = p0 + z1;
        Vec q1 = a1 * d, q2 = a2 * d;
        VAMOR_ROUNDED (q1);
        VAMOR_ROUNDED (q2);
        z1 = p1 - q1 + z2;
        z2 = p2 - q2;
        return d;
    };

    if constexpr (hf)
    {
        if (numSamples > 0)
        {
            // First sample: high-pass lanes only.
            const Vec keep1 = z1, keep2 = z2;
            Vec d = step (Vec { s0[0], s1[0], 0.0f, 0.0f });
            z1 = __builtin_shufflevector (z1, keep1, 0, 1, 6, 7);
            z2 = __builtin_shufflevector (z2, keep2, 0, 1, 6, 7);
            for (int n = 1; n < numSamples; ++n)
            {
                d = step (__builtin_shufflevector (Vec { s0[n], s1[n], 0.0f, 0.0f }, d, 0, 1, 4, 5));
                det0[n - 1] = d[2];
                det1[n - 1] = d[3];
            }
            // Last sample: shelf lanes only.
            const Vec hold1 = z1, hold2 = z2;
            d = step (__builtin_shufflevector (d, d, 0, 1, 0, 1));
            z1 = __builtin_shufflevector (hold1, z1, 0, 1, 6, 7);
            z2 = __builtin_shufflevector (hold2, z2, 0, 1, 6, 7);
            det0[numSamples - 1] = d[2];
            det1[numSamples - 1] = d[3];
        }
        c0.shelf1 = z1[2];
        c0.shelf2 = z2[2];
        if (numChannels == 2)
        {
            c1.shelf1 = z1[3];
            c1.shelf2 = z2[3];
        }
    }
    else
    {
        for (int n = 0; n < numSamples; ++n)
        {
            const Vec d = step (Vec { s0[n], s1[n], 0.0f, 0.0f });
            det0[n] = d[0];
            det1[n] = d[1];
        }
    }
    c0.hp1 = z1[0];
    c0.hp2 = z2[0];
    if (numChannels == 2)
    {
        c1.hp1 = z1[1];
        c1.hp2 = z2[1];
    }

    if constexpr (slow)
    {
        const float avg = averagingCoeff;
        float ms[2] = { channelState[0].meanSquare, channelState[1].meanSquare };
        for (int n = 0; n < numSamples; ++n)
        {
            for (int i = 0; i < numChannels; ++i)
            {
                const float d = scratch.detector[i][n];
                float square = d * d;
                VAMOR_ROUNDED (square);
                float rise = (square - ms[i]) * avg;
                VAMOR_ROUNDED (rise);
                ms[i] += rise;
                scratch.level[i][n] = ms[i];
            }
        }
        for (int i = 0; i < numChannels; ++i)
            channelState[i].meanSquare = ms[i];
    }
}

// The detector level in dB and the stereo link, all on vectors.
template <typename V, int numChannels, bool slow>
VAMOR_INLINE void DynamicsEngine::levelPass (int numSamples) noexcept
{
    // 10 log10 (mean square) or 20 log10 |d|, both as a multiple of log2.
    constexpr int lanes = lanesOf<V>;
    const int padded = (numSamples + lanes - 1) / lanes * lanes; // the scratch arrays are whole multiples of 8
    for (int i = 0; i < numChannels; ++i)
    {
        float* lev = scratch.level[i];
        const float* det = scratch.detector[i];
        if constexpr (slow)
        {
            for (int n = 0; n < padded; n += lanes)
                store (lev + n, 3.0102999566398120f * log2Fast (vmax (load<V> (lev + n), splat<V> (1.0e-18f))));
        }
        else
        {
            for (int n = 0; n < padded; n += lanes)
                store (lev + n, 6.0205999132796240f * log2Fast (vmax (vabs (load<V> (det + n)), splat<V> (1.0e-9f))));
        }
    }

    if constexpr (numChannels == 2)
    {
        const float link = params.link;
        float* l0 = scratch.level[0];
        float* l1 = scratch.level[1];
        for (int n = 0; n < padded; n += lanes)
        {
            const V a = load<V> (l0 + n), b = load<V> (l1 + n);
            const V m = vmax (a, b);
            store (l0 + n, a + (m - a) * link);
            store (l1 + n, b + (m - b) * link);
        }
    }
}

// Gain computer and attack/release ballistics, sample by sample.
template <int mode, bool smart, int numChannels>
VAMOR_INLINE void DynamicsEngine::reductionPass (int numSamples) noexcept
{
    const float T = thresholdDb();
    const float range = params.rangeDb;
    const float attack = attackCoeff, keep = 1.0f - attackCoeff;
    const float slope = releaseSlope, slowCoeff = slowAverageCoeff;
    float blockMax = blockGainReductionMax;

    if constexpr (mode == expand)
    {
        // Both channels as lanes of one vector, without branches: on music the
        // choice between attack and release changes too often to predict.
        auto& c0 = channelState[0];
        auto& c1 = channelState[numChannels - 1];
        const float* l0 = scratch.level[0];
        const float* l1 = scratch.level[numChannels - 1];
        float* r0 = scratch.reduction[0];
        float* r1 = scratch.reduction[numChannels - 1];
        Vec prev { c0.gainReduction, c1.gainReduction, 0.0f, 0.0f };
        Vec slowAvg { c0.slowAverage, c1.slowAverage, 0.0f, 0.0f };
        Vec peak = splat (blockMax);
        const Vec t = splat (T), zero = splat (0.0f), one = splat (1.0f), minusOne = splat (-1.0f);
        const Vec rangeV = splat (range), quarter = splat (0.25f);
        const Vec attackV = splat (attack), keepV = splat (keep), slopeV = splat (slope);
        const Vec smartSlopeV = splat (slope * 4.0f), slowCoeffV = splat (slowCoeff);

        for (int n = 0; n < numSamples; ++n)
        {
            const Vec level { l0[n], l1[n], 0.0f, 0.0f };
            Vec gr;
            if constexpr (mode == slam)
            {
                const Vec x = level - t;
                const Vec target = x <= minusOne ? zero : (x < one ? (x + one) * (x + one) * quarter : x);
                Vec released = prev - slopeV;
                if constexpr (smart)
                    released = prev > slowAvg + one ? prev - smartSlopeV : released;
                gr = target > prev ? prev * keepV + target * attackV : vmax (released, target);
            }
            else
            {
                const Vec below = t - level;
                const Vec target = below > zero ? vmin (below, rangeV) : zero;
                gr = target <= prev ? prev * keepV + target * attackV : vmin (prev + slopeV, target);
            }
            prev = gr;
            r0[n] = gr[0];
            if (numChannels == 2)
                r1[n] = gr[1];
            peak = vmax (peak, gr);
            slowAvg += (gr - slowAvg) * slowCoeffV;
        }

        c0.gainReduction = prev[0];
        c0.slowAverage = slowAvg[0];
        blockMax = peak[0];
        if (numChannels == 2)
        {
            c1.gainReduction = prev[1];
            c1.slowAverage = slowAvg[1];
            blockMax = std::max (peak[0], peak[1]);
        }
        blockGainReductionMax = blockMax;
        return;
    }

    float prev[2], slowAvg[2];
    bool open[2];
    for (int i = 0; i < numChannels; ++i)
    {
        prev[i] = channelState[i].gainReduction;
        slowAvg[i] = channelState[i].slowAverage;
        open[i] = channelState[i].gateOpen;
    }

    for (int n = 0; n < numSamples; ++n)
    {
        for (int i = 0; i < numChannels; ++i)
        {
            const float level = scratch.level[i][n];
            float gr;
            if constexpr (mode == slam)
            {
                const float target = slamCurve (level, T);
                float step = slope;
                if (smart && prev[i] > slowAvg[i] + 1.0f)
                    step *= 4.0f;
                // prev + (target - prev) a, written so the recursion is one multiply-add long.
                gr = target > prev[i] ? prev[i] * keep + target * attack : std::max (prev[i] - step, target);
            }
            else
            {
                float target = 0.0f; // any other mode reduces nothing
                if constexpr (mode == expand)
                    target = expandCurve (level, T, range);
                else if constexpr (mode == gate)
                    target = gateCurve (level, T, range, open[i]);
                gr = target <= prev[i] ? prev[i] * keep + target * attack : std::min (prev[i] + slope, target);
            }
            prev[i] = gr;
            scratch.reduction[i][n] = gr;
            blockMax = std::max (blockMax, gr);
            slowAvg[i] += (gr - slowAvg[i]) * slowCoeff;
        }
    }

    for (int i = 0; i < numChannels; ++i)
    {
        channelState[i].gainReduction = prev[i];
        channelState[i].slowAverage = slowAvg[i];
        channelState[i].gateOpen = open[i];
    }
    blockGainReductionMax = blockMax;
}

// Output gain, mix, make-up and amount/10 glide toward their targets.
void DynamicsEngine::smoothingPass (int numSamples) noexcept
{
    auto& s = scratch;
    const bool settled = settle (outputGain, outputGainTarget) & settle (mixSmoothed, mixTarget)
                       & settle (makeUp, makeUpTarget) & settle (amountSmoothed, amountTarget);
    if (settled)
    {
        std::fill_n (s.outputGain, chunkSize, outputGain);
        std::fill_n (s.mix, chunkSize, mixSmoothed);
        std::fill_n (s.makeUp, chunkSize, makeUp);
        std::fill_n (s.amount, chunkSize, amountSmoothed);
        return;
    }

    const float c = smoothingCoeff;
    for (int n = 0; n < numSamples; ++n)
    {
        outputGain += (outputGainTarget - outputGain) * c;
        mixSmoothed += (mixTarget - mixSmoothed) * c;
        makeUp += (makeUpTarget - makeUp) * c;
        amountSmoothed += (amountTarget - amountSmoothed) * c;
        s.outputGain[n] = outputGain;
        s.mix[n] = mixSmoothed;
        s.makeUp[n] = makeUp;
        s.amount[n] = amountSmoothed;
    }
}

// VCA gain, colour stage, dry/wet and output gain, written over the core's input.
template <typename V>
VAMOR_INLINE void DynamicsEngine::gainPass (int channel, int numSamples) noexcept
{
    auto& s = scratch;
    float* x = s.work[channel];
    const float* gr = s.reduction[channel];
    float* colourTerm = s.level[channel]; // the level is no longer needed
    constexpr int lanes = lanesOf<V>;
    const int padded = (numSamples + lanes - 1) / lanes * lanes;
    const float dbToLog2 = 0.16609640474436813f; // log2 (10) / 20

    if (! params.colour)
    {
        for (int n = 0; n < padded; n += lanes)
        {
            const V in = load<V> (x + n);
            const V y = exp2Fast ((load<V> (s.makeUp + n) - load<V> (gr + n)) * dbToLog2) * in;
            store (x + n, ((y - in) * load<V> (s.mix + n) + in) * load<V> (s.outputGain + n));
        }
        return;
    }

    // First the gained, coloured signal and the colour term n; then the DC
    // blocker I = pole I + n - n_prev, which is recursive; then the mix.
    float wet[chunkSize];
    for (int n = 0; n < padded; n += lanes)
    {
        const V in = load<V> (x + n);
        const V g = load<V> (gr + n);
        const V a = load<V> (s.amount + n);
        const V yv = exp2Fast ((load<V> (s.makeUp + n) - g) * dbToLog2) * in;
        const V k = vmin (vmax (in, splat<V> (-1.0f)), splat<V> (1.0f));
        const V depth = vmax ((vmin (g * 0.05f, splat<V> (1.0f)) + a) * 0.5f, a);
        store (colourTerm + n, 0.12f * depth * yv * k);
        store (wet + n, yv + 0.24f * a * a * yv * k * k);
    }

    // I[n] = pole I[n-1] + (n[n] - n[n-1]), four samples at a time: each lane is
    // the carried I times a power of the pole plus the weighted new differences.
    // The dry/wet and output gain follow in the same loop.
    auto& st = channelState[channel];
    const Vec wCarry = load (dcWeights.carry);
    const Vec wLag0 = load (dcWeights.lag[0]), wLag1 = load (dcWeights.lag[1]);
    const Vec wLag2 = load (dcWeights.lag[2]), wLag3 = load (dcWeights.lag[3]);
    Vec lastTerm = splat (st.colourPrevious);
    Vec carry = splat (st.colourDc);
    const int full = numSamples & ~3;
    for (int n = 0; n < full; n += 4)
    {
        const Vec term = load (colourTerm + n);
        const Vec diff = term - __builtin_shufflevector (lastTerm, term, 3, 4, 5, 6);
        const Vec fresh = __builtin_shufflevector (diff, diff, 0, 0, 0, 0) * wLag0
                        + __builtin_shufflevector (diff, diff, 1, 1, 1, 1) * wLag1
                        + __builtin_shufflevector (diff, diff, 2, 2, 2, 2) * wLag2
                        + __builtin_shufflevector (diff, diff, 3, 3, 3, 3) * wLag3;
        const Vec dc = fresh + carry * wCarry;
        carry = __builtin_shufflevector (dc, dc, 3, 3, 3, 3);
        lastTerm = term;
        const Vec in = load (x + n);
        store (x + n, ((load (wet + n) + dc - in) * load (s.mix + n) + in) * load (s.outputGain + n));
    }

    float dc = carry[3], previous = lastTerm[3];
    const float pole = dcPole;
    for (int n = full; n < numSamples; ++n)
    {
        dc = pole * dc + colourTerm[n] - previous;
        previous = colourTerm[n];
        x[n] = ((wet[n] + dc - x[n]) * s.mix[n] + x[n]) * s.outputGain[n];
    }
    st.colourDc = dc;
    st.colourPrevious = previous;
}

template <typename V>
VAMOR_INLINE void DynamicsEngine::processCoreWith (const float* const* sidechain, int numChannels, int numSamples) noexcept
{
    const int c = std::min (std::max (numChannels, 1), 2);
    const bool useSidechain = params.externalSidechain && sidechain != nullptr;
    const float* source[2] = { scratch.work[0], scratch.work[1] };
    if (useSidechain)
    {
        source[0] = sidechain[0];
        source[1] = sidechain[1];
    }

    switch ((c - 1) * 4 + (params.hfDetect ? 2 : 0) + (params.slowDetector ? 1 : 0))
    {
        case 0:  detectorPass<1, false, false> (source, numSamples); levelPass<V, 1, false> (numSamples); break;
        case 1:  detectorPass<1, false, true> (source, numSamples); levelPass<V, 1, true> (numSamples); break;
        case 2:  detectorPass<1, true, false> (source, numSamples); levelPass<V, 1, false> (numSamples); break;
        case 3:  detectorPass<1, true, true> (source, numSamples); levelPass<V, 1, true> (numSamples); break;
        case 4:  detectorPass<2, false, false> (source, numSamples); levelPass<V, 2, false> (numSamples); break;
        case 5:  detectorPass<2, false, true> (source, numSamples); levelPass<V, 2, true> (numSamples); break;
        case 6:  detectorPass<2, true, false> (source, numSamples); levelPass<V, 2, false> (numSamples); break;
        default: detectorPass<2, true, true> (source, numSamples); levelPass<V, 2, true> (numSamples); break;
    }

    smoothingPass (numSamples);

    const bool smart = params.smartRelease;
    switch (params.mode * 4 + (smart ? 2 : 0) + (c - 1))
    {
        case slam * 4 + 0:   reductionPass<slam, false, 1> (numSamples); break;
        case slam * 4 + 1:   reductionPass<slam, false, 2> (numSamples); break;
        case slam * 4 + 2:   reductionPass<slam, true, 1> (numSamples); break;
        case slam * 4 + 3:   reductionPass<slam, true, 2> (numSamples); break;
        case expand * 4 + 0:
        case expand * 4 + 2: reductionPass<expand, false, 1> (numSamples); break;
        case expand * 4 + 1:
        case expand * 4 + 3: reductionPass<expand, false, 2> (numSamples); break;
        case gate * 4 + 0:
        case gate * 4 + 2:   reductionPass<gate, false, 1> (numSamples); break;
        case gate * 4 + 1:
        case gate * 4 + 3:   reductionPass<gate, false, 2> (numSamples); break;
        default:
            if (c == 2)
                reductionPass<-1, false, 2> (numSamples);
            else
                reductionPass<-1, false, 1> (numSamples);
            break;
    }

    for (int i = 0; i < c; ++i)
    {
        gainPass<V> (i, numSamples);
        if (params.listen)
            std::copy_n (scratch.detector[i], roundUp4 (numSamples), scratch.work[i]);
    }
}

void DynamicsEngine::processCore (const float* const* sidechain, int numChannels, int numSamples) noexcept
{
    if (wideVectors)
        processCoreWide (sidechain, numChannels, numSamples);
    else
        processCoreWith<Vec> (sidechain, numChannels, numSamples);
}

VAMOR_WIDE_TARGET void DynamicsEngine::processCoreWide (const float* const* sidechain, int numChannels, int numSamples) noexcept
{
    processCoreWith<Wide> (sidechain, numChannels, numSamples);
}

// Soft clipper, delta and the bypass crossfade for one channel of one chunk.
void DynamicsEngine::outputStage (float* out, const float* processed, const float* dry, int numSamples,
                                  float startPosition) noexcept
{
    const bool towardsDry = settings.bypass;
    const bool fullyDry = towardsDry && startPosition >= 1.0f;
    const bool fullyWet = ! towardsDry && startPosition <= 0.0f;
    const bool listening = settings.sidechainListen;
    const bool delta = settings.delta;
    const int full = numSamples & ~3;

    // u: the processed signal after the clipper and delta; written straight to
    // the output when no crossfade runs.
    float ramp[chunkSize];
    float* u = fullyWet ? out : ramp;

    if (listening)
    {
        if (! fullyDry)
            std::copy_n (processed, numSamples, u);
    }
    else
    {
        // tanh z = (1 - e) / (1 + e) with e = exp (-2 z), z >= 0.
        const float kneeRange = 1.0f - softClipKnee;
        const Vec knee = splat (softClipKnee), width = splat (kneeRange), invWidth = splat (1.0f / kneeRange);
        const Vec minusTwoLog2e = splat (-2.8853900817779268f), one = splat (1.0f), zero = splat (0.0f);
        auto shape = [&] (int n) noexcept
        {
            const Vec v = load (processed + n);
            const Vec mag = vabs (v);
            const Vec e = exp2Fast (vmax (mag - knee, zero) * invWidth * minusTwoLog2e);
            const Vec clipped = knee + width * ((one - e) / (one + e));
            const Vec result = mag > knee ? (Vec) ((IVec) clipped | ((IVec) v & (int32_t) 0x80000000)) : v;
            return delta ? load (dry + n) - result : result;
        };

        Vec peak = splat (0.0f);
        for (int n = 0; n < full; n += 4)
            peak = vmax (peak, vabs (load (processed + n)));
        float largest = std::max (std::max (peak[0], peak[1]), std::max (peak[2], peak[3]));
        for (int n = full; n < numSamples; ++n)
            largest = std::max (largest, std::abs (processed[n]));
        if (largest > 1.0f)
            clipFlag = true;

        if (! fullyDry)
        {
            const bool clipping = largest > softClipKnee;
            auto write = [&] (int n, float* dest) noexcept
            {
                if (clipping)
                    store (dest, shape (n));
                else
                    store (dest, delta ? load (dry + n) - load (processed + n) : load (processed + n));
            };
            for (int n = 0; n < full; n += 4)
                write (n, u + n);
            if (full < numSamples)
            {
                // The scratch arrays are padded to whole vectors.
                float tail[4];
                write (full, tail);
                std::copy (tail, tail + (numSamples - full), u + full);
            }
        }
    }

    if (fullyDry)
    {
        std::copy_n (dry, numSamples, out); // the input, bit for bit
        return;
    }
    if (fullyWet)
        return;

    const float step = crossfadeStep;
    float pos = startPosition;
    for (int n = 0; n < numSamples; ++n)
    {
        pos = towardsDry ? std::min (pos + step, 1.0f) : std::max (pos - step, 0.0f);
        // At the dry end the input comes back bit for bit, which the blend
        // formula alone does not guarantee in float.
        out[n] = pos >= 1.0f ? dry[n] : (dry[n] - u[n]) * pos + u[n];
    }
}

void DynamicsEngine::processChunk (float* const* channels, int offset, int n, int m,
                                   const float* const* sidechain) noexcept
{
    auto& s = scratch;
    const int padded = roundUp4 (m);
    for (int ch = 0; ch < n; ++ch)
    {
        std::copy_n (channels[ch] + offset, m, s.dry[ch]);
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
            const float mid = (s.dry[0][i] + s.dry[1][i]) * 0.5f;
            const float side = (s.dry[0][i] - s.dry[1][i]) * 0.5f;
            s.work[0][i] = midMode ? mid : side;
            s.other[i] = midMode ? side : mid;
        }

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

    // Both channels start the chunk at the same crossfade position and move alike.
    const float start = crossfadePosition;
    for (int ch = 0; ch < n; ++ch)
        outputStage (channels[ch] + offset, s.work[ch], s.dry[ch], m, start);

    float pos = start;
    if (settings.bypass ? pos < 1.0f : pos > 0.0f)
    {
        for (int i = 0; i < m; ++i)
            pos = settings.bypass ? std::min (pos + crossfadeStep, 1.0f) : std::max (pos - crossfadeStep, 0.0f);
    }
    crossfadePosition = pos;
}

void DynamicsEngine::process (float* const* channels, int numChannels, int numSamples,
                              const float* const* sidechain, int numSidechain) noexcept
{
    const ScopedFlushToZero flushToZero;
    const int n = std::min (std::max (numChannels, 1), 2);
    const int m = std::min (numSamples, preparedBlockSize);

    if (m > 0)
    {
        sidechainInUse = settings.externalSidechain && sidechain != nullptr && numSidechain > 0;
        const float* scPointers[2] = { nullptr, nullptr };
        if (sidechainInUse)
        {
            scPointers[0] = sidechain[0];
            scPointers[1] = numSidechain > 1 ? sidechain[1] : sidechain[0];
        }

        for (int offset = 0; offset < m; offset += chunkSize)
            processChunk (channels, offset, n, std::min (chunkSize, m - offset), sidechainInUse ? scPointers : nullptr);
    }

    gainReductionOut = std::exchange (blockGainReductionMax, 0.0f);
}
