/*
 * Produces a sine LFO by rotating the unit vector (re, im) by a fixed angle each sample.
 * setFraction sets that angle, generate emits the sine part in runs of plain rotations and leaves
 * the sample that renormalises to step, and generatePair runs two oscillators in SIMD lanes when
 * they are in step.
 */
#include "fv3/lfo_f.h"

#include "simd/float4.h"

#include <cmath>

namespace fv3
{

void lfo_f::setFraction (float newFraction) noexcept
{
    fraction = newFraction;
    // Fraction 0.25 gives w = π/2, a quarter turn per sample, so the output cycles 0, 1, 0, −1.
    const auto w = static_cast<float> (6.283185307179586476925286766559 * static_cast<double> (fraction));
    cosW = std::cos (w);
    sinW = std::sin (w);
}

void lfo_f::mute() noexcept
{
    re = 1.0f;
    im = 0.0f;
    counter = 0;
}

void lfo_f::renormalise() noexcept
{
    counter = 0;
    const float length = std::sqrt (re * re + im * im);
    // A zero-length vector cannot be scaled, so it restarts at (1, 0).
    if (length > 0.0f)
    {
        re /= length;
        im /= length;
    }
    else
    {
        re = 1.0f;
        im = 0.0f;
    }
}

SIMD_HOT_LOOP void lfo_f::generate (float* out, std::int64_t count) noexcept
{
    while (count > 0)
    {
        // Steps whose counter does not exceed the period before the increment need no renormalisation.
        const std::int64_t plain = std::min (count, plainSteps());
        for (std::int64_t i = 0; i < plain; ++i)
        {
            out[i] = clampFloat (im, -1.0f, 1.0f);
            rotate();
        }
        // Afterwards plainSteps() is 0, so step() below renormalises.
        counter += plain;
        out += plain;
        count -= plain;
        if (count > 0)
        {
            *out++ = step();
            --count;
        }
    }
}

SIMD_HOT_LOOP void lfo_f::generatePair (lfo_f& a, lfo_f& b, float* outA, float* outB, std::int64_t count) noexcept
{
    // Shared runs are cut by a.plainSteps() only, which would skip b's renormalisation if they
    // were out of step.
    if (! inStep (a, b))
    {
        a.generate (outA, count);
        b.generate (outB, count);
        return;
    }
    generatePairTo (a, b, count, [outA, outB] (std::int64_t i, float4 s) {
        alignas (16) float v[4];
        s.store (v);
        outA[i] = v[0];
        outB[i] = v[1];
    });
}

} // namespace fv3
