// Four float lanes processed together: the left and right halves of a stereo signal (lanes 0 and 1),
// sometimes with a second stage in lanes 2 and 3. SSE2 on x86-64, plain arrays elsewhere. Every
// operation rounds each lane exactly like the scalar operation, so a lane computes bit for bit what
// scalar code would.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "simd/HotLoop.h"

#if SIMD_FLOAT4_SSE2
#include <emmintrin.h>
#endif

namespace simd
{

struct float4
{
#if SIMD_FLOAT4_SSE2
    __m128 v;

    float4() noexcept : v (_mm_setzero_ps()) {}
    float4 (__m128 x) noexcept : v (x) {}
    /** All lanes x. */
    explicit float4 (float x) noexcept : v (_mm_set1_ps (x)) {}
    float4 (float a, float b, float c, float d) noexcept : v (_mm_setr_ps (a, b, c, d)) {}

    static float4 load (const float* p) noexcept { return _mm_loadu_ps (p); }
    void store (float* p) const noexcept { _mm_storeu_ps (p, v); }
    /** Lane 0 from p[0]; the other lanes zero. */
    static float4 load1 (const float* p) noexcept { return _mm_load_ss (p); }
    /** Lanes 0 and 1 from p[0], p[1]; lanes 2 and 3 zero. */
    static float4 load2 (const float* p) noexcept { return _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (p))); }
    /** Lanes 0 and 1 to p[0], p[1]. */
    void store2 (float* p) const noexcept { _mm_store_sd (reinterpret_cast<double*> (p), _mm_castps_pd (v)); }
    /** Lanes 2 and 3 to p[0], p[1]. */
    void storeHigh2 (float* p) const noexcept { _mm_storeh_pi (reinterpret_cast<__m64*> (p), v); }

    float lane0() const noexcept { return _mm_cvtss_f32 (v); }
    template <int i>
    float lane() const noexcept
    {
        // pshufd moves the lane down in one instruction (shufps would need a copy first).
        return _mm_cvtss_f32 (_mm_castsi128_ps (_mm_shuffle_epi32 (_mm_castps_si128 (v), _MM_SHUFFLE (i, i, i, i))));
    }

    friend float4 operator+ (float4 a, float4 b) noexcept { return _mm_add_ps (a.v, b.v); }
    friend float4 operator- (float4 a, float4 b) noexcept { return _mm_sub_ps (a.v, b.v); }
    friend float4 operator* (float4 a, float4 b) noexcept { return _mm_mul_ps (a.v, b.v); }

    /** Lanes (a0, a1, b0, b1). */
    static float4 lowHalves (float4 a, float4 b) noexcept { return _mm_movelh_ps (a.v, b.v); }
    /** Lanes (a2, a3, b0, b1). */
    static float4 highLow (float4 a, float4 b) noexcept { return _mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (1, 0, 3, 2)); }
    /** Lanes (a0, a1, b2, b3). */
    static float4 lowHigh (float4 a, float4 b) noexcept { return _mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (3, 2, 1, 0)); }
    /** Lanes (a2, a3, b2, b3). */
    static float4 highHalves (float4 a, float4 b) noexcept { return _mm_movehl_ps (b.v, a.v); }
    /** Lanes (a0, b0, a1, b1). */
    static float4 interleaveLow (float4 a, float4 b) noexcept { return _mm_unpacklo_ps (a.v, b.v); }
    /** Lanes (a0, a2, b0, b2). */
    static float4 evenLanes (float4 a, float4 b) noexcept { return _mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (2, 0, 2, 0)); }
    /** Lanes (a1, a3, b1, b3). */
    static float4 oddLanes (float4 a, float4 b) noexcept { return _mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (3, 1, 3, 1)); }
    /** Lanes (a2, b2, a3, b3). */
    static float4 interleaveHigh (float4 a, float4 b) noexcept { return _mm_unpackhi_ps (a.v, b.v); }

    /** Lanes (x[a], x[b], x[c], x[d]). */
    template <int a, int b, int c, int d>
    static float4 shuffle (float4 x) noexcept
    {
        return _mm_shuffle_ps (x.v, x.v, _MM_SHUFFLE (d, c, b, a));
    }

    /** Transposes the 4 × 4 matrix whose rows are a, b, c, d (lane i of row r becomes lane r of row i). */
    static void transpose (float4& a, float4& b, float4& c, float4& d) noexcept { _MM_TRANSPOSE4_PS (a.v, b.v, c.v, d.v); }

    /** Lane i from b where bit i of `mask` is set, else from a. (With AVX one blend, which moves no
        lane and so leaves the shuffle unit alone.) */
    template <int mask>
    static float4 blend (float4 a, float4 b) noexcept
    {
#if defined(__GNUC__)
        return __m128 (__builtin_shufflevector (a.v, b.v, mask & 1 ? 4 : 0, mask & 2 ? 5 : 1, mask & 4 ? 6 : 2, mask & 8 ? 7 : 3));
#else
        const __m128i bits = _mm_setr_epi32 (mask & 1 ? -1 : 0, mask & 2 ? -1 : 0, mask & 4 ? -1 : 0, mask & 8 ? -1 : 0);
        return select (_mm_castsi128_ps (bits), b, a);
#endif
    }

    /** Per lane |x| (the sign bit cleared). */
    float4 magnitude() const noexcept { return _mm_and_ps (v, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff))); }
    /** Per lane a > b ? a : b. */
    static float4 max (float4 a, float4 b) noexcept { return _mm_max_ps (a.v, b.v); }
    /** Per lane a < b ? a : b. */
    static float4 min (float4 a, float4 b) noexcept { return _mm_min_ps (a.v, b.v); }
    /** Per lane all ones where a > b, else zero (a mask for select). */
    static float4 greater (float4 a, float4 b) noexcept { return _mm_cmpgt_ps (a.v, b.v); }
    /** Per lane: a where the mask is set, else b. */
    static float4 select (float4 mask, float4 a, float4 b) noexcept
    {
        return _mm_or_ps (_mm_and_ps (mask.v, a.v), _mm_andnot_ps (mask.v, b.v));
    }
    /** NaN lanes become +0. */
    float4 nanToZero() const noexcept { return _mm_and_ps (v, _mm_cmpord_ps (v, v)); }
    /** Non-finite lanes become +0; the others pass unchanged. */
    float4 finiteOrZero() const noexcept { return _mm_and_ps (v, _mm_cmple_ps (magnitude().v, _mm_set1_ps (3.40282347e+38f))); }

    /** Bit i set when lane i of the mask `m` is set. */
    static int maskBits (float4 m) noexcept { return _mm_movemask_ps (m.v); }
    /** Lanes set in both masks. */
    static float4 both (float4 a, float4 b) noexcept { return _mm_and_ps (a.v, b.v); }
    /** Lanes set in either mask. */
    static float4 either (float4 a, float4 b) noexcept { return _mm_or_ps (a.v, b.v); }

    /** The flush rule per lane: subnormal, infinite and NaN lanes become +0; zero and normal lanes pass. */
    float4 flushed() const noexcept
    {
        // A lane is kept when its exponent field is neither 0 (zero, subnormal) nor all ones (infinity,
        // NaN): adding one to the field makes it larger than 1 exactly then (all ones overflows the sign).
        const __m128i exponent = _mm_and_si128 (_mm_castps_si128 (v), _mm_set1_epi32 (0x7f800000));
        const __m128i keep = _mm_cmpgt_epi32 (_mm_add_epi32 (exponent, _mm_set1_epi32 (0x00800000)), _mm_set1_epi32 (0x00800000));
        return _mm_and_ps (v, _mm_castsi128_ps (keep));
    }

    /** Bit i set when lane i is finite. */
    int finiteLanes() const noexcept
    {
        const __m128 magnitude = _mm_and_ps (v, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff)));
        return _mm_movemask_ps (_mm_cmple_ps (magnitude, _mm_set1_ps (3.40282347e+38f)));
    }
#else
    float l[4];

    float4() noexcept : l { 0.0f, 0.0f, 0.0f, 0.0f } {}
    explicit float4 (float x) noexcept : l { x, x, x, x } {}
    float4 (float a, float b, float c, float d) noexcept : l { a, b, c, d } {}

    static float4 load (const float* p) noexcept { return { p[0], p[1], p[2], p[3] }; }
    void store (float* p) const noexcept { std::memcpy (p, l, sizeof l); }
    static float4 load1 (const float* p) noexcept { return { p[0], 0.0f, 0.0f, 0.0f }; }
    static float4 load2 (const float* p) noexcept { return { p[0], p[1], 0.0f, 0.0f }; }
    void store2 (float* p) const noexcept
    {
        p[0] = l[0];
        p[1] = l[1];
    }
    void storeHigh2 (float* p) const noexcept
    {
        p[0] = l[2];
        p[1] = l[3];
    }

    float lane0() const noexcept { return l[0]; }
    template <int i>
    float lane() const noexcept
    {
        return l[i];
    }

    friend float4 operator+ (float4 a, float4 b) noexcept { return { a.l[0] + b.l[0], a.l[1] + b.l[1], a.l[2] + b.l[2], a.l[3] + b.l[3] }; }
    friend float4 operator- (float4 a, float4 b) noexcept { return { a.l[0] - b.l[0], a.l[1] - b.l[1], a.l[2] - b.l[2], a.l[3] - b.l[3] }; }
    friend float4 operator* (float4 a, float4 b) noexcept { return { a.l[0] * b.l[0], a.l[1] * b.l[1], a.l[2] * b.l[2], a.l[3] * b.l[3] }; }

    static float4 lowHalves (float4 a, float4 b) noexcept { return { a.l[0], a.l[1], b.l[0], b.l[1] }; }
    static float4 highLow (float4 a, float4 b) noexcept { return { a.l[2], a.l[3], b.l[0], b.l[1] }; }
    static float4 lowHigh (float4 a, float4 b) noexcept { return { a.l[0], a.l[1], b.l[2], b.l[3] }; }
    static float4 highHalves (float4 a, float4 b) noexcept { return { a.l[2], a.l[3], b.l[2], b.l[3] }; }
    static float4 interleaveLow (float4 a, float4 b) noexcept { return { a.l[0], b.l[0], a.l[1], b.l[1] }; }
    static float4 evenLanes (float4 a, float4 b) noexcept { return { a.l[0], a.l[2], b.l[0], b.l[2] }; }
    static float4 oddLanes (float4 a, float4 b) noexcept { return { a.l[1], a.l[3], b.l[1], b.l[3] }; }
    static float4 interleaveHigh (float4 a, float4 b) noexcept { return { a.l[2], b.l[2], a.l[3], b.l[3] }; }

    template <int a, int b, int c, int d>
    static float4 shuffle (float4 x) noexcept
    {
        return { x.l[a], x.l[b], x.l[c], x.l[d] };
    }

    template <int mask>
    static float4 blend (float4 a, float4 b) noexcept
    {
        float4 r;
        for (int i = 0; i < 4; ++i)
            r.l[i] = (mask & (1 << i)) != 0 ? b.l[i] : a.l[i];
        return r;
    }

    static void transpose (float4& a, float4& b, float4& c, float4& d) noexcept
    {
        float4* const rows[4] = { &a, &b, &c, &d };
        for (int r = 0; r < 4; ++r)
            for (int i = r + 1; i < 4; ++i)
                std::swap (rows[r]->l[i], rows[i]->l[r]);
    }

    float4 magnitude() const noexcept
    {
        float4 r;
        for (int i = 0; i < 4; ++i)
            r.l[i] = std::fabs (l[i]);
        return r;
    }
    static float4 max (float4 a, float4 b) noexcept
    {
        float4 r;
        for (int i = 0; i < 4; ++i)
            r.l[i] = a.l[i] > b.l[i] ? a.l[i] : b.l[i];
        return r;
    }
    static float4 min (float4 a, float4 b) noexcept
    {
        float4 r;
        for (int i = 0; i < 4; ++i)
            r.l[i] = a.l[i] < b.l[i] ? a.l[i] : b.l[i];
        return r;
    }
    static float4 greater (float4 a, float4 b) noexcept
    {
        float4 r;
        for (int i = 0; i < 4; ++i)
        {
            const std::uint32_t bits = a.l[i] > b.l[i] ? 0xffffffffu : 0u;
            std::memcpy (&r.l[i], &bits, sizeof bits);
        }
        return r;
    }
    static float4 select (float4 mask, float4 a, float4 b) noexcept
    {
        float4 r;
        for (int i = 0; i < 4; ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, &mask.l[i], sizeof bits);
            r.l[i] = bits != 0 ? a.l[i] : b.l[i];
        }
        return r;
    }
    float4 nanToZero() const noexcept
    {
        float4 r;
        for (int i = 0; i < 4; ++i)
            r.l[i] = l[i] == l[i] ? l[i] : 0.0f;
        return r;
    }
    float4 finiteOrZero() const noexcept
    {
        float4 r;
        for (int i = 0; i < 4; ++i)
            r.l[i] = std::isfinite (l[i]) ? l[i] : 0.0f;
        return r;
    }

    static int maskBits (float4 m) noexcept
    {
        int bits = 0;
        for (int i = 0; i < 4; ++i)
        {
            std::uint32_t word;
            std::memcpy (&word, &m.l[i], sizeof word);
            if ((word & 0x80000000u) != 0)
                bits |= 1 << i;
        }
        return bits;
    }
    static float4 both (float4 a, float4 b) noexcept { return select (a, b, float4()); }
    static float4 either (float4 a, float4 b) noexcept { return select (a, a, b); }

    float4 flushed() const noexcept
    {
        float4 r;
        for (int i = 0; i < 4; ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, &l[i], sizeof bits);
            r.l[i] = (bits * 2u - 0x01000000u < 0xfe000000u) ? l[i] : 0.0f;
        }
        return r;
    }

    int finiteLanes() const noexcept
    {
        int mask = 0;
        for (int i = 0; i < 4; ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, &l[i], sizeof bits);
            if ((bits & 0x7f800000u) != 0x7f800000u)
                mask |= 1 << i;
        }
        return mask;
    }
#endif

    float4& operator+= (float4 b) noexcept
    {
        return *this = *this + b;
    }
    float4& operator-= (float4 b) noexcept { return *this = *this - b; }
    float4& operator*= (float4 b) noexcept { return *this = *this * b; }
    static constexpr int laneCount = 4;
    /** a times every lane. */
    friend float4 operator* (float a, float4 b) noexcept { return float4 (a) * b; }
};

// Scalar twins of lane operations, so that code generic over the sample type (float or float4) reads
// the same for both.

/** The flush rule: subnormal, infinite and NaN values become +0, and so does −0; normal values pass. */
inline float flush (float v) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, sizeof bits);
    // Doubling drops the sign and puts the biased exponent in the top byte. A normal number has an
    // exponent of 1..254; the unsigned subtraction maps 0 (zero, subnormal) and 255 (inf, NaN) outside.
    return (bits * 2u - 0x01000000u < 0xfe000000u) ? v : 0.0f;
}

/** The flush rule on each lane. */
inline float4 flush (float4 v) noexcept
{
    return v.flushed();
}

/** x > y ? a : b. */
inline float selectGreater (float x, float y, float a, float b) noexcept
{
    return x > y ? a : b;
}

/** Per lane x > y ? a : b. */
inline float4 selectGreater (float4 x, float4 y, float4 a, float4 b) noexcept
{
    return float4::select (float4::greater (x, y), a, b);
}

/** True when x[0 … n) are all finite. */
inline bool allFinite (const float* x, std::int64_t n) noexcept
{
    // v − v is 0 for a finite v and NaN for an infinite or NaN one, and a NaN stays in the sum.
    float4 sum;
    std::int64_t i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const float4 v = float4::load (x + i);
        sum += v - v;
    }
    for (; i < n; ++i)
    {
        const float4 v (x[i]);
        sum += v - v;
    }
    return sum.finiteLanes() == 0xf;
}

/** Lanes (p[0][k], p[1][k], p[2][k], p[3][k]), with blends and no shuffles: lane c of the four values
    at p[c] + k − c is p[c][k]. (It reads up to three values before and after each p[c][k].) */
SIMD_INLINE float4 laneSamples (const float* const* p, int k) noexcept
{
    // Lanes 0, 2 and lanes 1, 3 first, so that the last step is a blend too (lanes 0, 1 | 2, 3 would
    // compile to a shuffle).
    return float4::blend<0b1010> (float4::blend<0b0100> (float4::load (p[0] + k), float4::load (p[2] + k - 2)),
                                  float4::blend<0b1000> (float4::load (p[1] + k - 1), float4::load (p[3] + k - 3)));
}

/** older = lanes (p[0][0], …, p[3][0]), newer = lanes (p[0][1], …, p[3][1]). */
SIMD_INLINE void lanePairs (const float* const* p, float4& older, float4& newer) noexcept
{
    const float4 a = float4::interleaveLow (float4::load2 (p[0]), float4::load2 (p[1]));
    const float4 b = float4::interleaveLow (float4::load2 (p[2]), float4::load2 (p[3]));
    older = float4::lowHalves (a, b);
    newer = float4::highHalves (a, b);
}

/** Runs f on four stereo frames (l[k], r[k]) in turn as lanes 0 and 1 (transposed) and writes lanes
    0 and 1 of each result to outL[k], outR[k]. */
template <class F>
SIMD_INLINE void mapStereoFour (float4 l, float4 r, float* outL, float* outR, F& f) noexcept
{
    const float4 first = float4::interleaveLow (l, r), second = float4::interleaveHigh (l, r);
    const float4 y0 = f (first);
    const float4 y1 = f (float4::highHalves (first, first));
    const float4 y2 = f (second);
    const float4 y3 = f (float4::highHalves (second, second));
    const float4 a = float4::lowHalves (y0, y1), b = float4::lowHalves (y2, y3);
    float4::evenLanes (a, b).store (outL);
    float4::oddLanes (a, b).store (outR);
}

/** Runs f on one stereo frame (l, r) as lanes 0 and 1 and writes lanes 0 and 1 of the result. */
template <class F>
SIMD_INLINE void mapStereoOne (float l, float r, float* outL, float* outR, F& f) noexcept
{
    alignas (16) float y[4];
    f (float4 (l, r, 0.0f, 0.0f)).store (y);
    *outL = y[0];
    *outR = y[1];
}

/** Runs f on the stereo frames (left[i], right[i]) as lanes 0 and 1 (four frames transposed at a time)
    and writes lanes 0 and 1 of each result to outL[i], outR[i]; the outputs may be the inputs. */
template <class F>
SIMD_HOT_LOOP void mapStereo (const float* left, const float* right, float* outL, float* outR, std::int64_t n, F f) noexcept
{
    std::int64_t i = 0;
    for (; i + 4 <= n; i += 4)
        mapStereoFour (float4::load (left + i), float4::load (right + i), outL + i, outR + i, f);
    for (; i < n; ++i)
        mapStereoOne (left[i], right[i], outL + i, outR + i, f);
}

} // namespace simd
