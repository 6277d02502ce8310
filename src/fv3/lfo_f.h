// Sine oscillator made of a rotating unit vector, renormalised every few thousand samples.
#pragma once

#include "fv3/utils.h"

namespace fv3 {

class lfo_f
{
public:
    /** Sets the rotation per sample from fraction = frequency / rate (2π in double, sine and cosine in float). */
    void setFraction(float fraction) noexcept;
    float getFraction() const noexcept { return fraction; }

    /** Back to the vector (1, 0) with the counter at 0. */
    void mute() noexcept;

    /** One step: returns the sine part before the rotation, limited to [−1, 1]. */
    float step() noexcept
    {
        const float s0 = im;
        rotate();
        if (counter++ > period) renormalise();
        return clampFloat(s0, -1.0f, 1.0f);
    }

    /** count steps into out, with the renormalisation outside the inner loop. */
    void generate(float* out, std::int64_t count) noexcept;

    /** a.generate(outA, count) and b.generate(outB, count), side by side when both renormalise at the same
        steps (equal counters and periods), else one after the other. */
    static void generatePair(lfo_f& a, lfo_f& b, float* outA, float* outB, std::int64_t count) noexcept;

private:
    void rotate() noexcept
    {
        const float re2 = flush(re * cosW - sinW * im);
        im = flush(re * sinW + cosW * im);
        re = re2;
    }
    void renormalise() noexcept;

    float re = 1.0f, im = 0.0f;     // the rotating vector (cosine part, sine part)
    float cosW = 1.0f, sinW = 0.0f; // rotation per sample
    float fraction = 0.0f;          // frequency / rate
    std::int64_t counter = 0;
    std::int64_t period = 10000;
};

} // namespace fv3
