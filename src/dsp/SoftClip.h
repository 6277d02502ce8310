#pragma once

#include "simd/float4.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

/** A fast hyperbolic tangent for the warmth stage: within 1.5e-7 of the exact value relative to it
    (about two units in the last place; 7.5e-8 absolute at most), odd, exactly ±1 beyond |x| ≈ 9.

    Below |x| = 0.625 an odd polynomial, above it 1 − 2 / (e^(2|x|) + 1) with a polynomial exponential
    (Cephes' single-precision coefficients). The four-lane and the one-value forms do the same
    operations in the same order, so they give the same result. */
namespace auralith::softclip
{
// tanh(x) ≈ x + x³ · P(x²) below the split.
inline constexpr float splitPoint = 0.625f;
inline constexpr float p4 = -5.70498872745e-3f, p3 = 2.06390887954e-2f, p2 = -5.37397155531e-2f,
                       p1 = 1.33314422036e-1f, p0 = -3.33332819422e-1f;
// e^x = 2^n · e^r with n = round(x / ln 2) and r = x − n · ln 2 (ln 2 split in two parts).
inline constexpr float log2e = 1.44269504089f, ln2High = 0.693359375f, ln2Low = -2.12194440e-4f;
inline constexpr float e5 = 1.9875691500e-4f, e4 = 1.3981999507e-3f, e3 = 8.3334519073e-3f, e2 = 4.1665795894e-2f,
                       e1 = 1.6666665459e-1f, e0 = 5.0000001201e-1f;
// Above this e^x would overflow; tanh is 1 long before.
inline constexpr float maxExponent = 88.0f;

/** tanh of one value. */
inline float tanh (float x) noexcept
{
    const auto a = x < 0.0f ? -x : x;
    float y;
    if (a < splitPoint)
    {
        const auto z = a * a;
        y = ((((p4 * z + p3) * z + p2) * z + p1) * z + p0) * z * a + a;
    }
    else
    {
        const auto e = a + a < maxExponent ? a + a : maxExponent;
        const auto n = (std::int32_t) (e * log2e + 0.5f);
        const auto nf = (float) n;
        auto r = e - nf * ln2High;
        r = r - nf * ln2Low;
        const auto q = (((((e5 * r + e4) * r + e3) * r + e2) * r + e1) * r + e0) * (r * r) + r + 1.0f;
        const auto scaleBits = (std::uint32_t) (n + 127) << 23;
        float scale;
        std::memcpy (&scale, &scaleBits, sizeof scale);
        y = 1.0f - 2.0f / (q * scale + 1.0f);
    }
    return x < 0.0f || (x == 0.0f && std::signbit (x)) ? -y : y;
}

/** tanh of four values. */
SIMD_INLINE simd::float4 tanh (simd::float4 x) noexcept
{
#if SIMD_FLOAT4_SSE2
    const __m128 sign = _mm_and_ps (x.v, _mm_castsi128_ps (_mm_set1_epi32 ((int) 0x80000000u)));
    const __m128 a = _mm_xor_ps (x.v, sign);
    const auto polynomial = [] (__m128 v, std::initializer_list<float> c) {
        auto it = c.begin();
        __m128 p = _mm_set1_ps (*it++);
        for (; it != c.end(); ++it)
            p = _mm_add_ps (_mm_mul_ps (p, v), _mm_set1_ps (*it));
        return p;
    };

    const auto smallBranch = [&] {
        const __m128 z = _mm_mul_ps (a, a);
        return _mm_add_ps (_mm_mul_ps (_mm_mul_ps (polynomial (z, { p4, p3, p2, p1, p0 }), z), a), a);
    };
    const auto largeBranch = [&] {
        const __m128 e = _mm_min_ps (_mm_add_ps (a, a), _mm_set1_ps (maxExponent));
        const __m128i n = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (e, _mm_set1_ps (log2e)), _mm_set1_ps (0.5f)));
        const __m128 nf = _mm_cvtepi32_ps (n);
        __m128 r = _mm_sub_ps (e, _mm_mul_ps (nf, _mm_set1_ps (ln2High)));
        r = _mm_sub_ps (r, _mm_mul_ps (nf, _mm_set1_ps (ln2Low)));
        const __m128 q = _mm_add_ps (_mm_add_ps (_mm_mul_ps (polynomial (r, { e5, e4, e3, e2, e1, e0 }), _mm_mul_ps (r, r)), r),
                                     _mm_set1_ps (1.0f));
        const __m128 scale = _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (n, _mm_set1_epi32 (127)), 23));
        return _mm_sub_ps (_mm_set1_ps (1.0f),
                           _mm_div_ps (_mm_set1_ps (2.0f), _mm_add_ps (_mm_mul_ps (q, scale), _mm_set1_ps (1.0f))));
    };

    // Only the branches some lane takes are computed.
    const __m128 isSmall = _mm_cmplt_ps (a, _mm_set1_ps (splitPoint));
    const auto smallLanes = _mm_movemask_ps (isSmall);
    __m128 y;
    if (smallLanes == 0xf)
        y = smallBranch();
    else if (smallLanes == 0)
        y = largeBranch();
    else
        y = _mm_or_ps (_mm_and_ps (isSmall, smallBranch()), _mm_andnot_ps (isSmall, largeBranch()));
    return _mm_or_ps (y, sign);
#else
    alignas (16) float lanes[4];
    x.store (lanes);
    for (auto& v : lanes)
        v = tanh (v);
    return simd::float4::load (lanes);
#endif
}
} // namespace auralith::softclip
