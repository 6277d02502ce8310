#pragma once

#include "simd/Guarded.h"
#include "simd/float4.h"

#include <JuceHeader.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace auralith::filtering
{
using simd::float4;

/** The recursion of juce::dsp::IIR::Filter::processSample (transposed direct form II) for a first-
    or second-order set of normalised coefficients c (b0 … bN, a1 … aN) and the states s, on samples
    of type T: float for one channel, float4 for four lanes, each computing bit for bit what the
    framework's filter computes for one channel. */
template <int order, class T>
inline T transposedStep (const T* c, T* s, T x) noexcept
{
    static_assert (order == 1 || order == 2, "first- or second-order sections only");
    const T y = c[0] * x + s[0];

    if constexpr (order == 2)
    {
        s[0] = c[1] * x - c[3] * y + s[1];
        s[1] = c[2] * x - c[4] * y;
    }
    else
    {
        s[0] = c[1] * x - c[2] * y;
    }

    return y;
}

/** A first- or second-order section on four lanes at once (see transposedStep). */
template <int order>
struct LaneSection
{
    static_assert (order == 1 || order == 2, "first- or second-order sections only");
    static constexpr int numCoefficients = 2 * order + 1;

    /** One step of every lane. */
    float4 step (float4 x) noexcept { return transposedStep<order> (c, s, x); }

    /** One step whose non-finite lanes give 0 and clear their state (what `processSample` of
        FilterHelpers does for one channel), so a NaN cannot stay trapped in the filter. */
    float4 guardedStep (float4 x) noexcept { return guardedStep (x, 0xf); }

    /** guardedStep for the lanes in the bit mask `used`; the other lanes are not checked. */
    float4 guardedStep (float4 x, int used) noexcept
    {
        const auto y = step (x);
        return (y.finiteLanes() & used) == used ? y : clearNonFinite (y, used);
    }

    /** Per-lane coefficients (b0 … bN, a1 … aN) for lane `lane`. */
    void setLane (int lane, const float* normalised) noexcept
    {
        for (int k = 0; k < numCoefficients; ++k)
            setLaneValue (c[k], lane, normalised[k]);
    }

    /** The same coefficients for every lane. */
    void setAll (const float* normalised) noexcept
    {
        for (int k = 0; k < numCoefficients; ++k)
            c[k] = float4 (normalised[k]);
    }

    static void setLaneValue (float4& v, int lane, float value) noexcept
    {
        alignas (16) float lanes[4];
        v.store (lanes);
        lanes[lane] = value;
        v = float4::load (lanes);
    }

    static float laneValue (float4 v, int lane) noexcept
    {
        alignas (16) float lanes[4];
        v.store (lanes);
        return lanes[lane];
    }

    float4 c[numCoefficients];
    float4 s[order];

private:
    float4 clearNonFinite (float4 y, int used) noexcept
    {
        alignas (16) float out[4], state[order][4];
        y.store (out);
        for (int k = 0; k < order; ++k)
            s[k].store (state[k]);

        for (int lane = 0; lane < 4; ++lane)
        {
            if (std::isfinite (out[lane]) || (used & (1 << lane)) == 0)
                continue;

            out[lane] = 0.0f;
            for (int k = 0; k < order; ++k)
                state[k][lane] = 0.0f;
        }

        for (int k = 0; k < order; ++k)
            s[k] = float4::load (state[k]);
        return float4::load (out);
    }
};

/** Work that a filter cascade runs in its own loop, frame by frame, beside its filters (see
    ChannelFilters::processCascade): a recursion of its own that reads no filter output, whose steps
    then overlap the filters' instead of waiting in a loop of their own. The cascade calls, for each
    piece of frames [start, start + m):
      auto steps = companion.piece (start, m);   // a small value the loop keeps in registers
      steps.template run<1> (i) or steps.template run<4> (i) for frames i (… i + 3) of the piece, in order;
      companion.finishPiece (steps);             // after the cascade's outputs of the piece are written
    This one does nothing. */
struct NoCompanion
{
    struct Steps
    {
        template <int frames>
        void run (int) noexcept
        {
        }
    };

    Steps piece (int, int) noexcept { return {}; }
    void finishPiece (const Steps&) noexcept {}
};

/** Runs a companion (see NoCompanion) alone over `n` frames, in pieces of `pieceFrames`. */
template <class Companion>
SIMD_INLINE void runCompanion (Companion& companion, int n, int pieceFrames) noexcept
{
    for (int start = 0; start < n; start += pieceFrames)
    {
        const auto m = std::min (pieceFrames, n - start);
        auto steps = companion.piece (start, m);
        int i = 0;
        for (; i + 4 <= m; i += 4)
            steps.template run<4> (i);
        for (; i < m; ++i)
            steps.template run<1> (i);
        companion.finishPiece (steps);
    }
}

/** A bank of per-channel filters of one order sharing one coefficient set, as the signal-chain
    stages use them: channel by channel like juce::dsp::IIR::Filter (with the non-finite guard of
    FilterHelpers), or both channels of a stereo block at once with identical results. */
template <int order>
class ChannelFilters
{
public:
    static constexpr int numCoefficients = LaneSection<order>::numCoefficients;
    /** Frames per piece of a cascade: the span a non-finite value makes the cascade run again. */
    static constexpr int cascadePiece = 64;

    /** Sizes the bank to max(1, numChannels) channels and clears them. Allocates. */
    void prepare (int numChannels)
    {
        states.assign ((size_t) std::max (1, numChannels), {});
    }

    /** Clears every channel's state. */
    void reset() noexcept
    {
        std::fill (states.begin(), states.end(), State {});
    }

    int getNumChannels() const noexcept { return (int) states.size(); }

    /** Copies the normalised coefficients of a framework coefficient object of this order. */
    void setCoefficients (const juce::dsp::IIR::Coefficients<float>& source) noexcept
    {
        const auto* raw = source.coefficients.begin();
        std::copy (raw, raw + numCoefficients, coefficients.begin());
    }

    /** One sample of one channel; a non-finite result gives 0 and clears that channel. */
    float processSample (int channel, float x) noexcept
    {
        const auto y = transposedStep<order> (coefficients.data(), states[(size_t) channel].s, x);

        if (std::isfinite (y))
            return y;

        states[(size_t) channel] = {};
        return 0.0f;
    }

    /** Filters `n` samples of channel `channel` in place. */
    void processChannel (int channel, float* samples, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            samples[i] = processSample (channel, samples[i]);
    }

    /** Filters channels 0 and 1 in place at once; the same result as processChannel on each. */
    void processStereo (float* left, float* right, int n) noexcept
    {
        LaneSection<order> lanes;
        lanes.setAll (coefficients.data());
        for (int k = 0; k < order; ++k)
            lanes.s[k] = float4 (states[0].s[k], states[1].s[k], 0.0f, 0.0f);

        constexpr int stereoLanes = 0x3;
        simd::mapStereo (left, right, left, right, n, [&lanes] (float4 x) { return lanes.guardedStep (x, stereoLanes); });

        for (int k = 0; k < order; ++k)
        {
            states[0].s[k] = LaneSection<order>::laneValue (lanes.s[k], 0);
            states[1].s[k] = LaneSection<order>::laneValue (lanes.s[k], 1);
        }
    }

    /** Filters the stereo signal (inL, inR) times `inputGain` through `first` and then through
        `second` into (outL, outR), which may be the input: the same result, bit for bit, as
        processStereo of `first` and then of `second` on a copy of the input multiplied by the gain.
        Second-order banks of two or more channels only.

        Both filters run side by side in four lanes, the first on the left and right input in lanes
        0 and 1, the second one sample behind on the first's outputs in lanes 2 and 3, without the
        non-finite guard, over pieces of up to `cascadePiece` frames; a piece that ends with a
        non-finite state runs again from its saved state with the guarded steps (see
        simd::runUnguardedOrRerun: the same result).

        `companion` (see NoCompanion) runs in the same loop over the same pieces of `cascadePiece`
        frames; its finishPiece comes after the piece's outputs are written. */
    template <class Companion = NoCompanion>
    SIMD_HOT_LOOP static void processCascade (ChannelFilters& first, ChannelFilters& second, const float* inL, const float* inR,
                                              float* outL, float* outR, int n, float inputGain, Companion&& companion = {}) noexcept
    {
        static_assert (order == 2, "the cascade pairs second-order banks");
        LaneSection<order> lanes;
        for (int k = 0; k < numCoefficients; ++k)
            lanes.c[k] = float4 (first.coefficients[(size_t) k], first.coefficients[(size_t) k],
                                 second.coefficients[(size_t) k], second.coefficients[(size_t) k]);
        auto load = [&] (LaneSection<order>& to) {
            for (int k = 0; k < order; ++k)
                to.s[k] = float4 (first.states[0].s[k], first.states[1].s[k], second.states[0].s[k], second.states[1].s[k]);
        };
        auto store = [&] (const LaneSection<order>& from) {
            for (int k = 0; k < order; ++k)
            {
                alignas (16) float v[4];
                from.s[k].store (v);
                first.states[0].s[k] = v[0];
                first.states[1].s[k] = v[1];
                second.states[0].s[k] = v[2];
                second.states[1].s[k] = v[3];
            }
        };

        load (lanes);
        // Filtering in place, a piece's input is kept for a rerun in a scaled copy.
        const auto inPlace = outL == inL || outL == inR || outR == inL || outR == inR;
        alignas (16) float copyL[cascadePiece], copyR[cascadePiece];
        for (int start = 0; start < n; start += cascadePiece)
        {
            const auto m = std::min (cascadePiece, n - start);
            const float* pieceL = inL + start;
            const float* pieceR = inR + start;
            auto pieceGain = inputGain;
            if (inPlace)
            {
                scaledCopy (pieceL, copyL, m, inputGain);
                scaledCopy (pieceR, copyR, m, inputGain);
                pieceL = copyL;
                pieceR = copyR;
                pieceGain = 1.0f; // exact: x × 1 is x
            }

            auto steps = companion.piece (start, m);
            simd::runUnguardedOrRerun (
                lanes, [&] (LaneSection<order>& trial) SIMD_INLINE_LAMBDA { runCascade (trial, pieceL, pieceR, pieceGain, outL + start, outR + start, m, steps); },
                [] (const LaneSection<order>& trial) { return (trial.s[0].finiteLanes() & trial.s[1].finiteLanes()) == 0xf; },
                [&] (LaneSection<order>& saved) SIMD_INLINE_LAMBDA {
                    store (saved);
                    scaledCopy (pieceL, outL + start, m, pieceGain);
                    scaledCopy (pieceR, outR + start, m, pieceGain);
                    first.processStereo (outL + start, outR + start, m);
                    second.processStereo (outL + start, outR + start, m);
                    load (saved);
                });
            companion.finishPiece (steps);
        }
        store (lanes);
    }

    /** True when filtering channels 0 and 1 (`left`, `right`) would give every sample back
        unchanged and leave the states as they are: coefficients (1, b1, b2, b1, b2) with small b1
        and b2, every channel's state +0, and every sample finite, not −0 and bounded. Then
        y = x + 0 = x, and both new states are (b·x − b·x) + 0 = +0 (b·x stays finite). */
    bool passesUnchanged (const float* left, const float* right, int n) const noexcept
    {
        static_assert (order == 2, "identity test of second-order banks");
        const auto& c = coefficients;
        if (! (c[0] == 1.0f && c[1] == c[3] && c[2] == c[4] && std::abs (c[1]) <= maxIdentityCoefficient
               && std::abs (c[2]) <= maxIdentityCoefficient))
            return false;

        for (const auto& state : states)
            for (const auto v : state.s)
                if (! (v == 0.0f && ! std::signbit (v)))
                    return false;

        const float4 bound (maxIdentityInput);
        auto usable = float4::greater (float4 (1.0f), float4()); // every lane set
        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            usable = float4::both (usable, boundedAndNotNegativeZero (float4::load (left + i), bound));
            usable = float4::both (usable, boundedAndNotNegativeZero (float4::load (right + i), bound));
        }
        if (float4::maskBits (usable) != 0xf)
            return false;

        for (; i < n; ++i)
        {
            const float4 tail (left[i], right[i], 0.0f, 0.0f);
            if (float4::maskBits (boundedAndNotNegativeZero (tail, bound)) != 0xf)
                return false;
        }
        return true;
    }

    /** Rounds tiny state values of a channel to zero, as the framework's filter does after a block. */
    void snapToZero (int channel) noexcept
    {
        for (auto& v : states[(size_t) channel].s)
            juce::dsp::util::snapToZero (v);
    }

private:
    struct State
    {
        float s[order] {};
    };

    /** Largest |b1|, |b2| and sample magnitude of the identity test: their products stay finite. */
    static constexpr float maxIdentityCoefficient = 4.0f;
    static constexpr float maxIdentityInput = 1.0e37f;

    /** Lanes where x is finite, not −0 and of a magnitude below `bound` (a NaN never is). */
    static float4 boundedAndNotNegativeZero (float4 x, float4 bound) noexcept
    {
#if SIMD_FLOAT4_SSE2
        const __m128 isNegativeZero = _mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_castps_si128 (x.v), _mm_set1_epi32 ((int) 0x80000000u)));
        return _mm_andnot_ps (isNegativeZero, _mm_cmplt_ps (x.magnitude().v, bound.v));
#else
        float4 r;
        for (int i = 0; i < 4; ++i)
        {
            std::uint32_t word;
            std::memcpy (&word, &x.l[i], sizeof word);
            const std::uint32_t keep = (word != 0x80000000u && std::fabs (x.l[i]) < bound.l[i]) ? 0xffffffffu : 0u;
            std::memcpy (&r.l[i], &keep, sizeof keep);
        }
        return r;
#endif
    }

    static void scaledCopy (const float* in, float* out, int n, float gain) noexcept
    {
        const float4 g (gain);
        int i = 0;
        for (; i + 4 <= n; i += 4)
            (float4::load (in + i) * g).store (out + i);
        for (; i < n; ++i)
            out[i] = in[i] * gain;
    }

    /** The unguarded cascade over m >= 1 frames of the input times `gain`, with the companion's
        steps beside it (see processCascade); the outputs may not be the inputs. */
    template <class Steps>
    SIMD_INLINE static void runCascade (LaneSection<order>& lanes, const float* inL, const float* inR, float gain, float* outL,
                                        float* outR, int m, Steps& steps) noexcept
    {
        const float4 g (gain);

        // The first filter's first sample alone: lanes 2 and 3 keep their states.
        const float4 secondState[order] = { lanes.s[0], lanes.s[1] };
        auto y = lanes.step (float4 (inL[0], inR[0], 0.0f, 0.0f) * g);
        for (int k = 0; k < order; ++k)
            lanes.s[k] = float4::lowHigh (lanes.s[k], secondState[k]);
        steps.template run<1> (0);

        // Lanes (left, right, previous first-filter output left, right); the high halves of each
        // result are the second filter's outputs one frame back.
        int i = 1;
        for (; i + 4 <= m; i += 4)
        {
            const auto l = float4::load (inL + i) * g, r = float4::load (inR + i) * g;
            const auto low = float4::interleaveLow (l, r), high = float4::interleaveHigh (l, r);
            const auto y0 = lanes.step (float4::lowHalves (low, y));
            const auto y1 = lanes.step (float4::highLow (low, y0));
            const auto y2 = lanes.step (float4::lowHalves (high, y1));
            const auto y3 = lanes.step (float4::highLow (high, y2));
            const auto a = float4::highHalves (y0, y1), b = float4::highHalves (y2, y3);
            float4::evenLanes (a, b).store (outL + i - 1);
            float4::oddLanes (a, b).store (outR + i - 1);
            y = y3;
            steps.template run<4> (i);
        }
        for (; i < m; ++i)
        {
            steps.template run<1> (i);
            y = lanes.step (float4::lowHalves (float4 (inL[i], inR[i], 0.0f, 0.0f) * g, y));
            alignas (16) float out[4];
            y.store (out);
            outL[i - 1] = out[2];
            outR[i - 1] = out[3];
        }

        // The second filter's last sample alone: lanes 0 and 1 keep their states.
        const float4 firstState[order] = { lanes.s[0], lanes.s[1] };
        y = lanes.step (float4::lowHalves (float4(), y));
        for (int k = 0; k < order; ++k)
            lanes.s[k] = float4::lowHigh (firstState[k], lanes.s[k]);
        alignas (16) float out[4];
        y.store (out);
        outL[m - 1] = out[2];
        outR[m - 1] = out[3];
    }

    std::array<float, numCoefficients> coefficients {};
    std::vector<State> states;
};
} // namespace auralith::filtering
