// The small recursive filters of the engines: biquad, first-order section and DC blocker.
#pragma once

#include "simd/float4.h"
#include "fv3/utils.h"

namespace fv3
{

/** Runs f.process over count samples in place, with the filter held in a local copy meanwhile (so
    that its state stays in registers). */
template <class Filter, class T>
void processInPlace (Filter& f, T* x, std::int64_t count) noexcept
{
    Filter local = f;
    for (std::int64_t i = 0; i < count; ++i)
        x[i] = local.process (x[i]);
    f = local;
}

/** The biquad recursion on samples of type T (float: one filter; float4: four side by side):
    y = b0·x + b1·x1 + b2·x2 − a1·y1 − a2·y2. */
template <class T>
class biquad
{
public:
    T process (T x) noexcept
    {
        const T y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    /** Clears the two past inputs and outputs. */
    void mute() noexcept { x1 = x2 = y1 = y2 = T(); }

    T a1 {}, a2 {}, b0 {}, b1 {}, b2 {};

    /** visit (f.c...) for each coefficient c of the filters f. */
    template <class Visit, class... F>
    static void forEachCoefficient (Visit&& visit, F&... f) noexcept
    {
        visit (f.a1...);
        visit (f.a2...);
        visit (f.b0...);
        visit (f.b1...);
        visit (f.b2...);
    }
    /** visit (f.s...) for each state value s of the filters f. */
    template <class Visit, class... F>
    static void forEachState (Visit&& visit, F&... f) noexcept
    {
        visit (f.x1...);
        visit (f.x2...);
        visit (f.y1...);
        visit (f.y2...);
    }

protected:
    T x1 {}, x2 {}, y1 {}, y2 {};
    template <class>
    friend class biquad;
};

/** The first-order recursion on samples of type T: y = b0·x + s, then s = a·y + b1·x. */
template <class T>
class firstorder
{
public:
    T process (T x) noexcept
    {
        const T y = b0 * x + s;
        s = a * y + b1 * x;
        return y;
    }

    void mute() noexcept { s = T(); }

    T a {}, b0 {}, b1 {};

    template <class Visit, class... F>
    static void forEachCoefficient (Visit&& visit, F&... f) noexcept
    {
        visit (f.a...);
        visit (f.b0...);
        visit (f.b1...);
    }
    template <class Visit, class... F>
    static void forEachState (Visit&& visit, F&... f) noexcept
    {
        visit (f.s...);
    }

protected:
    T s {};
    template <class>
    friend class firstorder;
};

/** The DC-blocker recursion on samples of type T: y = x − x1 + r·y1. */
template <class T>
class dcblock
{
public:
    T process (T x) noexcept
    {
        const T y = x - x1 + r * y1;
        x1 = x;
        y1 = y;
        return y;
    }

    void mute() noexcept { x1 = y1 = T(); }

    T r {};

    template <class Visit, class... F>
    static void forEachCoefficient (Visit&& visit, F&... f) noexcept
    {
        visit (f.r...);
    }
    template <class Visit, class... F>
    static void forEachState (Visit&& visit, F&... f) noexcept
    {
        visit (f.x1...);
        visit (f.y1...);
    }

protected:
    T x1 {}, y1 {};
    template <class>
    friend class dcblock;
};

/** Direct-form biquad (see biquad) with its designs. */
class biquad_f : public biquad<float>
{
public:
    template <class T>
    using recursion = biquad<T>;

    /** Runs process() over count samples in place (the state held in locals meanwhile). */
    void processBlock (float* x, std::int64_t count) noexcept { processInPlace<biquad<float>> (*this, x, count); }

    /** Audio EQ Cookbook low-pass at freq Hz, bandwidth bw octaves, for the given rate. */
    void setLPF_RBJ (float freq, float bw, float rate) noexcept;
    /** The largest gain over all frequencies of the low-pass setLPF_RBJ designs from the same values. */
    static double peakLPF_RBJ (float freq, float bw, float rate) noexcept;
    /** Audio EQ Cookbook allpass at freq Hz, bandwidth bw octaves, for the given rate. */
    void setAPF_RBJ (float freq, float bw, float rate) noexcept;

private:
    /** Stores the coefficients, or a pass-through when the design has no finite result (next to Nyquist). */
    void setCoefficients (double nb0, double nb1, double nb2, double na1, double na2) noexcept;
};

/** First-order section (see firstorder) with its designs. */
class firstorder_f : public firstorder<float>
{
public:
    template <class T>
    using recursion = firstorder<T>;

    /** Runs process() over count samples in place (the state held in locals meanwhile). */
    void processBlock (float* x, std::int64_t count) noexcept { processInPlace<firstorder<float>> (*this, x, count); }

    /** Bilinear low-pass: t = tan(π·f/rate) in float; a = (1 − t)/(1 + t), b0 = b1 = t/(1 + t). */
    void setLPF (float freq, float rate) noexcept;
    /** Bilinear high-pass: a = (1 − t)/(1 + t), b0 = 1/(1 + t), b1 = −1/(1 + t). */
    void setHPF (float freq, float rate) noexcept;
};

/** DC blocker (see dcblock) with its design. */
class dcblock_f : public dcblock<float>
{
public:
    template <class T>
    using recursion = dcblock<T>;

    /** r = (√3 − 2 sin w) / (sin w + √3 cos w), w = 2π · (freq / rate), the ratio in float, the rest in double. */
    void setCutoff (float freq, float rate) noexcept;
};

/** Up to four filters of one kind run side by side: the filter's recursion on float4, lane i
    computing bit for bit what filter i computes. Load the filters, run, store
    them back. */
template <class Filter>
struct lanes4 : Filter::template recursion<float4>
{
    using lanes = typename Filter::template recursion<float4>;

    explicit lanes4 (Filter* const (&f)[4]) noexcept : filters (f)
    {
        const auto gather = [] (float4& v, const float& l0, const float& l1, const float& l2, const float& l3) noexcept {
            v = float4 (l0, l1, l2, l3);
        };
        lanes::forEachCoefficient (gather, static_cast<lanes&> (*this), *f[0], *f[1], *f[2], *f[3]);
        lanes::forEachState (gather, static_cast<lanes&> (*this), *f[0], *f[1], *f[2], *f[3]);
    }

    /** Writes the states back into the filters (a filter given to several lanes takes its lowest
        lane, so lanes beyond the used ones may hold anything). */
    void store() const noexcept
    {
        lanes::forEachState (
            [] (const float4& v, float& l0, float& l1, float& l2, float& l3) noexcept {
                alignas (16) float h[4];
                v.store (h);
                l3 = h[3];
                l2 = h[2];
                l1 = h[1];
                l0 = h[0];
            },
            static_cast<const lanes&> (*this), *filters[0], *filters[1], *filters[2], *filters[3]);
    }

    Filter* const (&filters)[4];
};

} // namespace fv3
