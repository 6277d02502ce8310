#pragma once

#include "dsp/AirEQ.h"
#include "dsp/AuralithDSP.h"
#include "dsp/CutEQ.h"

#include <JuceHeader.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace proctest
{
/** Sum of the magnitudes of the impulse response of a block stage (`process (buffer)`, prepared and
    settled by the caller) over `length` samples: no input within ±1 can drive it beyond that. */
template <class Process>
float peakGain (int length, Process&& process)
{
    juce::AudioBuffer<float> impulse (1, length);
    impulse.clear();
    impulse.setSample (0, 0, 1.0f);
    process (impulse);
    float sum = 0.0f;
    for (int i = 0; i < length; ++i)
        sum += std::abs (impulse.getSample (0, i));
    return sum;
}

/** The largest peak gain of the wet stages after the reverb's runaway guard (output cuts, air shelf)
    at their extreme settings and at the sample rates the plug-in meets. The ducker only attenuates
    and the warmth stage's curve is bounded by 1, so neither can raise the bound. */
inline float wetStagesPeakGain()
{
    static const float gain = [] {
        // Long enough for the slowest response (a 20 Hz cut at 192 kHz) to die away.
        constexpr int length = 1 << 16;
        constexpr int settle = 64; // blocks of silence that finish each glide before the impulse
        // The peak gain of a stage once the glide to its new setting has ended.
        const auto settledPeakGain = [] (auto& stage) {
            juce::AudioBuffer<float> silence (1, 64);
            for (int b = 0; b < settle; ++b)
            {
                silence.clear();
                stage.processBlock (silence);
            }
            return peakGain (length, [&stage] (auto& x) { stage.processBlock (x); });
        };
        float lowCut = 0.0f, highCut = 0.0f, air = 0.0f;
        for (double rate : { 22050.0, 48000.0, 96000.0, 192000.0 })
        {
            for (float hz : { 20.0f, 100.0f, 1000.0f })
            {
                CutEQ<float, true> filter;
                filter.prepare (rate, 1, 64);
                filter.setCutoff (hz);
                lowCut = std::max (lowCut, settledPeakGain (filter));
            }
            for (float hz : { 1000.0f, 5000.0f, 20000.0f })
            {
                CutEQ<float, false> filter;
                filter.prepare (rate, 1, 64);
                filter.setCutoff (hz);
                highCut = std::max (highCut, settledPeakGain (filter));
            }
            AirEQ<float> shelf;
            shelf.prepare (rate, 1);
            shelf.setAmount (100.0f);
            air = std::max (air, settledPeakGain (shelf));
        }
        return lowCut * highCut * air;
    }();
    return gain;
}

/** Largest output magnitude of the processor for input within ±`inputPeak`, at any settings: the dry
    share at +24 dB input and output gain, plus the wet share, which only the reverb's runaway guard
    bounds, taken down by the −9 dB trim, raised by at most the peak gain of the wet stages (with a
    quarter more for cutoffs and shelf gains that glide while the signal passes) and scaled by the
    output gain. */
inline float outputBound (float inputPeak)
{
    const auto maxGain = std::pow (10.0f, 24.0f / 20.0f);
    const auto wetStages = std::pow (10.0f, -9.0f / 20.0f) * wetStagesPeakGain() * 1.25f;
    return inputPeak * maxGain * maxGain + AuralithDSP::outputLimit * wetStages * maxGain;
}
} // namespace proctest
