#pragma once

#include "fv3/float4.h"

#include <JuceHeader.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace auralith::filtering
{
using fv3::float4;

/** The recursion of juce::dsp::IIR::Filter::processSample (transposed direct form II) for a first-
    or second-order coefficient set, on four lanes at once: each lane computes bit for bit what the
    framework's filter computes for one channel. Coefficients are normalised (b0 … bN, a1 … aN). */
template <int order>
struct LaneSection
{
    static_assert (order == 1 || order == 2, "first- or second-order sections only");
    static constexpr int numCoefficients = 2 * order + 1;

    /** One step of every lane. */
    float4 step (float4 x) noexcept
    {
        const auto y = c[0] * x + s[0];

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

/** A bank of per-channel filters of one order sharing one coefficient set, as the signal-chain
    stages use them: channel by channel like juce::dsp::IIR::Filter (with the non-finite guard of
    FilterHelpers), or both channels of a stereo block at once with identical results. */
template <int order>
class ChannelFilters
{
public:
    static constexpr int numCoefficients = LaneSection<order>::numCoefficients;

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
        auto& s = states[(size_t) channel].s;
        const auto* c = coefficients.data();
        const auto y = (c[0] * x) + s[0];

        if constexpr (order == 2)
        {
            s[0] = (c[1] * x) - (c[3] * y) + s[1];
            s[1] = (c[2] * x) - (c[4] * y);
        }
        else
        {
            s[0] = (c[1] * x) - (c[2] * y);
        }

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

        // Four samples at a time: transposed into (left, right) pairs in lanes 0 and 1 and back.
        constexpr int stereoLanes = 0x3;
        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            const auto l = float4::load (left + i), r = float4::load (right + i);
            const auto first = float4::interleaveLow (l, r), second = float4::interleaveHigh (l, r);
            const auto y0 = lanes.guardedStep (first, stereoLanes);
            const auto y1 = lanes.guardedStep (float4::highHalves (first, first), stereoLanes);
            const auto y2 = lanes.guardedStep (second, stereoLanes);
            const auto y3 = lanes.guardedStep (float4::highHalves (second, second), stereoLanes);
            const auto a = float4::lowHalves (y0, y1), b = float4::lowHalves (y2, y3);
            float4::evenLanes (a, b).store (left + i);
            float4::oddLanes (a, b).store (right + i);
        }

        for (; i < n; ++i)
        {
            const auto y = lanes.guardedStep (float4 (left[i], right[i], 0.0f, 0.0f), stereoLanes);
            alignas (16) float out[4];
            y.store (out);
            left[i] = out[0];
            right[i] = out[1];
        }

        for (int k = 0; k < order; ++k)
        {
            states[0].s[k] = LaneSection<order>::laneValue (lanes.s[k], 0);
            states[1].s[k] = LaneSection<order>::laneValue (lanes.s[k], 1);
        }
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

    std::array<float, numCoefficients> coefficients {};
    std::vector<State> states;
};
} // namespace auralith::filtering
