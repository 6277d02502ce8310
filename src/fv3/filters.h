// The small recursive filters of the engines: biquad, first-order section and DC blocker.
#pragma once

#include "simd/float4.h"
#include "fv3/utils.h"

namespace fv3
{

template <class Filter>
struct lanes4;

/** Direct-form biquad: y = b0·x + b1·x1 + b2·x2 − a1·y1 − a2·y2, flushed. */
class biquad_f
{
public:
    float process (float x) noexcept
    {
        const float y = flush (b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2);
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    /** Runs process() over count samples in place (the state held in locals meanwhile). */
    void processBlock (float* x, std::int64_t count) noexcept
    {
        biquad_f f = *this;
        for (std::int64_t i = 0; i < count; ++i)
            x[i] = f.process (x[i]);
        *this = f;
    }

    /** Clears the two past inputs and outputs. */
    void mute() noexcept { x1 = x2 = y1 = y2 = 0.0f; }

    /** Audio EQ Cookbook low-pass at freq Hz, bandwidth bw octaves, for the given rate. */
    void setLPF_RBJ (float freq, float bw, float rate) noexcept;
    /** The largest gain over all frequencies of the low-pass setLPF_RBJ designs from the same values. */
    static double peakLPF_RBJ (float freq, float bw, float rate) noexcept;
    /** Audio EQ Cookbook allpass at freq Hz, bandwidth bw octaves, for the given rate. */
    void setAPF_RBJ (float freq, float bw, float rate) noexcept;

    float a1 = 0.0f, a2 = 0.0f, b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;

private:
    /** Stores the coefficients, or a pass-through when the design has no finite result (next to Nyquist). */
    void setCoefficients (double nb0, double nb1, double nb2, double na1, double na2) noexcept;

    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    friend struct lanes4<biquad_f>;
};

/** First-order section: y = b0·x + s (flushed), then s = a·y + b1·x (flushed). */
class firstorder_f
{
public:
    float process (float x) noexcept
    {
        const float y = flush (b0 * x + s);
        s = flush (a * y + b1 * x);
        return y;
    }

    /** Runs process() over count samples in place (the state held in locals meanwhile). */
    void processBlock (float* x, std::int64_t count) noexcept
    {
        firstorder_f f = *this;
        for (std::int64_t i = 0; i < count; ++i)
            x[i] = f.process (x[i]);
        *this = f;
    }

    void mute() noexcept { s = 0.0f; }

    /** Bilinear low-pass: t = tan(π·f/rate) in float; a = (1 − t)/(1 + t), b0 = b1 = t/(1 + t). */
    void setLPF (float freq, float rate) noexcept;
    /** Bilinear high-pass: a = (1 − t)/(1 + t), b0 = 1/(1 + t), b1 = −1/(1 + t). */
    void setHPF (float freq, float rate) noexcept;

    float a = 0.0f, b0 = 0.0f, b1 = 0.0f;

private:
    float s = 0.0f;
    friend struct lanes4<firstorder_f>;
};

/** DC blocker y = x − x1 + r·y1; the state keeps the unflushed output, the flushed output goes on. */
class dcblock_f
{
public:
    float process (float x) noexcept
    {
        const float y = x - x1 + r * y1;
        x1 = x;
        y1 = y;
        return flush (y);
    }

    void mute() noexcept { x1 = y1 = 0.0f; }

    /** r = (√3 − 2 sin w) / (sin w + √3 cos w), w = 2π · (freq / rate), the ratio in float, the rest in double. */
    void setCutoff (float freq, float rate) noexcept;

    float r = 0.0f;

private:
    float x1 = 0.0f, y1 = 0.0f;
    friend struct lanes4<dcblock_f>;
};

/** Up to four biquad_f filters run side by side: lane i computes bit for bit what filter i computes
    (the flush as well). Load the filters, run, store them back. */
template <>
struct lanes4<biquad_f>
{
    explicit lanes4 (biquad_f* const (&f)[4]) noexcept : filters (f)
    {
        b0 = float4 (f[0]->b0, f[1]->b0, f[2]->b0, f[3]->b0);
        b1 = float4 (f[0]->b1, f[1]->b1, f[2]->b1, f[3]->b1);
        b2 = float4 (f[0]->b2, f[1]->b2, f[2]->b2, f[3]->b2);
        a1 = float4 (f[0]->a1, f[1]->a1, f[2]->a1, f[3]->a1);
        a2 = float4 (f[0]->a2, f[1]->a2, f[2]->a2, f[3]->a2);
        x1 = float4 (f[0]->x1, f[1]->x1, f[2]->x1, f[3]->x1);
        x2 = float4 (f[0]->x2, f[1]->x2, f[2]->x2, f[3]->x2);
        y1 = float4 (f[0]->y1, f[1]->y1, f[2]->y1, f[3]->y1);
        y2 = float4 (f[0]->y2, f[1]->y2, f[2]->y2, f[3]->y2);
    }

    float4 process (float4 x) noexcept
    {
        const float4 y = (b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2).flushed();
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    /** Writes the histories back into the filters (a filter given to several lanes takes its lowest lane, so lanes beyond the used ones may hold anything). */
    void store() const noexcept
    {
        alignas (16) float h[4][4];
        x1.store (h[0]);
        x2.store (h[1]);
        y1.store (h[2]);
        y2.store (h[3]);
        for (int i = 3; i >= 0; --i)
        {
            filters[i]->x1 = h[0][i];
            filters[i]->x2 = h[1][i];
            filters[i]->y1 = h[2][i];
            filters[i]->y2 = h[3][i];
        }
    }

    biquad_f* const (&filters)[4];
    float4 b0, b1, b2, a1, a2, x1, x2, y1, y2;
};

/** Up to four dcblock_f filters run side by side, as lanes4<biquad_f>. */
template <>
struct lanes4<dcblock_f>
{
    explicit lanes4 (dcblock_f* const (&f)[4]) noexcept : filters (f)
    {
        r = float4 (f[0]->r, f[1]->r, f[2]->r, f[3]->r);
        x1 = float4 (f[0]->x1, f[1]->x1, f[2]->x1, f[3]->x1);
        y1 = float4 (f[0]->y1, f[1]->y1, f[2]->y1, f[3]->y1);
    }

    float4 process (float4 x) noexcept
    {
        const float4 y = x - x1 + r * y1;
        x1 = x;
        y1 = y;
        return y.flushed();
    }

    void store() const noexcept
    {
        alignas (16) float a[4], b[4];
        x1.store (a);
        y1.store (b);
        for (int i = 3; i >= 0; --i)
        {
            filters[i]->x1 = a[i];
            filters[i]->y1 = b[i];
        }
    }

    dcblock_f* const (&filters)[4];
    float4 r, x1, y1;
};

/** Up to four firstorder_f filters run side by side, as lanes4<biquad_f>. */
template <>
struct lanes4<firstorder_f>
{
    explicit lanes4 (firstorder_f* const (&f)[4]) noexcept : filters (f)
    {
        a = float4 (f[0]->a, f[1]->a, f[2]->a, f[3]->a);
        b0 = float4 (f[0]->b0, f[1]->b0, f[2]->b0, f[3]->b0);
        b1 = float4 (f[0]->b1, f[1]->b1, f[2]->b1, f[3]->b1);
        s = float4 (f[0]->s, f[1]->s, f[2]->s, f[3]->s);
    }

    float4 process (float4 x) noexcept
    {
        const float4 y = (b0 * x + s).flushed();
        s = (a * y + b1 * x).flushed();
        return y;
    }

    void store() const noexcept
    {
        alignas (16) float h[4];
        s.store (h);
        for (int i = 3; i >= 0; --i)
            filters[i]->s = h[i];
    }

    firstorder_f* const (&filters)[4];
    float4 a, b0, b1, s;
};

} // namespace fv3
