#pragma once

#include "fv3/float4.h"

#include <JuceHeader.h>

#include <algorithm>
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
    /** Designs the filters and sizes the state and buffers for `numChannels` channels and blocks of up
        to `maxBlockSize` input samples, all cleared. Allocates. */
    HalfBandOversampler (int numChannels, int maxBlockSize)
        : channels (std::max (1, numChannels)), maxBlock (std::max (1, maxBlockSize))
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
    bool isStereo (int numChannels) const noexcept { return numChannels == 2 && channels >= 2; }

    /** Up-samples n ≤ getMaxBlockSize() samples of the first numChannels ≤ getNumChannels() channels. */
    void processUp (const float* const* input, int numChannels, int n) noexcept
    {
        if (isStereo (numChannels))
        {
            runStereo (up, n, [input] (int i) { return fv3::float4 (input[0][i], input[1][i], input[0][i], input[1][i]); },
                       [this] (int i, fv3::float4 direct, fv3::float4 delayed) { fv3::float4::lowHigh (direct, delayed).store (buffer.data() + 4 * i); });
        }
        else
        {
            for (int ch = 0; ch < numChannels; ++ch)
            {
                auto* out = channelSamples (ch);
                runChannel (up, ch, n, [input, ch] (int i, bool) { return input[ch][i]; },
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
            auto delayed = fv3::float4 (delayDown[0], delayDown[1], 0.0f, 0.0f);
            const fv3::float4 half (0.5f);
            runStereo (down, n, [this] (int i) { return fv3::float4::load (buffer.data() + 4 * i); },
                       [&] (int i, fv3::float4 direct, fv3::float4 delayedOut)
                       {
                           alignas (16) float out[4];
                           ((delayed + direct) * half).store (out);
                           output[0][i] = out[0];
                           output[1][i] = out[1];
                           delayed = fv3::float4::highHalves (delayedOut, delayedOut);
                       });
            delayDown[0] = delayed.lane0();
            delayDown[1] = delayed.lane<1>();
        }
        else
        {
            for (int ch = 0; ch < numChannels; ++ch)
            {
                const auto* in = channelSamples (ch);
                auto* out = output[ch];
                auto& delay = delayDown[(size_t) ch];
                runChannel (down, ch, n, [in] (int i, bool odd) { return in[2 * i + (odd ? 1 : 0)]; },
                            [out, &delay] (int i, float direct, float delayedOut)
                            {
                                out[i] = (delay + direct) * 0.5f;
                                delay = delayedOut;
                            });
            }
        }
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
        std::vector<float> state;        // per channel, numStages values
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
            {
                const auto output = c[k] * input + lv1[k];
                lv1[k] = input - c[k] * output;
                input = output;
            }
            const auto direct = input;

            input = in (i, true);
            for (int k = f.directStages; k < f.numStages; ++k)
            {
                const auto output = c[k] * input + lv1[k];
                lv1[k] = input - c[k] * output;
                input = output;
            }
            out (i, direct, input);
        }
    }

    /** Channels 0 and 1 at once: lanes (left direct, right direct, left delayed, right delayed); stage k
        of the direct path runs beside stage k of the delayed path, the direct path's extra stage alone.
        in(i) gives the lanes' inputs; out(i, direct, delayed) takes lanes 0, 1 of direct and 2, 3 of delayed. */
    template <class In, class Out>
    void runStereo (Polyphase& f, int n, In in, Out out) noexcept
    {
        using fv3::float4;
        constexpr int maxStages = 16;
        const int paired = f.delayedStages;
        const int extra = f.directStages - paired;
        if (paired + extra > maxStages)
            return;

        float4 alpha[maxStages], lv[maxStages];
        const auto* c = f.coefficients.data();
        auto* left = f.channelState (0);
        auto* right = f.channelState (1);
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

        for (int i = 0; i < n; ++i)
        {
            auto input = in (i);
            for (int k = 0; k < paired; ++k)
            {
                const auto output = alpha[k] * input + lv[k];
                lv[k] = input - alpha[k] * output;
                input = output;
            }
            const auto delayed = input;
            for (int k = paired; k < paired + extra; ++k)
            {
                const auto output = alpha[k] * input + lv[k];
                lv[k] = input - alpha[k] * output;
                input = output;
            }
            out (i, input, delayed);
        }

        for (int k = 0; k < paired + extra; ++k)
        {
            alignas (16) float lanes[4];
            lv[k].store (lanes);
            left[k] = lanes[0];
            right[k] = lanes[1];
            if (k < paired)
            {
                left[f.directStages + k] = lanes[2];
                right[f.directStages + k] = lanes[3];
            }
        }
    }

    int channels, maxBlock;
    Polyphase up, down;
    std::vector<float> delayDown;
    std::vector<float> buffer;
};
