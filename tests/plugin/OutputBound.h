#pragma once

#include "dsp/AuralithDSP.h"

#include <cmath>

namespace proctest
{
/** Largest output magnitude of the processor for input within ±`inputPeak`, at any settings: the dry
    share at +24 dB input and output gain, plus the wet share, which only the reverb's runaway guard
    bounds, taken down by the −9 dB trim, raised by up to 12 dB of air and some overshoot of the cut
    filters (× 1.6), and scaled by the output gain. */
inline float outputBound (float inputPeak)
{
    const auto maxGain = std::pow (10.0f, 24.0f / 20.0f);
    const auto wetStages = std::pow (10.0f, -9.0f / 20.0f) * std::pow (10.0f, 12.0f / 20.0f) * 1.6f;
    return inputPeak * maxGain * maxGain + AuralithDSP::outputLimit * wetStages * maxGain;
}
} // namespace proctest
