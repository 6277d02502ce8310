#pragma once

#include "fv3/float4.h"

#include <cmath>
#include <cstdint>
#include <cstring>

/** Lane masks of float4 values (all ones where a condition holds, else zero) for the checks that
    let the signal-chain stages take their fast paths: SSE2 on x86-64, plain lanes elsewhere. */
namespace auralith::lanes
{
using fv3::float4;

/** Bit i set when lane i of `mask` is set. */
inline int maskBits (float4 mask) noexcept
{
#if FV3_FLOAT4_SSE2
    return _mm_movemask_ps (mask.v);
#else
    int bits = 0;
    for (int i = 0; i < 4; ++i)
    {
        std::uint32_t word;
        std::memcpy (&word, &mask.l[i], sizeof word);
        if ((word & 0x80000000u) != 0)
            bits |= 1 << i;
    }
    return bits;
#endif
}

/** Lanes set in both masks. */
inline float4 both (float4 a, float4 b) noexcept
{
#if FV3_FLOAT4_SSE2
    return _mm_and_ps (a.v, b.v);
#else
    return float4::select (a, b, float4());
#endif
}

/** Lanes set in either mask. */
inline float4 either (float4 a, float4 b) noexcept
{
#if FV3_FLOAT4_SSE2
    return _mm_or_ps (a.v, b.v);
#else
    return float4::select (a, a, b);
#endif
}

/** A mask with every lane set. */
inline float4 allSet() noexcept
{
    return float4::greater (float4 (1.0f), float4());
}

/** Non-finite lanes become +0; the others pass unchanged. */
inline float4 finiteOrZero (float4 x) noexcept
{
#if FV3_FLOAT4_SSE2
    return _mm_and_ps (x.v, _mm_cmple_ps (x.magnitude().v, _mm_set1_ps (3.40282347e+38f)));
#else
    float4 r;
    for (int i = 0; i < 4; ++i)
        r.l[i] = std::isfinite (x.l[i]) ? x.l[i] : 0.0f;
    return r;
#endif
}

/** Lanes where x is finite, not −0 and of a magnitude below `bound` (a NaN never is). */
inline float4 boundedAndNotNegativeZero (float4 x, float4 bound) noexcept
{
#if FV3_FLOAT4_SSE2
    const __m128 isNegativeZero = _mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_castps_si128 (x.v), _mm_set1_epi32 ((int) 0x80000000u)));
    return _mm_andnot_ps (isNegativeZero, _mm_cmplt_ps (x.magnitude().v, bound.v));
#else
    float4 r;
    for (int i = 0; i < 4; ++i)
    {
        std::uint32_t word;
        std::memcpy (&word, &x.l[i], sizeof word);
        const std::uint32_t keep = (word != 0x80000000u && std::fabs (x.l[i]) < bound.l[i]) ? 0xffffffffu : 0u;
        std::memcpy (&r.l[i], &keep, sizeof keep);
    }
    return r;
#endif
}
} // namespace auralith::lanes
