#pragma once

#include "dsp/FilterHelpers.h"
#include "dsp/LaneFilter.h"
#include "dsp/LinearSmoother.h"

#include <JuceHeader.h>

#include <cmath>
#include <vector>

/** 10 kHz high shelf adding up to 12 dB of "air" to the wet signal.

    The shelf gain glides in dB, one step per block; its coefficients are redesigned in place
    (shared by all channels) at the first sample of every block in which the gain moved. */
template <typename SampleType>
class AirEQ
{
public:
    /** Largest shelf gain, dB ("colorAir" at 100 %). */
    static constexpr float maxGainDb = 12.0f;
    /** Shelf corner frequency, Hz. */
    static constexpr float shelfFrequency = 10000.0f;

    AirEQ() : coefficients (auralith::filtering::makeCoefficientStorage (2)) {}

    /** Sizes and clears the per-channel shelves, flat at 0 dB, with a glide of 2 ms worth of
        blocks. Allocates. */
    void prepare (double newSampleRate, int numChannels)
    {
        sampleRate = (float) newSampleRate;
        filters.prepare (numChannels);

        gainDb.reset ((int) std::floor (glideSeconds * newSampleRate));
        gainDb.setCurrentAndTarget (0.0f);
        design (0.0f);
    }

    /** Sets the target shelf gain from "colorAir" (0 … 100 % → 0 … +12 dB). */
    void setAmount (float airPercent) noexcept
    {
        const auto dB = airPercent < 0.0f     ? 0.0f
                        : airPercent > 100.0f ? maxGainDb
                                              : airPercent * maxGainDb / 100.0f;

        if (! std::isnan (dB))
            gainDb.setTarget (dB);
    }

    /** Applies the shelf to every prepared channel of `buffer` in place. */
    void processBlock (juce::AudioBuffer<SampleType>& buffer) noexcept
    {
        const auto g = gainDb.next();
        const auto numChannels = juce::jmin (buffer.getNumChannels(), filters.getNumChannels());
        const auto numSamples = buffer.getNumSamples();

        // The gain is fixed for the block, so a redesign can only fall on its first sample.
        if (numChannels > 0 && numSamples > 0 && ! (g == designedGainDb))
        {
            designedGainDb = g;
            design (g);
        }

        if (numChannels == 2)
        {
            auto* left = buffer.getWritePointer (0);
            auto* right = buffer.getWritePointer (1);
            // A flat shelf from a silent state: nothing to compute.
            if (filters.passesUnchanged (left, right, numSamples))
                return;

            filters.processStereo (left, right, numSamples);
            filters.snapToZero (0);
            filters.snapToZero (1);
            return;
        }

        for (int ch = 0; ch < numChannels; ++ch)
        {
            filters.processChannel (ch, buffer.getWritePointer (ch), numSamples);
            filters.snapToZero (ch);
        }
    }

    /** The shelf gain the coefficients are designed for, dB. */
    float getDesignedGainDb() const noexcept { return designedGainDb; }

    /** The shelf gain the glide heads for, dB. */
    float getTargetGainDb() const noexcept { return gainDb.getTarget(); }

private:
    static constexpr double glideSeconds = 0.002;
    static constexpr float shelfQ = 0.7071f;
    // Keeps the square root of the linear gain away from 0 for a fully closed shelf.
    static constexpr float minShelfGain = 1.0e-15f;

    /** Writes the cookbook high shelf (Q form) for `dB` at 10 kHz into the shared coefficients. */
    void design (float dB) noexcept
    {
        const auto g = auralith::filtering::decibelsToGain (dB);
        const auto a = std::sqrt (juce::jmax (g, minShelfGain));
        const auto f = auralith::filtering::limitDesignFrequency (shelfFrequency, sampleRate);
        const auto omega = 2.0f * juce::MathConstants<float>::pi * f / sampleRate;
        const auto cs = std::cos (omega);
        const auto beta = std::sin (omega) * std::sqrt (a) / shelfQ;

        auralith::filtering::writeCoefficients (*coefficients,
                                                std::array<float, 6> { a * ((a + 1.0f) + (a - 1.0f) * cs + beta),
                                                                       -2.0f * a * ((a - 1.0f) + (a + 1.0f) * cs),
                                                                       a * ((a + 1.0f) + (a - 1.0f) * cs - beta),
                                                                       (a + 1.0f) - (a - 1.0f) * cs + beta,
                                                                       2.0f * ((a - 1.0f) - (a + 1.0f) * cs),
                                                                       (a + 1.0f) - (a - 1.0f) * cs - beta });
        filters.setCoefficients (*coefficients);
    }

    float sampleRate = 44100.0f;
    float designedGainDb = 0.0f;
    LinearSmoother gainDb;
    auralith::filtering::ChannelFilters<2> filters;
    juce::dsp::IIR::Coefficients<float>::Ptr coefficients;
};
