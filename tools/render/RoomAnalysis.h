#pragma once

#include "OctaveBandFilter.h"

#include <JuceHeader.h>

#include <array>
#include <limits>
#include <vector>

namespace auralith::render
{
/** A straight line fitted to part of an energy decay curve. */
struct DecayFit
{
    double slopeDbPerSecond = 0.0; ///< decay rate (negative)
    double interceptDb = 0.0; ///< level of the line at time 0
    double startSeconds = 0.0; ///< first point of the fitted range
    double endSeconds = 0.0; ///< last point of the fitted range
    bool valid = false; ///< false when the curve never reached the range's lower end

    /** Time for 60 dB of decay along this line, or NaN when the fit is not valid. */
    double decayTime60() const noexcept;
};

/** Energy decay curve in dB: backward integration of `energy`, 0 dB at `normaliseAt`. */
std::vector<double> energyDecayCurve (const std::vector<double>& energy, size_t normaliseAt = 0);

/** First index whose energy comes within 20 dB of the largest one: where the response starts. */
size_t findOnset (const std::vector<double>& energy);

/** Least-squares line through the decay curve from where it first falls to `upperDb` to where it
    first falls to `lowerDb`, looking only at indices from `onset` on. */
DecayFit fitDecay (const std::vector<double>& edcDb, double sampleRate, double upperDb, double lowerDb,
                   size_t onset);

/** Reverberation time: the T30 range (-5 to -35 dB) extrapolated to 60 dB, or the T20 range
    (-5 to -25 dB) when the curve does not reach -35 dB. */
DecayFit fitReverberationTime (const std::vector<double>& edcDb, double sampleRate, size_t onset);

/** Early decay time range: 0 to -10 dB. */
DecayFit fitEarlyDecay (const std::vector<double>& edcDb, double sampleRate, size_t onset);

/** Decay times of one octave band. */
struct BandDecay
{
    double centreHz = 0.0;
    double rt60 = std::numeric_limits<double>::quiet_NaN();
    double edt = std::numeric_limits<double>::quiet_NaN();
};

/** What the room report measures on an impulse response. */
struct RoomMeasurement
{
    double sampleRate = 0.0;
    size_t onset = 0; ///< sample index where the response starts
    std::vector<double> edcDb; ///< broadband decay curve of left + right energy
    DecayFit reverberationFit; ///< T30 (or T20) line
    DecayFit earlyDecayFit; ///< EDT line
    std::array<BandDecay, octaveBandCentres.size()> bands;

    double rt60() const noexcept { return reverberationFit.decayTime60(); }
    double edt() const noexcept { return earlyDecayFit.decayTime60(); }
    /** Decay time of a band by its centre frequency, or NaN when there is no such band. */
    double bandRt60 (double centreHz) const noexcept;
    /** Decay time at 4 kHz divided by the one at 500 Hz: below 1 the treble dies away first. */
    double trebleRatio() const noexcept;
};

/** Per-sample energy of the response summed over its channels (in double precision). */
std::vector<double> channelEnergy (const juce::AudioBuffer<float>& response);

/** Measures the decay curve, RT60, EDT and per-octave decay times of an impulse response. */
RoomMeasurement measureRoom (const juce::AudioBuffer<float>& response, double sampleRate);
} // namespace auralith::render
