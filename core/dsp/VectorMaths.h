#pragma once

// The engine's vector maths: four- and eight-lane float vectors through the
// compiler's generic vectors (SSE, AVX or NEON), fast log2 and exp2, a guard
// that keeps subnormals out of a block, and the check that picks the
// eight-lane build of the engine's core on processors that have AVX2 and FMA.

#include <cstdint>
#include <cstring>

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
 #include <xmmintrin.h>
#endif

// Everything the core calls is inlined into each build of it.
#if defined(__GNUC__)
 #define VAMOR_INLINE inline __attribute__ ((always_inline))
#else
 #define VAMOR_INLINE inline
#endif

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

// The core is built twice: for any x86-64 processor with four-lane vectors, and
// for processors with AVX2 and fused multiply-add with eight lanes.
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(VAMOR_NO_VECTOR_CLONES)
 #define VAMOR_WIDE_TARGET __attribute__ ((target ("arch=x86-64-v3")))
 #define VAMOR_HAS_WIDE_BUILD 1
#else
 #define VAMOR_WIDE_TARGET
 #define VAMOR_HAS_WIDE_BUILD 0
#endif

namespace vamor::dsp
{
typedef float Vec __attribute__ ((vector_size (16)));
typedef int32_t IVec __attribute__ ((vector_size (16)));
// Eight lanes: one AVX register, or two SSE ones on processors without it.
typedef float Wide __attribute__ ((vector_size (32)));

template <typename V> using IntOf = decltype (V {} < V {});
template <typename V> constexpr int lanesOf = (int) (sizeof (V) / sizeof (float));

// n rounded up to whole vectors of V.
template <typename V> constexpr int paddedTo (int n) noexcept { return (n + lanesOf<V> - 1) / lanesOf<V> * lanesOf<V>; }

template <typename V = Vec> VAMOR_INLINE V splat (float v) noexcept { return V {} + v; }
template <typename V = Vec> VAMOR_INLINE V load (const float* p) noexcept
{
    V v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}
template <typename V> VAMOR_INLINE void store (float* p, V v) noexcept { std::memcpy (p, &v, sizeof (v)); }

// vmin and vmax also take plain floats, so one curve serves scalars and vectors.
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

// Whether this processor runs the eight-lane build (AVX2 and FMA).
inline bool processorHasWideVectors() noexcept
{
#if VAMOR_HAS_WIDE_BUILD
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
    return false;
#endif
}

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
} // namespace vamor::dsp
