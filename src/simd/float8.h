// Eight float lanes: lanes 0–3 and 4–7 are two float4 halves. With GCC on x86-64 one 256-bit vector,
// which the AVX2 versions of the hot loops (SIMD_HOT_LOOP) run as single instructions and the baseline
// versions as two halves; elsewhere two float4. Every lane rounds exactly like the scalar operation.
#pragma once

#include "simd/float4.h"

#if SIMD_FLOAT4_SSE2 && defined(__GNUC__)
#define SIMD_FLOAT8_VECTOR 1
#else
#define SIMD_FLOAT8_VECTOR 0
#endif

namespace simd
{

// Every operation is always inlined (SIMD_INLINE), so that no call passes a 256-bit vector, whose ABI
// differs between the AVX2 and the baseline versions.
struct float8
{
    static constexpr int laneCount = 8;

#if SIMD_FLOAT8_VECTOR
    typedef float native __attribute__ ((vector_size (32)));
    native v;

    SIMD_INLINE float8() noexcept : v {} {}
    SIMD_INLINE float8 (native x) noexcept : v (x) {}
    /** All lanes x. */
    SIMD_INLINE explicit float8 (float x) noexcept : v { x, x, x, x, x, x, x, x } {}

    SIMD_INLINE static float8 load (const float* p) noexcept
    {
        float8 r;
        std::memcpy (&r.v, p, sizeof r.v);
        return r;
    }
    SIMD_INLINE void store (float* p) const noexcept { std::memcpy (p, &v, sizeof v); }

    friend SIMD_INLINE float8 operator+ (float8 a, float8 b) noexcept { return a.v + b.v; }
    friend SIMD_INLINE float8 operator- (float8 a, float8 b) noexcept { return a.v - b.v; }
    friend SIMD_INLINE float8 operator* (float8 a, float8 b) noexcept { return a.v * b.v; }
    /** a times every lane: the broadcast folds into the multiply (float8 (a) can compile to two 16-byte
        stores and a 32-byte reload, which store forwarding cannot serve). */
    friend SIMD_INLINE float8 operator* (float a, float8 b) noexcept { return a * b.v; }
#else
    float4 lo, hi;

    float8() noexcept = default;
    explicit float8 (float x) noexcept : lo (x),
                                         hi (x) {}
    float8 (float4 low, float4 high) noexcept : lo (low),
                                                hi (high) {}

    static float8 load (const float* p) noexcept { return { float4::load (p), float4::load (p + 4) }; }
    void store (float* p) const noexcept
    {
        lo.store (p);
        hi.store (p + 4);
    }

    friend float8 operator+ (float8 a, float8 b) noexcept { return { a.lo + b.lo, a.hi + b.hi }; }
    friend float8 operator- (float8 a, float8 b) noexcept { return { a.lo - b.lo, a.hi - b.hi }; }
    friend float8 operator* (float8 a, float8 b) noexcept { return { a.lo * b.lo, a.hi * b.hi }; }
    friend float8 operator* (float a, float8 b) noexcept { return { float4 (a) * b.lo, float4 (a) * b.hi }; }
#endif
};

/** Copies n samples to `to`, which does not overlap them. Runs of up to 64 samples (the copies of a
    pass at small host blocks: delay taps, peeks) are copied inline, where a library call would cost
    more than the copy; longer ones go to the library, which may move more at a time. */
SIMD_INLINE void copySamples (const float* from, std::int64_t n, float* to) noexcept
{
    if (n > 64)
    {
        std::memcpy (to, from, static_cast<std::size_t> (n) * sizeof (float));
        return;
    }
    if (n >= 8)
    {
        for (std::int64_t i = 0; i + 8 < n; i += 8)
            float8::load (from + i).store (to + i);
        float8::load (from + n - 8).store (to + n - 8); // the last eight, overlapping the loop's last ones
    }
    else if (n >= 4)
    {
        float4::load (from).store (to);
        float4::load (from + n - 4).store (to + n - 4);
    }
    else
    {
        for (std::int64_t i = 0; i < n; ++i)
            to[i] = from[i];
    }
}

} // namespace simd
