#pragma once

#include "simd/float4.h"

#include <JuceHeader.h>

#include <algorithm>
#include <tuple>
#include <type_traits>
#include <vector>

/** 2× up- and down-sampling through the framework's half-band polyphase IIR design: the filters of
    juce::dsp::Oversampling<float> with one `filterHalfBandPolyphaseIIR` stage in maximum quality and
    no latency padding, computed bit for bit as that class computes them. A stereo block runs both
    channels and both polyphase paths at once (four lanes); other channel counts run channel by
    channel.

    Up-sampled samples of a stereo block are interleaved per input frame (left even, right even, left
    odd, right odd); other blocks keep one array of 2N samples per channel. */
class HalfBandOversampler
{
public:
    /** One first-order allpass section (in z^−2) of a polyphase path with coefficient c and state lv,
        on samples of type T: float for one channel, float4 for the lanes of a stereo block. */
    template <class T>
    static T allpassStage (T c, T& lv, T input) noexcept
    {
        const T output = c * input + lv;
        lv = input - c * output;
        return output;
    }

    /** Designs the filters and sizes the state and buffers for `numChannels` channels and blocks of up
        to `maxBlockSize` input samples, all cleared. Allocates. */
    HalfBandOversampler (int numChannels, int maxBlockSize)
        : channels (std::max (1, numChannels)),
          maxBlock (std::max (1, maxBlockSize))
    {
        // The framework's first maximum-quality stage: transition 0.10 × 0.5 and −90 dB up,
        // 0.12 × 0.5 and −75 dB down.
        up.design (0.10f * 0.5f, -90.0f, channels);
        down.design (0.12f * 0.5f, -75.0f, channels);
        delayDown.assign ((size_t) channels, 0.0f);
        buffer.assign ((size_t) (2 * channels * maxBlock), 0.0f);
    }

    int getNumChannels() const noexcept { return channels; }
    int getMaxBlockSize() const noexcept { return maxBlock; }

    /** True when blocks of this channel count use the interleaved stereo layout. */
    bool isStereo (int numChannels) const noexcept
    {
        return numChannels == 2 && channels >= 2 && UpLanes::fits (up) && DownLanes::fits (down);
    }

    /** Up-samples n ≤ getMaxBlockSize() samples of the first numChannels ≤ getNumChannels() channels. */
    void processUp (const float* const* input, int numChannels, int n) noexcept
    {
        if (isStereo (numChannels))
        {
            UpLanes lanes (up);
            for (int i = 0; i < n; ++i)
            {
                simd::float4 delayed;
                const auto direct = lanes.step (simd::float4 (input[0][i], input[1][i], input[0][i], input[1][i]), delayed);
                simd::float4::lowHigh (direct, delayed).store (buffer.data() + 4 * i);
            }
            lanes.store();
        }
        else
        {
            for (int ch = 0; ch < numChannels; ++ch)
            {
                auto* out = channelSamples (ch);
                runChannel (
                    up, ch, n, [input, ch] (int i, bool) { return input[ch][i]; },
                    [out] (int i, float direct, float delayed) { out[2 * i] = direct; out[2 * i + 1] = delayed; });
            }
        }
        up.snapToZero();
    }

    /** Down-samples the up-sampled data back into n samples of the first numChannels channels. */
    void processDown (float* const* output, int numChannels, int n) noexcept
    {
        if (isStereo (numChannels))
        {
            auto delay = simd::float4 (delayDown[0], delayDown[1], 0.0f, 0.0f);
            DownLanes lanes (down);
            for (int i = 0; i < n; ++i)
            {
                simd::float4 delayedOut;
                const auto direct = lanes.step (simd::float4::load (buffer.data() + 4 * i), delayedOut);
                alignas (16) float out[4];
                downSampled (direct, delayedOut, delay).store (out);
                output[0][i] = out[0];
                output[1][i] = out[1];
            }
            lanes.store();
            delayDown[0] = delay.lane0();
            delayDown[1] = delay.lane<1>();
        }
        else
        {
            for (int ch = 0; ch < numChannels; ++ch)
            {
                const auto* in = channelSamples (ch);
                auto* out = output[ch];
                auto& delay = delayDown[(size_t) ch];
                runChannel (
                    down, ch, n, [in] (int i, bool odd) { return in[2 * i + (odd ? 1 : 0)]; },
                    [out, &delay] (int i, float direct, float delayedOut) {
                        out[i] = (delay + direct) * 0.5f;
                        delay = delayedOut;
                    });
            }
        }
        down.snapToZero();
    }

    /** For a stereo block (isStereo (2)): processUp of (inL, inR), the shape applied to every
        up-sampled frame of stereoSamples() and processDown into (outL, outR), which may be the
        input, in one pass over the frames, with the same result. The shape is the composition of
        `shapes` (the first applied first), each taking and giving the four up-sampled values of
        a frame (left even, right even, left odd, right odd); a long shape runs faster cut into
        parts of similar latency. */
    template <class... Shapes>
    SIMD_HOT_LOOP void processStereo (const float* inL, const float* inR, float* outL, float* outR, int n, Shapes... shapes) noexcept
    {
        using simd::float4;
        UpLanes upLanes (up);
        DownLanes downLanes (down);
        auto delay = float4 (delayDown[0], delayDown[1], 0.0f, 0.0f);

        // A frame's path is one long chain of latencies (four up-sampling stages, the shape, three
        // down-sampling stages: about a hundred cycles), while each stage ties a frame only to the
        // frame before (a recursion of a few cycles). The path is therefore cut into stages that
        // run skewed: each step gives frame i to the first stage, frame i − 1 to the second, and so
        // on, so that every operation of a step waits only on the step before, and the processor
        // overlaps the stages instead of waiting along each frame.
        static_assert (UpLanes::stages == 4 && DownLanes::stages == 3, "the stages below follow the designs");
        const auto upStage = [&upLanes] (int k) { return [&upLanes, k] (float4 x) SIMD_INLINE_LAMBDA { return upLanes.stage (k, x); }; };
        const auto downStage = [&downLanes] (int k) { return [&downLanes, k] (float4 x) SIMD_INLINE_LAMBDA { return downLanes.stage (k, x); }; };
        // The up-sampler's last stage runs the direct path alone: the delayed path's output is its input.
        const auto lastUp = [&upLanes] (float4 x) SIMD_INLINE_LAMBDA { return float4::lowHigh (upLanes.stage (3, x), x); };
        const auto output = [&delay] (float4 x) SIMD_INLINE_LAMBDA { return downSampled (x, x, delay); };
        auto stages = std::make_tuple (upStage (0), upStage (1), upStage (2), lastUp, shapes..., downStage (0), downStage (1),
                                       downStage (2), output);
        constexpr int depth = (int) std::tuple_size<decltype (stages)>::value;

        // carried[s]: stage s's output of the last step, the input of stage s + 1 in this one.
        float4 carried[depth - 1];
        const auto frameIn = [inL, inR] (int i) SIMD_INLINE_LAMBDA { return float4 (inL[i], inR[i], inL[i], inR[i]); };
        const auto frameOut = [outL, outR] (int i, float4 y) SIMD_INLINE_LAMBDA {
            alignas (16) float out[4];
            y.store (out);
            outL[i] = out[0];
            outR[i] = out[1];
        };
        // Step i with input frame x (frame i's left and right in lanes 0 and 1 and again in 2 and
        // 3); gives frame i − depth + 1's (left, right) in lanes 0 and 1. The stages run from the
        // last to the first, each taking what the one before gave in the last step. With `checked`,
        // a stage runs only when its frame lies in the block (the steps that fill and drain the
        // pipeline).
        const auto step = [&] (int i, float4 x, auto checked) SIMD_INLINE_LAMBDA {
            float4 y;
            const auto run = [&] (auto index) SIMD_INLINE_LAMBDA {
                constexpr int s = depth - 1 - decltype (index)::value;
                if constexpr (decltype (checked)::value)
                    if (i - s < 0 || i - s >= n)
                        return;
                float4 in;
                if constexpr (s == 0)
                    in = x;
                else
                    in = carried[s - 1];
                const float4 result = std::get<s> (stages) (in);
                if constexpr (s == depth - 1)
                    y = result;
                else
                    carried[s] = result;
            };
            simd::forEachIndex (run, std::make_integer_sequence<int, depth>());
            return y;
        };
        const auto checkedStep = [&] (int i) SIMD_INLINE_LAMBDA {
            const auto y = step (i, i < n ? frameIn (i) : float4(), std::true_type());
            if (i - depth + 1 >= 0)
                frameOut (i - depth + 1, y);
        };

        // The first depth − 1 steps fill the pipeline (no frame leaves it yet), the last depth − 1
        // drain it. Each frame i is read before frame i − depth + 1 is written, so the output may
        // be the input.
        int i = 0;
        for (; i < std::min (n, depth - 1); ++i)
            checkedStep (i);
        for (; i + 4 <= n; i += 4)
        {
            const auto l = float4::load (inL + i), r = float4::load (inR + i);
            const auto low = float4::interleaveLow (l, r), high = float4::interleaveHigh (l, r);
            const auto y0 = step (i, float4::lowHalves (low, low), std::false_type());
            const auto y1 = step (i + 1, float4::highHalves (low, low), std::false_type());
            const auto y2 = step (i + 2, float4::lowHalves (high, high), std::false_type());
            const auto y3 = step (i + 3, float4::highHalves (high, high), std::false_type());
            const auto a = float4::lowHalves (y0, y1), b = float4::lowHalves (y2, y3);
            float4::evenLanes (a, b).store (outL + i - depth + 1);
            float4::oddLanes (a, b).store (outR + i - depth + 1);
        }
        for (; i < n; ++i)
            frameOut (i - depth + 1, step (i, frameIn (i), std::false_type()));
        for (; i < n + depth - 1; ++i)
            checkedStep (i);

        upLanes.store();
        downLanes.store();
        delayDown[0] = delay.lane0();
        delayDown[1] = delay.lane<1>();
        up.snapToZero();
        down.snapToZero();
    }

    /** Up-sampled data of a stereo block: 4 values per input frame (left even, right even, left odd, right odd). */
    float* stereoSamples() noexcept { return buffer.data(); }

    /** Up-sampled data of channel ch of a block that is not stereo: 2N values. */
    float* channelSamples (int ch) noexcept { return buffer.data() + (size_t) (2 * maxBlock * ch); }

private:
    /** One polyphase filter: cascaded first-order allpass sections (in z^−2) on a direct and a delayed
        path, with their states per channel. */
    struct Polyphase
    {
        void design (float transitionWidth, float stopbandDb, int numChannels)
        {
            auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth, stopbandDb);
            coefficients.clear();
            for (int i = 0; i < structure.directPath.size(); ++i)
                coefficients.push_back (structure.directPath.getObjectPointer (i)->coefficients[0]);
            for (int i = 1; i < structure.delayedPath.size(); ++i)
                coefficients.push_back (structure.delayedPath.getObjectPointer (i)->coefficients[0]);
            numStages = (int) coefficients.size();
            delayedStages = numStages / 2;
            directStages = numStages - delayedStages;
            state.assign ((size_t) (numStages * numChannels), 0.0f);
        }

        float* channelState (int ch) noexcept { return state.data() + (size_t) (numStages * ch); }

        void snapToZero() noexcept
        {
            for (auto& v : state)
                juce::dsp::util::snapToZero (v);
        }

        std::vector<float> coefficients; // direct path, then delayed path
        std::vector<float> state; // per channel, numStages values
        int numStages = 0, directStages = 0, delayedStages = 0;
    };

    /** Channel by channel, exactly the framework's loops: every sample goes through the direct path
        and through the delayed path (the down-sampler's delayed path takes the odd sample). */
    template <class In, class Out>
    static void runChannel (Polyphase& f, int ch, int n, In in, Out out) noexcept
    {
        const auto* c = f.coefficients.data();
        auto* lv1 = f.channelState (ch);
        for (int i = 0; i < n; ++i)
        {
            auto input = in (i, false);
            for (int k = 0; k < f.directStages; ++k)
                input = allpassStage (c[k], lv1[k], input);
            const auto direct = input;

            input = in (i, true);
            for (int k = f.directStages; k < f.numStages; ++k)
                input = allpassStage (c[k], lv1[k], input);
            out (i, direct, input);
        }
    }

    /** Both polyphase paths of channels 0 and 1 at once, in lanes (left direct, right direct, left
        delayed, right delayed): stage k of the direct path runs beside stage k of the delayed path
        (`paired` stages), the direct path's `extra` remaining stages alone. The counts are fixed at
        compile time so that the states stay in registers; the constructor's designs have 3 + 1
        stages up and 3 + 0 down. */
    template <int paired, int extra>
    struct StereoLanes
    {
        using float4 = simd::float4;

        static bool fits (const Polyphase& f) noexcept
        {
            return f.delayedStages == paired && f.directStages == paired + extra;
        }

        /** Takes the coefficients and the states of channels 0 and 1 of `f`, which must fit. */
        explicit StereoLanes (Polyphase& f) noexcept : filter (f)
        {
            const auto* c = f.coefficients.data();
            const auto* left = f.channelState (0);
            const auto* right = f.channelState (1);
            for (int k = 0; k < paired; ++k)
            {
                const auto d = f.directStages + k;
                alpha[k] = float4 (c[k], c[k], c[d], c[d]);
                lv[k] = float4 (left[k], right[k], left[d], right[d]);
            }
            for (int k = paired; k < paired + extra; ++k)
            {
                alpha[k] = float4 (c[k], c[k], 0.0f, 0.0f);
                lv[k] = float4 (left[k], right[k], 0.0f, 0.0f);
            }
        }

        static constexpr int stages = paired + extra;

        /** Stage k alone, on one frame's input to it. */
        SIMD_INLINE float4 stage (int k, float4 input) noexcept { return allpassStage (alpha[k], lv[k], input); }

        /** One frame: gives the direct path's output (lanes 0, 1); `delayed` takes the delayed
            path's (lanes 2, 3). */
        float4 step (float4 input, float4& delayed) noexcept
        {
            for (int k = 0; k < paired + extra; ++k)
            {
                if (k == paired)
                    delayed = input;
                input = stage (k, input);
            }
            if constexpr (extra == 0)
                delayed = input;
            return input;
        }

        /** Hands the states back to the filter. */
        void store() noexcept
        {
            auto* left = filter.channelState (0);
            auto* right = filter.channelState (1);
            for (int k = 0; k < paired + extra; ++k)
            {
                alignas (16) float lanes[4];
                lv[k].store (lanes);
                left[k] = lanes[0];
                right[k] = lanes[1];
                if (k < paired)
                {
                    left[filter.directStages + k] = lanes[2];
                    right[filter.directStages + k] = lanes[3];
                }
            }
        }

        Polyphase& filter;
        float4 alpha[paired + extra], lv[paired + extra];
    };

    using UpLanes = StereoLanes<3, 1>;
    using DownLanes = StereoLanes<3, 0>;

    /** The down-sampler's output of one frame from its direct-path output and the delayed path's
        output of the previous frame (lanes 0, 1 of `delay`), which then becomes this frame's. */
    static simd::float4 downSampled (simd::float4 direct, simd::float4 delayedOut, simd::float4& delay) noexcept
    {
        const auto y = (delay + direct) * simd::float4 (0.5f);
        delay = simd::float4::highHalves (delayedOut, delayedOut);
        return y;
    }

    int channels, maxBlock;
    Polyphase up, down;
    std::vector<float> delayDown;
    std::vector<float> buffer;
};
