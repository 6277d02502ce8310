// Sine oscillator made of a rotating unit vector, renormalised every few thousand samples.
#pragma once

#include "simd/float4.h"
#include "fv3/utils.h"

namespace fv3
{

class lfo_f
{
public:
    /** Sets the rotation per sample from fraction = frequency / rate (2π in double, sine and cosine in float). */
    void setFraction (float fraction) noexcept;
    float getFraction() const noexcept { return fraction; }

    /** Back to the vector (1, 0) with the counter at 0. */
    void mute() noexcept;

    /** One step: returns the sine part before the rotation, limited to [−1, 1]. */
    float step() noexcept
    {
        const float s0 = im;
        rotate();
        if (counter++ > period)
            renormalise();
        return clampFloat (s0, -1.0f, 1.0f);
    }

    /** count steps into out, with the renormalisation outside the inner loop. */
    void generate (float* out, std::int64_t count) noexcept;

    /** a.generate(outA, count) and b.generate(outB, count), side by side when both renormalise at the same
        steps (equal counters and periods), else one after the other. */
    static void generatePair (lfo_f& a, lfo_f& b, float* outA, float* outB, std::int64_t count) noexcept;

    /** count steps of a and b side by side (both must have equal counters and periods): sink(i, s) gets
        step i of a in lane 0 of s and of b in lane 1. Returns the sink as it ends (a copy of its own, which
        the compiler keeps in registers through the loop). */
    template <class Sink>
    static Sink generatePairTo (lfo_f& a, lfo_f& b, std::int64_t count, Sink sink) noexcept;

    /** True when a and b renormalise at the same steps. */
    static bool inStep (const lfo_f& a, const lfo_f& b) noexcept { return a.counter == b.counter && a.period == b.period; }

    /** Steps from now up to the next renormalisation (not included). */
    std::int64_t plainSteps() const noexcept { return std::max<std::int64_t> (0, period + 1 - counter); }

    /** Two oscillators a and b (in step) taking plain steps side by side, their vectors in one:
        lanes (re a, re b, im a, im b). */
    struct pairSteps
    {
        float4 v, onRe, onIm;

        static pairSteps of (const lfo_f& a, const lfo_f& b) noexcept
        {
            // The rotation re·cos − sin·im, re·sin + cos·im is formed as re·(cos, sin) + im·(−sin, cos)
            // (adding a negated product is subtracting it).
            return { float4 (a.re, b.re, a.im, b.im), float4 (a.cosW, b.cosW, a.sinW, b.sinW), float4 (-a.sinW, -b.sinW, a.cosW, b.cosW) };
        }

        /** One plain step of both: their sine parts before it, limited to [−1, 1], in lanes 0, 1 (and 2, 3). */
        SIMD_INLINE float4 next() noexcept
        {
            const float4 sines = float4::highHalves (v, v);
            v = float4::lowHalves (v, v) * onRe + sines * onIm;
            return float4::min (float4::max (sines, float4 (-1.0f)), float4 (1.0f));
        }

        /** Hands the vectors back to a and b, which took `steps` plain steps. */
        void storeTo (lfo_f& a, lfo_f& b, std::int64_t steps) const noexcept
        {
            alignas (16) float r[4];
            v.store (r);
            a.re = r[0];
            b.re = r[1];
            a.im = r[2];
            b.im = r[3];
            a.counter += steps;
            b.counter += steps;
        }
    };

private:
    void rotate() noexcept
    {
        const float re2 = re * cosW - sinW * im;
        im = re * sinW + cosW * im;
        re = re2;
    }
    void renormalise() noexcept;

    float re = 1.0f, im = 0.0f; // the rotating vector (cosine part, sine part)
    float cosW = 1.0f, sinW = 0.0f; // rotation per sample
    float fraction = 0.0f; // frequency / rate
    std::int64_t counter = 0;
    std::int64_t period = 10000;
};

template <class Sink>
SIMD_HOT_LOOP Sink lfo_f::generatePairTo (lfo_f& a, lfo_f& b, std::int64_t count, Sink sink) noexcept
{
    std::int64_t i = 0;
    while (i < count)
    {
        const std::int64_t plain = std::min (count - i, a.plainSteps());
        pairSteps steps = pairSteps::of (a, b);
        for (const std::int64_t end = i + plain; i < end; ++i)
            sink (i, steps.next());
        steps.storeTo (a, b, plain);
        if (i < count)
        {
            const float sa = a.step();
            const float sb = b.step();
            sink (i, float4 (sa, sb, sa, sb));
            ++i;
        }
    }
    return sink;
}

} // namespace fv3
