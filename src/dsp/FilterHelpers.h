#pragma once

#include "simd/float4.h"

#include <JuceHeader.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

/** Small pieces shared by the signal-chain stages: guarded filter design, allocation-free
    coefficient updates and filter steps that recover from non-finite values. */
namespace auralith::filtering
{
using Coefficients = juce::dsp::IIR::Coefficients<float>;
using Filter = juce::dsp::IIR::Filter<float>;

/** Highest design frequency as a share of the sample rate. The bilinear designs break down at
    half the rate (tan reaches its pole); 0.49 keeps every design up to 20 kHz at 44.1 kHz and
    above untouched while keeping lower rates stable. */
inline constexpr float maxDesignFrequencyRatio = 0.49f;

/** Limits a design frequency to 0 … 0.49 × sampleRate; a NaN becomes 0. */
inline float limitDesignFrequency (float hz, float sampleRate) noexcept
{
    if (! (hz > 0.0f))
        return 0.0f;

    return std::min (hz, sampleRate * maxDesignFrequencyRatio);
}

/** Decibels to a linear gain; −100 dB and below is silence. */
inline float decibelsToGain (float dB) noexcept
{
    return juce::Decibels::decibelsToGain (dB, -100.0f);
}

/** The flush rule: subnormal, infinite and NaN values become 0 (one value or per lane). */
using simd::flush;

/** Non-finite values become 0; everything else passes. */
inline float finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}

/** Creates a coefficient object of the given order (1 or 2) that passes the signal unchanged.
    Allocates: for preparation and construction only. */
inline Coefficients::Ptr makeCoefficientStorage (int order)
{
    if (order == 1)
        return new Coefficients (1.0f, 0.0f, 1.0f, 0.0f);

    return new Coefficients (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
}

/** Sizes a bank of per-channel filters to max(1, numChannels), makes every filter use the one
    shared coefficient set and clears their state. Allocates: for preparation only. */
template <typename SampleType>
void prepareFilterBank (std::vector<juce::dsp::IIR::Filter<SampleType>>& filters, const Coefficients::Ptr& shared,
                        int numChannels)
{
    filters.resize ((std::size_t) std::max (1, numChannels));

    for (auto& filter : filters)
    {
        filter.coefficients = shared;
        filter.reset();
    }
}

/** Writes a design (b0 … bN, a0 … aN) into existing coefficient storage, normalised by a0 exactly
    as the coefficient object's own constructor does, without allocating. A design of another
    order than the storage is ignored. */
template <std::size_t Num>
void writeCoefficients (Coefficients& target, const std::array<float, Num>& design) noexcept
{
    static_assert (Num % 2 == 0, "a design holds as many b as a coefficients");
    constexpr auto a0Index = Num / 2;

    if (target.coefficients.size() != (int) Num - 1)
    {
        jassertfalse;
        return;
    }

    const auto a0 = design[a0Index];
    const auto a0Inv = a0 != 0.0f ? 1.0f / a0 : 0.0f;
    auto* raw = target.getRawCoefficients();

    for (std::size_t i = 0, k = 0; i < Num; ++i)
        if (i != a0Index)
            raw[k++] = design[i] * a0Inv;
}

/** Runs one sample through a filter. A non-finite result clears the filter and gives 0, so that
    a NaN or infinity in the input cannot stay trapped in the filter's state. */
inline float processSample (Filter& filter, float x) noexcept
{
    const auto y = filter.processSample (x);

    if (std::isfinite (y))
        return y;

    filter.reset();
    return 0.0f;
}
} // namespace auralith::filtering
