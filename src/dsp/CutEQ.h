#pragma once

#include "dsp/FilterHelpers.h"
#include "dsp/LaneFilter.h"
#include "dsp/LinearSmoother.h"

#include <JuceHeader.h>

#include <atomic>
#include <cmath>
#include <vector>

/** Second-order cut filter, one per channel, whose cutoff glides linearly to a new value.

    `CutEQ<float, true>` is a high-pass (low cut), `CutEQ<float, false>` a low-pass (high cut). All
    channels share one coefficient set, redesigned in place whenever the gliding cutoff moves.
    `setCutoff` may be called from any thread: the request is handed over atomically and the
    glide starts at the next `processBlock`. */
template <typename SampleType, bool isHighPass>
class CutEQ
{
public:
    /** Lowest cutoff, Hz. */
    static constexpr float minCutoff = 20.0f;
    /** Highest cutoff, Hz; also the cutoff after preparation. */
    static constexpr float maxCutoff = 20000.0f;

    CutEQ() : coefficients (auralith::filtering::makeCoefficientStorage (2)) {}

    /** Sizes the per-channel filters, clears them and parks the cutoff at 20 kHz with a glide
        length of 2 ms. Allocates. */
    void prepare (double newSampleRate, int numChannels, int /*unused*/)
    {
        sampleRate = (float) newSampleRate;

        filters.prepare (numChannels);

        cutoff.reset ((int) std::floor (glideSeconds * newSampleRate));
        cutoff.setCurrentAndTarget (maxCutoff);
        requestedCutoff.store (maxCutoff, std::memory_order_relaxed);

        design (maxCutoff);
    }

    /** Filters every prepared channel of `buffer` in place; channels beyond the prepared count
        pass unchanged. The cutoff glide advances once per sample frame, the same for every channel. */
    void processBlock (juce::AudioBuffer<SampleType>& buffer) noexcept
    {
        const auto numChannels = juce::jmin (buffer.getNumChannels(), filters.getNumChannels());

        if (buffer.getNumChannels() == 0)
            return;

        cutoff.setTarget (requestedCutoff.load (std::memory_order_relaxed));

        const auto numSamples = buffer.getNumSamples();
        buffer.setNotClear();

        // Outside a glide every sample uses the designed coefficients: both channels run at once.
        if (numChannels == 2 && ! cutoff.isSmoothing() && cutoff.getTarget() == designedCutoff)
        {
            filters.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);
            filters.snapToZero (0);
            filters.snapToZero (1);
            return;
        }

        // During a glide every channel's sample i is filtered at the same cutoff: a glide that ran
        // through channel 0 first would leave channel 1 to jump straight to the new cutoff, and a
        // jump with a low-frequency signal in the state rings far beyond the signal's level.
        auto* const* channels = buffer.getArrayOfWritePointers();
        for (int i = 0; i < numSamples; ++i)
        {
            const auto f = cutoff.next();

            if (! (f == designedCutoff))
            {
                designedCutoff = f;
                design (f);
            }

            for (int ch = 0; ch < numChannels; ++ch)
                channels[ch][i] = filters.processSample (ch, channels[ch][i]);
        }

        for (int ch = 0; ch < numChannels; ++ch)
            filters.snapToZero (ch);
    }

    /** Filters the stereo signal (inL, inR) times `inputGain` through `first` and then `second` into
        (outL, outR), which may be the input: the same result as copying the signal times the gain
        into a stereo buffer and running processBlock of `first` and then of `second` on it. Returns
        false, having changed nothing but taken up the requested cutoffs, when either filter glides
        or is not prepared for two channels; the caller then runs processBlock of each. `companion`
        runs in the cascade's loop (see ChannelFilters::processCascade), and not at all on false. */
    template <bool secondIsHighPass, class Companion = auralith::filtering::NoCompanion>
    static bool processSteadyPair (CutEQ& first, CutEQ<SampleType, secondIsHighPass>& second, const float* inL,
                                   const float* inR, float* outL, float* outR, int n, float inputGain,
                                   Companion&& companion = {}) noexcept
    {
        if (! (first.takeUpSteadyStereo() && second.takeUpSteadyStereo()))
            return false;

        auralith::filtering::ChannelFilters<2>::processCascade (first.filters, second.filters, inL, inR, outL, outR, n,
                                                                inputGain, companion);
        for (int ch = 0; ch < 2; ++ch)
        {
            first.filters.snapToZero (ch);
            second.filters.snapToZero (ch);
        }
        return true;
    }

    /** Makes `hz`, limited to 20 … 20 000 Hz, the cutoff to glide to; a NaN is ignored. */
    void setCutoff (float hz) noexcept
    {
        if (std::isnan (hz))
            return;

        requestedCutoff.store (juce::jlimit (minCutoff, maxCutoff, hz), std::memory_order_relaxed);

        // Before preparation there is no glide: the cutoff jumps, as it would at the next block.
        if (cutoff.getStepsToTarget() <= 0)
            cutoff.setTarget (requestedCutoff.load (std::memory_order_relaxed));
    }

    /** The cutoff the filter glides to (the last request), Hz. */
    float getTargetCutoff() const noexcept { return requestedCutoff.load (std::memory_order_relaxed); }

    /** The cutoff of the coefficient set in use, Hz. */
    float getDesignedCutoff() const noexcept { return designedCutoff; }

private:
    template <typename, bool>
    friend class CutEQ;

    /** Takes up the requested cutoff as processBlock does; true when a stereo block then runs at
        the designed cutoff throughout. */
    bool takeUpSteadyStereo() noexcept
    {
        cutoff.setTarget (requestedCutoff.load (std::memory_order_relaxed));
        return filters.getNumChannels() >= 2 && ! cutoff.isSmoothing() && cutoff.getTarget() == designedCutoff;
    }

    static constexpr double glideSeconds = 0.002;
    // 1 / Q for Q = 0.7071, as a single-precision constant.
    static constexpr float inverseQ = 1.4142271f;

    /** Writes the Butterworth-like biquad for `hz` into the shared coefficient set (bilinear
        transform in tangent form; the frequency is kept below half the sample rate). */
    void design (float hz) noexcept
    {
        const auto f = auralith::filtering::limitDesignFrequency (hz, sampleRate);
        const auto w = std::tan (juce::MathConstants<float>::pi * f / sampleRate);

        if constexpr (isHighPass)
        {
            const auto a = 1.0f / (1.0f + inverseQ * w + w * w);
            auralith::filtering::writeCoefficients (*coefficients,
                                                    std::array<float, 6> { a, -2.0f * a, a, 1.0f, 2.0f * a * (w * w - 1.0f),
                                                                           a * (w * w - inverseQ * w + 1.0f) });
        }
        else
        {
            const auto v = 1.0f / w;
            const auto a = 1.0f / (1.0f + inverseQ * v + v * v);
            auralith::filtering::writeCoefficients (*coefficients,
                                                    std::array<float, 6> { a, 2.0f * a, a, 1.0f, 2.0f * a * (1.0f - v * v),
                                                                           a * (1.0f - inverseQ * v + v * v) });
        }

        filters.setCoefficients (*coefficients);
    }

    float sampleRate = 44100.0f;
    float designedCutoff = maxCutoff;
    LinearSmoother cutoff;
    auralith::filtering::ChannelFilters<2> filters;
    juce::dsp::IIR::Coefficients<float>::Ptr coefficients;
    std::atomic<float> requestedCutoff { maxCutoff };
};
