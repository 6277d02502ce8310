#include "fv3/allpassm_f.h"

#include "simd/float4.h"

#include <algorithm>
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <new>

namespace fv3
{

SIMD_HOT_LOOP void allpassm_f::modulateTracks (const float* m, std::int64_t n, const modTarget* targets, int count) noexcept
{
    count = std::min (count, maxTargets);
    std::int64_t i = 0;
#if SIMD_FLOAT4_SSE2
    // The steps of modulateDepth on four values: the clamp, depth · (m + 1) in double, the floor by
    // truncation (the value is not negative) and the adjustment at the longest delay. The widening is
    // shared between targets (shuffles are the loop's scarcest resource), and each part of four points
    // is one store.
    // Copied into locals, which the stores below cannot alias (the targets could, as far as the
    // compiler knows, and would be read again at every step).
    struct constants
    {
        __m128d depth;
        __m128 longest;
        __m128i adjust;
        __m128 sign;
        bool newSign;
        modpointsOut out;
    };
    constants c[maxTargets];
    for (int k = 0; k < count; ++k)
        c[k] = { _mm_set1_pd (static_cast<double> (targets[k].depth)),
                 _mm_set1_ps (2.0f * targets[k].depth),
                 targets[k].depth >= 1.0f ? _mm_set1_epi32 (-1) : _mm_setzero_si128(),
                 _mm_set1_ps (targets[k].sign),
                 k == 0 || targets[k].sign != targets[k - 1].sign,
                 targets[k].out };
    const __m128d one = _mm_set1_pd (1.0);
    const __m128 unit = _mm_set1_ps (1.0f);
    for (; i + 4 <= n; i += 4)
    {
        const __m128 values = _mm_loadu_ps (m + i);
        __m128d low = one, high = one; // (sign · m + 1) in double, values 0, 1 and 2, 3
        for (int k = 0; k < count; ++k)
        {
            if (c[k].newSign)
            {
                const __m128 clamped = _mm_min_ps (_mm_max_ps (_mm_mul_ps (values, c[k].sign), _mm_set1_ps (-1.0f)), unit);
                low = _mm_add_pd (_mm_cvtps_pd (clamped), one);
                high = _mm_add_pd (_mm_cvtps_pd (_mm_movehl_ps (clamped, clamped)), one);
            }
            const __m128 fd = _mm_movelh_ps (_mm_cvtpd_ps (_mm_mul_pd (c[k].depth, low)), _mm_cvtpd_ps (_mm_mul_pd (c[k].depth, high)));
            __m128i whole = _mm_cvttps_epi32 (fd);
            __m128 frac = _mm_sub_ps (fd, _mm_cvtepi32_ps (whole));
            const __m128 atLongest = _mm_and_ps (_mm_cmpge_ps (fd, c[k].longest), _mm_castsi128_ps (c[k].adjust));
            if (_mm_movemask_ps (atLongest) != 0)
            { // only at the very peak of the modulation
                whole = _mm_add_epi32 (whole, _mm_castps_si128 (atLongest)); // −1 where adjusted
                frac = _mm_or_ps (_mm_andnot_ps (atLongest, frac), _mm_and_ps (atLongest, unit));
            }
            const modpointsOut& out = c[k].out;
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (out.whole + i), whole);
            _mm_storeu_ps (out.frac + i, frac);
            _mm_storeu_ps (out.rest + i, _mm_sub_ps (unit, frac));
        }
    }
#endif
    for (; i < n; ++i)
        for (int k = 0; k < count; ++k)
            targets[k].out.set (i, modulateDepth (targets[k].depth, targets[k].sign * m[i]));
}

SIMD_HOT_LOOP void allpassm_f::processBlock (float* x, modpoints p, const float* jitter, float sign, std::int64_t count) noexcept
{
    constexpr std::int64_t slack = linearRing::slack;
    if (count > slack)
    {
        for (std::int64_t done = 0; done < count; done += slack)
            processBlock (x + done, p + done, jitter + done, sign, std::min (slack, count - done));
        return;
    }
    if (count <= 0)
        return;
    reserve (count);
    const float g = feedback, d = decay;
    float s = state, gNow = feedbackNow;
    float* const write = line.cursor;
    if (plainReads())
    {
        const float* const read = readOrigin();
        for (std::int64_t i = 0; i < count; ++i)
        {
            const float* const r = read + i - p[i].whole;
            gNow = g + sign * jitter[i];
            x[i] = allpassmStep (x[i], r[-1], r[0], p[i].rest, gNow, d, s, write[i]);
        }
        line.cursor += count;
        state = s;
        feedbackNow = gNow;
        return;
    }
    for (std::int64_t i = 0; i < count; ++i)
        x[i] = process (x[i], p[i], sign * jitter[i]);
}

void allpassm_f::setsize (std::int64_t n, std::int64_t mod)
{
    if (n < 1)
        return;
    mod = std::clamp<std::int64_t> (mod, 0, n);
    if (n + mod != line.size || mod != modSize)
    {
        try
        {
            if (n > std::numeric_limits<std::int64_t>::max() / 4)
                throw std::bad_alloc();
            line.allocate (n + mod);
        }
        catch (const std::bad_alloc&)
        {
            std::fprintf (stderr, "allpassm::setsize(%" PRId64 ") bad_alloc\n", n + mod);
            throw;
        }
        modSize = mod;
    }
    depth = static_cast<float> (mod);
    const float keptFeedbackNow = feedbackNow;
    mute();
    feedbackNow = keptFeedbackNow;
}

void allpassm_f::mute() noexcept
{
    line.clear();
    state = 0.0f;
    feedbackNow = feedback;
}

} // namespace fv3
