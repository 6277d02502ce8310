// Early reflections: per side a sparse FIR of taps from a reflection table, pre-delayed, cross-fed
// with the decorrelated other side, allpass-shaped, band-limited and added to the dry input.
#pragma once

#include "fv3/delay_f.h"
#include "fv3/delayline_f.h"
#include "fv3/filters.h"
#include "fv3/revbase_f.h"

#include "simd/float4.h"

#include <algorithm>
#include <vector>

namespace fv3
{

class earlyref_f : public revbase_f
{
public:
    earlyref_f();
    ~earlyref_f() override;

    /** Re-applies the pre-delay, sizes the cross delays (0.2 ms), designs the allpasses and reloads
        the selected reflection table scaled by rate × room size; clears all reflection state. */
    void setFsFactors() override;
    /** Clears the mix delays, tap lines, cross delays and allpass histories (the output filters keep theirs). */
    void mute() override;
    /** mute() and the output filters. */
    void clearAll() override;

    /** Loads taps: delays in seconds (scaled by getTotalFactorFs()), linear gains; sizes the tap lines
        and mutes. Counts below 1 are ignored. */
    virtual void loadReflection (const float* delayL, const float* gainL, const float* delayR, const float* gainR,
                                 std::int64_t countL, std::int64_t countR);

    /** Selects a reflection table (0, 1, 2, 11 … 22; any other index selects 0) and reloads it. */
    void setReflection (std::int64_t index);
    std::int64_t getReflection() const noexcept { return reflectionpreset; }

    using revbase_f::processreplace;

    /** processreplace that also hands every output frame, in order, to `frames` (see noFrames) from the
        output filters' loop, before the final check. Returns false when the output came out non-finite
        and was silenced: the frames handed on are then not the output. */
    template <class FrameSink>
    bool processreplace (float* inL, float* inR, float* outL, float* outR, std::int64_t count, FrameSink& frames) noexcept
    {
        return processFrames (outL, outR, count, [&] { runPasses (inL, inR, outL, outR, count, frames); });
    }

protected:
    void processSamples (float* inL, float* inR, float* outL, float* outR, std::int64_t count) noexcept override;

    /** The passes of processSamples, with every output frame handed to `frames` (see processreplace). */
    template <class FrameSink>
    void runPasses (float* inL, float* inR, float* outL, float* outR, std::int64_t count, FrameSink& frames) noexcept
    {
        for (std::int64_t done = 0; done < count; done += passSize)
        {
            const std::int64_t n = std::min (count - done, passSize);
            preparePass (inL + done, inR + done, n);
            runFilters (n, outL + done, outR + done, done, frames);
        }
    }

    /** The signals of a pass of n samples up to the allpasses (see the per-pass signals below). */
    void preparePass (const float* inL, const float* inR, std::int64_t n) noexcept;

    /** Samples per pass: the signals of a pass are formed stage by stage over it. */
    static constexpr std::int64_t passSize = 256;

    /** Delays n samples in place: write(to) writes them at the delay's input, in its storage (or in
        `spare` when it has none, a pass-through). Returns where the n delayed samples are read; the
        place stays valid until the delay's next pass. */
    template <class Write>
    static const float* delayInPlace (delay_f& delay, float* spare, std::int64_t n, Write write) noexcept
    {
        if (delay.getsize() <= 0)
        {
            write (spare);
            return spare;
        }
        delay.reserve (n);
        write (delay.writeCursor());
        const float* const out = delay.pending();
        delay.advance (n);
        return out;
    }

    /** sums[j] = the taps of one side added in table order for the j-th of the last n inputs written into
        the line (in the order written). */
    static void sumTaps (const delayline_f& line, const std::vector<float>& gain, const std::vector<std::int64_t>& offset,
                         std::int64_t n, float* sums) noexcept;

    /** The allpasses and output filters of both sides over a pass of n samples (see processSamples);
        frame i of the pass goes to frames(first + i, …) (see processreplace). */
    template <class FrameSink>
    void runFilters (std::int64_t n, float* outL, float* outR, std::int64_t first, FrameSink& frames) noexcept;

    delayline_f tapLineL, tapLineR;
    delay_f crossDelayR, crossDelayL;
    biquad_f crossAllpassL, mixAllpassL, crossAllpassR, mixAllpassR;
    firstorder_f lowpassL, lowpassR, highpassL, highpassR;
    std::int64_t reflectionpreset = 0;
    std::int64_t tapCountL = 18, tapCountR = 18;
    std::int64_t crossdelay = 14;
    float crossallpassfreq = 750.0f, crossallpassbandwidth = 4.0f;
    float mixallpassfreq = 150.0f, mixallpassbandwidth = 4.0f;
    float lowpassfreq = 20000.0f, highpassfreq = 4.0f;
    std::vector<float> gainL, gainR; // tap gains
    std::vector<float> delayL, delayR; // tap delays in samples (fractional)
    std::vector<std::int64_t> tapOffsetL, tapOffsetR; // the delays truncated, as read

    // Per-pass signals, left and right.
    float dryOutL[passSize] = {}, dryOutR[passSize] = {}; // dryr · the dry delays' output
    // A delay's input and output over a pass: in the delay's storage, or in `spare` when it has none.
    float wetInL[passSize] = {}, wetInR[passSize] = {}; // spare: the tap sums
    float crossInL[passSize] = {}, crossInR[passSize] = {}; // spare: the cross delays' inputs
    const float* wetOutL = wetInL; // the tap sums after the pre-delays (set by each pass)
    const float* wetOutR = wetInR;
    // Left and right interleaved: the cross delays' outputs, and wet1 · the tap sums after the pre-delays.
    float crossPairs[2 * passSize] = {}, ownWetPairs[2 * passSize] = {};
    float lowPairs[2 * passSize] = {}; // the low-passes' outputs
};

template <class FrameSink>
SIMD_HOT_LOOP void earlyref_f::runFilters (std::int64_t n, float* outL, float* outR, std::int64_t first, FrameSink& sink) noexcept
{
    // The sink works on a copy, which the compiler keeps in registers through the loop.
    FrameSink frames = sink;
    // Per side: a = crossAllpass(cross input); p = mixAllpass(wet1 · w + wet2 · a); out = dry + lowpass(highpass(p)).
    const float ownWet = wet1, otherWet = wet2;
    auto crossStep = [&] (std::int64_t i, float& aL, float& aR) {
        aL = crossAllpassL.process (crossPairs[2 * i]);
        aR = crossAllpassR.process (crossPairs[2 * i + 1]);
    };
    auto mixStep = [&] (std::int64_t i, float aL, float aR, float& pL, float& pR) {
        pL = mixAllpassL.process (ownWet * wetOutL[i] + otherWet * aL);
        pR = mixAllpassR.process (ownWet * wetOutR[i] + otherWet * aR);
    };
    auto highStep = [&] (float pL, float pR, float& hL, float& hR) {
        hL = highpassL.process (pL);
        hR = highpassR.process (pR);
    };
    auto lowStep = [&] (std::int64_t i, float hL, float hR) {
        outL[i] = dryOutL[i] + lowpassL.process (hL);
        outR[i] = dryOutR[i] + lowpassR.process (hR);
        frames (first + i, float4 (outL[i], outR[i], 0.0f, 0.0f));
    };

    // Four stages in a pipeline: at step i the cross allpasses take sample i, the mix allpasses
    // i − lag (lanes 2, 3 of the biquads), the high-passes i − lag − 1 and the low-passes i − lag − 2
    // (lanes 2, 3 of the first-order filters). The mix allpasses take the cross allpasses' output of
    // `lag` steps before: that path (a multiply-add, then a biquad from input to output, about 30
    // cycles) is longer than any filter's own recursion (12), and spread over three steps it no longer
    // sets the pace of the loop.
    constexpr std::int64_t lag = 3;
    constexpr std::int64_t firstStep = lag + 2;
    if (n <= firstStep)
    {
        for (std::int64_t i = 0; i < n; ++i)
        {
            float aL, aR, pL, pR, hL, hR;
            crossStep (i, aL, aR);
            mixStep (i, aL, aR, pL, pR);
            highStep (pL, pR, hL, hR);
            lowStep (i, hL, hR);
        }
        sink = frames;
        return;
    }

    // Before the loop: cross allpasses 0 … lag + 1, mix allpasses 0, 1, high-passes 0.
    float a[firstStep][2], p[2][2], h[2];
    for (std::int64_t i = 0; i < firstStep; ++i)
        crossStep (i, a[i][0], a[i][1]);
    for (int i = 0; i < 2; ++i)
        mixStep (i, a[i][0], a[i][1], p[i][0], p[i][1]);
    highStep (p[0][0], p[0][1], h[0], h[1]);

    biquad_f* const biquads[4] = { &crossAllpassL, &crossAllpassR, &mixAllpassL, &mixAllpassR };
    firstorder_f* const firstOrders[4] = { &highpassL, &highpassR, &lowpassL, &lowpassR };
    lanes4<biquad_f> allpasses (biquads);
    lanes4<firstorder_f> bands (firstOrders);
    float4 crossOut[lag]; // lanes 0, 1 of crossOut[k]: the cross allpasses' output of step i − 1 − k
    for (std::int64_t k = 0; k < lag; ++k)
        crossOut[k] = float4 (a[firstStep - 1 - k][0], a[firstStep - 1 - k][1], 0.0f, 0.0f);
    float4 allpassOut (a[firstStep - 1][0], a[firstStep - 1][1], p[1][0], p[1][1]); // outputs of the previous step
    float4 bandOut (h[0], h[1], 0.0f, 0.0f);
    const float4 other (otherWet);
    for (std::int64_t i = firstStep; i < n; ++i)
    {
        const float4 mixIn = float4::load2 (ownWetPairs + 2 * (i - lag)) + other * crossOut[lag - 1];
        const float4 bandIn = float4::highLow (allpassOut, bandOut);
        allpassOut = allpasses.process (float4::lowHalves (float4::load2 (crossPairs + 2 * i), mixIn));
        for (std::int64_t k = lag - 1; k > 0; --k)
            crossOut[k] = crossOut[k - 1];
        crossOut[0] = allpassOut;
        bandOut = bands.process (bandIn);
        const std::int64_t out = i - lag - 2;
        bandOut.storeHigh2 (lowPairs + 2 * out);
        // The dry path plus the low-passes' outputs (lanes 2, 3), as the loop below adds them.
        const float4 dryPath = float4::interleaveLow (float4::load1 (dryOutL + out), float4::load1 (dryOutR + out));
        frames (first + out, dryPath + float4::highHalves (bandOut, bandOut));
    }
    allpasses.store();
    bands.store();
    for (std::int64_t i = 0; i < n - lag - 2; ++i)
    {
        outL[i] = dryOutL[i] + lowPairs[2 * i];
        outR[i] = dryOutR[i] + lowPairs[2 * i + 1];
    }

    // Drain the pipeline: mix allpasses n − lag … n − 1, high-passes n − lag − 1 … n − 1, low-passes
    // n − lag − 2 … n − 1.
    alignas (16) float lastAllpass[4], lastBand[4];
    allpassOut.store (lastAllpass);
    bandOut.store (lastBand);
    float mixed[lag + 1][2] = { { lastAllpass[2], lastAllpass[3] } }; // samples n − lag − 1 … n − 1
    for (std::int64_t k = 0; k < lag; ++k)
    {
        const float4 cross = crossOut[lag - 1 - k]; // of sample n − lag + k
        mixStep (n - lag + k, cross.lane0(), cross.lane<1>(), mixed[k + 1][0], mixed[k + 1][1]);
    }
    float high[lag + 2][2] = { { lastBand[0], lastBand[1] } }; // samples n − lag − 2 … n − 1
    for (std::int64_t k = 0; k <= lag; ++k)
        highStep (mixed[k][0], mixed[k][1], high[k + 1][0], high[k + 1][1]);
    for (std::int64_t k = 0; k <= lag + 1; ++k)
        lowStep (n - lag - 2 + k, high[k][0], high[k][1]);
    sink = frames;
}

} // namespace fv3
