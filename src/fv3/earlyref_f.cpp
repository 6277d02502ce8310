/*
 * Runs the early-reflection engine in passes of at most passSize samples: preparePass flushes the
 * input into the tap lines, forms the dry path, sums the reflection taps, pre-delays them and
 * builds each side's cross-feed, leaving interleaved pairs that runFilters pushes through the
 * allpasses and output filters. loadReflection turns a table of delays in seconds into
 * whole-sample tap offsets and sizes the tap lines so every offset can be read. setFsFactors
 * re-derives the cross delays, allpass designs and taps for the current rate and preset. The
 * output low- and high-passes are designed only once, in the constructor, at the fixed design
 * rate, and only clearAll clears their state.
 */
#include "fv3/earlyref_f.h"
#include "simd/float4.h"
#include "simd/float8.h"

#include "fv3/reflections.h"

#include <cstdio>
#include <new>
#include <type_traits>

namespace fv3
{

namespace
{
constexpr float crossDelayMs = 0.2f;
constexpr float initialCrossDelayMs = 0.3f;
constexpr float designRate = 48000.0f; // the output filters are designed once, for this rate
} // namespace

earlyref_f::earlyref_f()
{
    // At the design rate this is truncToInt64 (48000 × 0.3 / 1000) = truncToInt64 (14.4) = 14
    // samples.
    crossdelay = truncToInt64 (designRate * initialCrossDelayMs / 1000.0f);
    crossDelayL.setsize (crossdelay);
    crossDelayR.setsize (crossdelay);
    setdryr (0.8f);
    setwetr (0.5f);
    setwidth (0.2f);
    crossAllpassL.setAPF_RBJ (crossallpassfreq, crossallpassbandwidth, sampleRate);
    crossAllpassR.setAPF_RBJ (crossallpassfreq, crossallpassbandwidth, sampleRate);
    mixAllpassL.setAPF_RBJ (mixallpassfreq, mixallpassbandwidth, sampleRate);
    mixAllpassR.setAPF_RBJ (mixallpassfreq, mixallpassbandwidth, sampleRate);
    reflectionpreset = 0;
    const reflection* table = findReflection (0);
    loadReflection (table->delayL, table->gainL, table->delayR, table->gainR, table->countL, table->countR);
    // Keeps the cutoffs at or below Nyquist of the design rate, 24000 Hz; the default 20000 Hz
    // low-pass is left as it is.
    lowpassfreq = std::min (lowpassfreq, designRate / 2.0f);
    highpassfreq = std::min (highpassfreq, designRate / 2.0f);
    lowpassL.setLPF (lowpassfreq, designRate);
    lowpassR.setLPF (lowpassfreq, designRate);
    highpassL.setHPF (highpassfreq, designRate);
    highpassR.setHPF (highpassfreq, designRate);
    mute();
}

earlyref_f::~earlyref_f() = default;

void earlyref_f::setFsFactors()
{
    revbase_f::setFsFactors();
    // The cross delays use the shorter 0.2 ms at the current rate: at 48000 Hz, 9.6 truncates to 9
    // samples.
    crossdelay = truncToInt64 (sampleRate * crossDelayMs / 1000.0f);
    crossDelayL.setsize (crossdelay);
    crossDelayR.setsize (crossdelay);
    crossAllpassL.setAPF_RBJ (crossallpassfreq, crossallpassbandwidth, sampleRate);
    crossAllpassR.setAPF_RBJ (crossallpassfreq, crossallpassbandwidth, sampleRate);
    mixAllpassL.setAPF_RBJ (mixallpassfreq, mixallpassbandwidth, sampleRate);
    mixAllpassR.setAPF_RBJ (mixallpassfreq, mixallpassbandwidth, sampleRate);
    const reflection* table = findReflection (reflectionpreset);
    // An index with no table falls back to preset 0, and the stored preset is rewritten so
    // getReflection reports the table in use.
    if (table == nullptr)
    {
        reflectionpreset = 0;
        table = findReflection (0);
    }
    loadReflection (table->delayL, table->gainL, table->delayR, table->gainR, table->countL, table->countR);
}

void earlyref_f::setReflection (std::int64_t index)
{
    reflectionpreset = index;
    setFsFactors();
}

void earlyref_f::mute()
{
    revbase_f::mute();
    tapLineL.mute();
    tapLineR.mute();
    crossDelayL.mute();
    crossDelayR.mute();
    crossAllpassL.mute();
    mixAllpassL.mute();
    crossAllpassR.mute();
    mixAllpassR.mute();
}

void earlyref_f::clearAll()
{
    mute();
    for (firstorder_f* f : { &lowpassL, &lowpassR, &highpassL, &highpassR })
        f->mute();
}

void earlyref_f::loadReflection (const float* newDelayL, const float* newGainL, const float* newDelayR,
                                 const float* newGainR, std::int64_t countL, std::int64_t countR)
{
    // Rejected counts leave every tap array, tap line and count unchanged, and nothing is muted.
    if (countL < 1 || countR < 1)
        return;
    // New arrays are allocated aside before any is installed, so a failed allocation leaves the engine
    // as it was; unchanged counts reuse the storage.
    if (gainL.size() != static_cast<std::size_t> (countL) || gainR.size() != static_cast<std::size_t> (countR))
    {
        try
        {
            // Both sides are reallocated together when either count changes, so the six vectors
            // always match the two counts.
            std::vector<float> gl (static_cast<std::size_t> (countL)), dl (gl.size()), gr (static_cast<std::size_t> (countR)),
                dr (gr.size());
            std::vector<std::int64_t> ol (gl.size()), orr (gr.size());
            gainL.swap (gl);
            delayL.swap (dl);
            tapOffsetL.swap (ol);
            gainR.swap (gr);
            delayR.swap (dr);
            tapOffsetR.swap (orr);
        }
        catch (const std::bad_alloc&)
        {
            std::fprintf (stderr, "earlyref::loadReflection() bad_alloc\n");
            // The exception is rethrown after the message, leaving the previous arrays in place.
            throw;
        }
    }

    float longestL = 0.0f, longestR = 0.0f;
    auto convert = [this] (const float* seconds, const float* gains, std::int64_t count, std::vector<float>& gain,
                           std::vector<float>& delay, std::vector<std::int64_t>& offset, float& longest) {
        for (std::int64_t k = 0; k < count; ++k)
        {
            gain[k] = gains[k];
            // The delay in samples is seconds × getTotalFactorFs(): with a factor of 48000, 0.0021
            // s gives 100.8 samples and an offset of 100.
            delay[k] = seconds[k] * getTotalFactorFs();
            offset[k] = std::max<std::int64_t> (0, truncToInt64 (delay[k])); // below one sample: the sample just written
            longest = std::max (longest, delay[k]);
        }
    };
    convert (newDelayL, newGainL, countL, gainL, delayL, tapOffsetL, longestL);
    convert (newDelayR, newGainR, countR, gainR, delayR, tapOffsetR, longestR);
    tapCountL = countL;
    tapCountR = countR;

    constexpr float headroom = 10.0f; // samples beyond the longest tap
    // A longest delay of 100.8 samples gives a line of truncToInt64 (110.8) = 110 samples.
    tapLineL.setsize (truncToInt64 (longestL + headroom));
    tapLineR.setsize (truncToInt64 (longestR + headroom));

    // Every tap lies inside the line.
    auto fit = [] (std::vector<std::int64_t>& offset, const delayline_f& line) {
        for (auto& d : offset)
            d = std::min (d, line.getsize() - 1);
    };
    fit (tapOffsetL, tapLineL);
    fit (tapOffsetR, tapLineR);
    // Any old history would be read at the new offsets, so all reflection state is cleared.
    mute();
}

using simd::float8;

SIMD_HOT_LOOP void earlyref_f::sumTaps (const delayline_f& line, const std::vector<float>& gain,
                                        const std::vector<std::int64_t>& offset, std::int64_t n, float* sums) noexcept
{
    // Groups of sums in vectors (of eight lanes, then of four), tap by tap, each sum still adding its
    // taps in table order.
    const float* const first = line.end() - n; // the first input of the pass
    const std::size_t taps = gain.size();
    std::int64_t j = 0;
    const auto group = [&] (auto vectors, auto lanes) SIMD_INLINE_LAMBDA {
        constexpr int count = decltype (vectors)::value;
        using V = decltype (lanes);
        constexpr int width = V::laneCount;
        // With n = 45, the 32-sample group runs once, the 8-sample group once, the 4-sample group
        // once and the scalar loop once.
        for (; j + width * count <= n; j += width * count)
        {
            V acc[count];
            for (std::size_t k = 0; k < taps; ++k)
            {
                const float* const from = first + j - offset[k];
                for (int v = 0; v < count; ++v)
                    acc[v] = acc[v] + gain[k] * V::load (from + width * v);
            }
            for (int v = 0; v < count; ++v)
                acc[v].store (sums + j + width * v);
        }
    };
    group (std::integral_constant<int, 4> {}, float8());
    group (std::integral_constant<int, 1> {}, float8());
    group (std::integral_constant<int, 1> {}, float4());
    for (; j < n; ++j)
    {
        float acc = 0.0f;
        for (std::size_t k = 0; k < taps; ++k)
            acc += gain[k] * first[j - offset[k]];
        sums[j] = acc;
    }
}

void earlyref_f::processSamples (float* inL, float* inR, float* outL, float* outR, std::int64_t count) noexcept
{
    // noFrames is the sink that discards the frames, so plain processing shares runPasses with
    // processreplace.
    noFrames none;
    runPasses (inL, inR, outL, outR, count, none);
}

void earlyref_f::preparePass (const float* inL, const float* inR, std::int64_t n) noexcept
{
    // Non-finite or subnormal input enters as silence, written straight into the tap lines. Dry paths:
    // dryr · the dry delays (pass-throughs unless a negative initial delay is set).
    tapLineL.reserve (n);
    // The pass must not exceed what reserve can take; runPasses keeps n at or below passSize
    // (256).
    tapLineR.reserve (n);
    float* const toL = tapLineL.writeCursor();
    float* const toR = tapLineR.writeCursor();
    // A zero-length dry delay passes its input through, so the scaled copies made in the loops
    // below are already the dry path.
    const bool dryDelayed = dryL.getsize() > 0 || dryR.getsize() > 0;
    const float4 dry4 (dryr);
    std::int64_t i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const float4 l = float4::load (inL + i).flushed(), r = float4::load (inR + i).flushed();
        l.store (toL + i);
        r.store (toR + i);
        (dry4 * l).store (dryOutL + i);
        (dry4 * r).store (dryOutR + i);
    }
    for (; i < n; ++i)
    {
        toL[i] = flush (inL[i]);
        toR[i] = flush (inR[i]);
        dryOutL[i] = dryr * toL[i];
        dryOutR[i] = dryr * toR[i];
    }
    tapLineL.advance (n);
    tapLineR.advance (n);
    // These point into the tap lines' storage and stay valid only until the next reserve on those
    // lines, which the cross-feed lambdas below rely on.
    const float* const inputL = toL;
    const float* const inputR = toR;
    if (dryDelayed)
    {
        // The dry delays run in place on the unscaled input, then dryr is applied, replacing the
        // scaled copies written above.
        std::copy_n (inputL, n, dryOutL);
        std::copy_n (inputR, n, dryOutR);
        dryL.processBlock (dryOutL, n);
        dryR.processBlock (dryOutR, n);
        for (std::int64_t k = 0; k < n; ++k)
        {
            dryOutL[k] = dryr * dryOutL[k];
            dryOutR[k] = dryr * dryOutR[k];
        }
    }

    // Tap sums, then the pre-delays; then each side's cross-feed: the other side's input and
    // reflections, delayed. Each delay takes its input where it keeps it, and its output is read
    // where it gives it out (see delayInPlace).
    wetOutL = delayInPlace (wetL, wetInL, n, [this, n] (float* to) { sumTaps (tapLineL, gainL, tapOffsetL, n, to); });
    wetOutR = delayInPlace (wetR, wetInR, n, [this, n] (float* to) { sumTaps (tapLineR, gainR, tapOffsetR, n, to); });
    // The left cross delay carries the right input plus the right reflections, and the right one
    // carries the left side.
    const float* const crossL = delayInPlace (crossDelayL, crossInL, n, [this, n, inputR] (float* to) {
        for (std::int64_t k = 0; k < n; ++k)
            to[k] = inputR[k] + wetOutR[k];
    });
    const float* const crossR = delayInPlace (crossDelayR, crossInR, n, [this, n, inputL] (float* to) {
        for (std::int64_t k = 0; k < n; ++k)
            to[k] = inputL[k] + wetOutL[k];
    });
    const float4 own4 (wet1);
    for (i = 0; i + 4 <= n; i += 4)
    {
        const float4 cl = float4::load (crossL + i), cr = float4::load (crossR + i);
        // interleaveLow stores L0, R0, L1, R1 at pair 2i and interleaveHigh stores L2, R2, L3, R3
        // four floats on, matching the scalar layout below.
        float4::interleaveLow (cl, cr).store (crossPairs + 2 * i);
        float4::interleaveHigh (cl, cr).store (crossPairs + 2 * i + 4);
        const float4 wl = own4 * float4::load (wetOutL + i), wr = own4 * float4::load (wetOutR + i);
        float4::interleaveLow (wl, wr).store (ownWetPairs + 2 * i);
        float4::interleaveHigh (wl, wr).store (ownWetPairs + 2 * i + 4);
    }
    for (; i < n; ++i)
    {
        crossPairs[2 * i] = crossL[i];
        crossPairs[2 * i + 1] = crossR[i];
        // ownWetPairs already holds wet1 · w, which the pipelined loop of runFilters loads
        // directly as the own-side part of the mix-allpass input.
        ownWetPairs[2 * i] = wet1 * wetOutL[i];
        ownWetPairs[2 * i + 1] = wet1 * wetOutR[i];
    }
}

} // namespace fv3
