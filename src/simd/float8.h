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

struct float8
{
#if SIMD_FLOAT8_VECTOR
    typedef float native __attribute__ ((vector_size (32)));
    native v;

    float8() noexcept : v {} {}
    float8 (native x) noexcept : v (x) {}
    /** All lanes x. */
    explicit float8 (float x) noexcept : v { x, x, x, x, x, x, x, x } {}
    /** Lanes (low0 … low3, high0 … high3). */
    float8 (float4 low, float4 high) noexcept : v (__builtin_shufflevector (low.v, high.v, 0, 1, 2, 3, 4, 5, 6, 7)) {}

    static float8 load (const float* p) noexcept
    {
        float8 r;
        std::memcpy (&r.v, p, sizeof r.v);
        return r;
    }
    void store (float* p) const noexcept { std::memcpy (p, &v, sizeof v); }
    float4 low() const noexcept { return __m128 (__builtin_shufflevector (v, v, 0, 1, 2, 3)); }
    float4 high() const noexcept { return __m128 (__builtin_shufflevector (v, v, 4, 5, 6, 7)); }

    friend float8 operator+ (float8 a, float8 b) noexcept { return a.v + b.v; }
    friend float8 operator- (float8 a, float8 b) noexcept { return a.v - b.v; }
    friend float8 operator* (float8 a, float8 b) noexcept { return a.v * b.v; }

    /** Lanes (first0, first1, x0, …, x5): every lane two places up, the two lowest from `first`. */
    static float8 shiftUpTwo (float8 x, float4 first) noexcept
    {
        const native low = __builtin_shufflevector (first.v, first.v, 0, 1, 2, 3, 0, 1, 2, 3);
        return __builtin_shufflevector (x.v, low, 8, 9, 0, 1, 2, 3, 4, 5);
    }

    /** Transposes the 4 × 4 matrix in the low halves of the rows a, b, c, d, and the one in their high
        halves (lane i of row r becomes lane r of row i, within each half). */
    static void transposeHalves (float8& a, float8& b, float8& c, float8& d) noexcept
    {
        // The in-half unpacks and moves of a 4 × 4 transpose, on both halves at once.
        const native ab0 = __builtin_shufflevector (a.v, b.v, 0, 8, 1, 9, 4, 12, 5, 13);
        const native cd0 = __builtin_shufflevector (c.v, d.v, 0, 8, 1, 9, 4, 12, 5, 13);
        const native ab1 = __builtin_shufflevector (a.v, b.v, 2, 10, 3, 11, 6, 14, 7, 15);
        const native cd1 = __builtin_shufflevector (c.v, d.v, 2, 10, 3, 11, 6, 14, 7, 15);
        a.v = __builtin_shufflevector (ab0, cd0, 0, 1, 8, 9, 4, 5, 12, 13);
        b.v = __builtin_shufflevector (ab0, cd0, 2, 3, 10, 11, 6, 7, 14, 15);
        c.v = __builtin_shufflevector (ab1, cd1, 0, 1, 8, 9, 4, 5, 12, 13);
        d.v = __builtin_shufflevector (ab1, cd1, 2, 3, 10, 11, 6, 7, 14, 15);
    }
#else
    float4 lo, hi;

    float8() noexcept = default;
    explicit float8 (float x) noexcept : lo (x), hi (x) {}
    float8 (float4 low, float4 high) noexcept : lo (low), hi (high) {}

    static float8 load (const float* p) noexcept { return { float4::load (p), float4::load (p + 4) }; }
    void store (float* p) const noexcept
    {
        lo.store (p);
        hi.store (p + 4);
    }
    float4 low() const noexcept { return lo; }
    float4 high() const noexcept { return hi; }

    friend float8 operator+ (float8 a, float8 b) noexcept { return { a.lo + b.lo, a.hi + b.hi }; }
    friend float8 operator- (float8 a, float8 b) noexcept { return { a.lo - b.lo, a.hi - b.hi }; }
    friend float8 operator* (float8 a, float8 b) noexcept { return { a.lo * b.lo, a.hi * b.hi }; }

    static float8 shiftUpTwo (float8 x, float4 first) noexcept
    {
        return { float4::lowHalves (first, x.lo), float4::highLow (x.lo, x.hi) };
    }

    static void transposeHalves (float8& a, float8& b, float8& c, float8& d) noexcept
    {
        float4::transpose (a.lo, b.lo, c.lo, d.lo);
        float4::transpose (a.hi, b.hi, c.hi, d.hi);
    }
#endif

    float8& operator+= (float8 b) noexcept { return *this = *this + b; }
    float8& operator-= (float8 b) noexcept { return *this = *this - b; }
    float8& operator*= (float8 b) noexcept { return *this = *this * b; }
};

} // namespace simd
