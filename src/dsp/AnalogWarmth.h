#pragma once

#include "dsp/FilterHelpers.h"
#include "dsp/HalfBandOversampler.h"
#include "dsp/LinearSmoother.h"
#include "dsp/SoftClip.h"

#include <JuceHeader.h>

#include <cmath>
#include <memory>

/** Soft saturator run at twice the sample rate, with up to 12 dB of drive ("colorWarmth").

    The curve tanh(0.85·y + 0.15·y·|y|) of the driven sample y has no make-up gain: a small signal
    leaves at 0.85 of its level and the output never exceeds ±1. The stage is skipped entirely
    while "colorWarmth" is at or below 0.1 %. */
template <typename SampleType>
class AnalogWarmth
{
public:
    /** Largest drive, dB ("colorWarmth" at 100 %). */
    static constexpr float maxDriveDb = 12.0f;
    /** "colorWarmth" values at or below this (percent) switch the stage off. */
    static constexpr float onThresholdPercent = 0.1f;

    /** Builds the 2× oversampler for `numChannels` channels and blocks of up to `blockSize`
        samples, parks the drive at a gain of 1 with a 2 ms glide and switches the stage off.
        Allocates. */
    void prepare (double sampleRate, int numChannels, int blockSize)
    {
        // One 2× half-band polyphase IIR stage in its maximum-quality design, no latency padding.
        preparedBlockSize = juce::jmax (1, blockSize);
        oversampler = std::make_unique<HalfBandOversampler> (juce::jmax (1, numChannels), preparedBlockSize);

        // The drive restarts from a gain of 1, so a glide to a new drive always starts at 0 dB.
        drive.reset ((int) std::floor (glideSeconds * sampleRate));
        drive.setCurrentAndTarget (1.0f);
        enabled = false;
    }

    /** Sets the drive target and the on/off state from "colorWarmth" (0 … 100 % → 0 … +12 dB). */
    void setAmount (float warmthPercent) noexcept
    {
        if (std::isnan (warmthPercent))
            return;

        const auto w = juce::jlimit (0.0f, 100.0f, warmthPercent);
        drive.setTarget (std::pow (10.0f, (maxDriveDb * w / 100.0f) / 20.0f));
        enabled = w > onThresholdPercent;
    }

    /** Whether the stage runs this block. */
    bool isEnabled() const noexcept { return enabled; }

    /** Saturates `buffer` in place when the stage is on (and prepared). A block longer than the
        prepared size is worked through in pieces of the prepared size; channels beyond the
        prepared count pass unchanged. */
    void processBlock (juce::AudioBuffer<SampleType>& buffer) noexcept
    {
        if (! enabled || oversampler == nullptr)
            return;

        const auto numChannels = (size_t) juce::jmin (buffer.getNumChannels(), oversampler->getNumChannels(), maxChannels);
        const auto numSamples = buffer.getNumSamples();

        if (numChannels == 0)
            return;

        for (int start = 0; start < numSamples; start += preparedBlockSize)
        {
            const auto length = juce::jmin (preparedBlockSize, numSamples - start);
            juce::dsp::AudioBlock<SampleType> block (buffer.getArrayOfWritePointers(), numChannels,
                                                     (size_t) start, (size_t) length);
            processPiece (block);
        }
    }

    /** The drive gain the glide heads for, linear. */
    float getTargetDrive() const noexcept { return drive.getTarget(); }

    /** The current drive gain, linear. */
    float getCurrentDrive() const noexcept { return drive.getCurrentValue(); }

    /** The saturation curve applied to a driven up-sampled value (tanh within 1.5e-7, see SoftClip.h). */
    static float curve (float y) noexcept
    {
        const auto squaredWithSign = y * std::abs (y);
        return auralith::softclip::tanh (linearShare * y + squaredShare * squaredWithSign);
    }

    /** The same curve on four values. */
    SIMD_INLINE static simd::float4 curve (simd::float4 y) noexcept { return auralith::softclip::tanh (curveArgument (y)); }

private:
    static constexpr double glideSeconds = 0.002;
    static constexpr float linearShare = 0.85f;
    static constexpr float squaredShare = 0.15f;

    /** What the curve takes the tanh of, for four values. */
    SIMD_INLINE static simd::float4 curveArgument (simd::float4 y) noexcept
    {
        const auto squaredWithSign = y * y.magnitude();
        return simd::float4 (linearShare) * y + simd::float4 (squaredShare) * squaredWithSign;
    }

    void processPiece (juce::dsp::AudioBlock<SampleType>& block) noexcept
    {
        const auto numChannels = (int) block.getNumChannels();
        const auto n = (int) block.getNumSamples();
        float* channels[maxChannels];
        for (int ch = 0; ch < numChannels; ++ch)
            channels[ch] = block.getChannelPointer ((size_t) ch);

        // A NaN or infinity would stay in the oversampling filters for good.
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* samples = channels[ch];
            int i = 0;
            for (; i + 4 <= n; i += 4)
                simd::float4::load (samples + i).finiteOrZero().store (samples + i);
            for (; i < n; ++i)
                samples[i] = auralith::filtering::finiteOrZero (samples[i]);
        }

        // A steady drive: up-sampling, curve and down-sampling of a stereo block in one pass, the
        // curve in two parts (its argument, then the tanh) of the pass's pipeline.
        if (oversampler->isStereo (numChannels) && ! drive.isSmoothing())
        {
            const simd::float4 d (drive.getTarget());
            oversampler->processStereo (
                channels[0], channels[1], channels[0], channels[1], n,
                [d] (simd::float4 x) SIMD_INLINE_LAMBDA { return curveArgument (x * d); },
                [] (simd::float4 v) SIMD_INLINE_LAMBDA { return auralith::softclip::tanh (v); });
            return;
        }

        oversampler->processUp (channels, numChannels, n);

        // One drive glide serves every channel: all of channel 0's samples advance it first.
        if (oversampler->isStereo (numChannels))
        {
            // Per input frame: left even, right even, left odd, right odd.
            auto* up = oversampler->stereoSamples();
            for (int side = 0; side < 2; ++side)
                for (int i = 0; i < n; ++i)
                    for (int phase = 0; phase < 2; ++phase)
                    {
                        auto& x = up[4 * i + 2 * phase + side];
                        x = curve (x * drive.next());
                    }
        }
        else
        {
            for (int ch = 0; ch < numChannels; ++ch)
            {
                auto* up = oversampler->channelSamples (ch);
                for (int k = 0; k < 2 * n; ++k)
                    up[k] = curve (up[k] * drive.next());
            }
        }

        oversampler->processDown (channels, numChannels, n);
    }

    /** Most channels the stage handles. */
    static constexpr int maxChannels = 8;

    std::unique_ptr<HalfBandOversampler> oversampler;
    LinearSmoother drive;
    bool enabled = false;
    int preparedBlockSize = 0;
};
