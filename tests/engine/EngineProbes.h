// Test access to the engines' protected members, and small signal helpers.
#pragma once

#include "fv3/earlyref_f.h"
#include "fv3/progenitor2_f.h"
#include "fv3/progenitor_f.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace enginetest
{

// The using-declarations make the core's protected members public for tests. taps returns the
// eleven tap values tap1 to tap11, in order.
struct CoreProbe : fv3::progenitor_f
{
    using progenitor_f::bassL;
    using progenitor_f::combL;
    using progenitor_f::delayL1;
    using progenitor_f::delayL2;
    using progenitor_f::delayL3;
    using progenitor_f::delayL4;
    using progenitor_f::delayR1;
    using progenitor_f::delayR2;
    using progenitor_f::delayR3;
    using progenitor_f::delayR4;
    using progenitor_f::dnestL;
    using progenitor_f::dnestR;
    using progenitor_f::dryL;
    using progenitor_f::modL1;
    using progenitor_f::modL2;
    using progenitor_f::modR1;
    using progenitor_f::modR2;
    using progenitor_f::nestL;
    using progenitor_f::nestR;
    using progenitor_f::outputLowpassL;
    using progenitor_f::wetL;

    std::vector<std::int64_t> taps() const { return { tap1, tap2, tap3, tap4, tap5, tap6, tap7, tap8, tap9, tap10, tap11 }; }
};

// Exposes the late engine's input, cross and noise state. extraTaps returns the nineteen values
// tap12 to tap30, in order.
struct LateProbe : fv3::progenitor2_f
{
    using progenitor2_f::crossL;
    using progenitor2_f::crossR;
    using progenitor2_f::dnestL;
    using progenitor2_f::inputAllpassesAgree;
    using progenitor2_f::inputL;
    using progenitor2_f::inputLanesFit;
    using progenitor2_f::inputR;
    using progenitor2_f::modL1;
    using progenitor2_f::nestL;
    using progenitor2_f::noisecounter;
    using progenitor2_f::noisetable;

    std::vector<std::int64_t> extraTaps() const
    {
        return { tap12, tap13, tap14, tap15, tap16, tap17, tap18, tap19, tap20, tap21,
                 tap22, tap23, tap24, tap25, tap26, tap27, tap28, tap29, tap30 };
    }
};

// Exposes the early engine's tap lines, tap offsets, gains and cross delays.
struct EarlyProbe : fv3::earlyref_f
{
    using earlyref_f::crossDelayL;
    using earlyref_f::crossDelayR;
    using earlyref_f::gainL;
    using earlyref_f::gainR;
    using earlyref_f::tapLineL;
    using earlyref_f::tapLineR;
    using earlyref_f::tapOffsetL;
    using earlyref_f::tapOffsetR;
};

/** A stereo signal of n samples per side. */
struct Stereo
{
    // Both sides start at n zeros, so a default Stereo is empty.
    explicit Stereo (std::size_t n = 0) : left (n, 0.0f),
                                          right (n, 0.0f) {}
    std::vector<float> left, right;
    // The left side's length stands for both sides. The constructor keeps the two sides equal in
    // length.
    std::size_t size() const { return left.size(); }
};

/** Runs an engine over a whole stereo signal in chunks of at most `chunk` samples. */
inline Stereo render (fv3::revbase_f& engine, Stereo in, std::size_t chunk = 1024)
{
    // The input is taken by value, so the caller's signal is unchanged even after an in-place pass
    // elsewhere. Chunk must be positive, otherwise p never advances.
    Stereo out (in.size());
    for (std::size_t p = 0; p < in.size(); p += chunk)
    {
        // The last chunk takes what remains: 3000 samples in chunks of 1024 run as 1024, 1024 and
        // 952.
        const std::size_t n = std::min (chunk, in.size() - p);
        engine.processreplace (in.left.data() + p, in.right.data() + p, out.left.data() + p, out.right.data() + p,
                               static_cast<std::int64_t> (n));
    }
    return out;
}

/** Largest magnitude of both channels from sample `from` on; infinity when any sample is not finite. */
inline float peak (const Stereo& s, std::size_t from = 0)
{
    float m = 0.0f;
    for (std::size_t i = from; i < s.size(); ++i)
        for (float v : { s.left[i], s.right[i] })
        {
            if (! std::isfinite (v))
                return INFINITY;
            m = std::max (m, std::fabs (v));
        }
    return m;
}

/** Deterministic white noise in [−amplitude, amplitude]. */
inline Stereo whiteNoise (std::size_t n, float amplitude, std::uint32_t seed = 1)
{
    Stereo s (n);
    std::uint32_t x = seed;
    // A 32-bit linear congruential step. The top 24 bits (x >> 8, from 0 to 16777215) divided by
    // 8388608 give a value in [0, 2). Subtracting 1 gives [-1, 1), which is then scaled by the
    // amplitude.
    auto next = [&x, amplitude] {
        x = x * 1664525u + 1013904223u;
        return (static_cast<float> (x >> 8) / 8388608.0f - 1.0f) * amplitude;
    };
    for (std::size_t i = 0; i < n; ++i)
    {
        // Left and right take alternate values from one sequence, so the two sides differ. The
        // same seed always reproduces the same signal.
        s.left[i] = next();
        s.right[i] = next();
    }
    return s;
}

} // namespace enginetest
