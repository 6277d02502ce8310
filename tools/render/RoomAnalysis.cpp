/*
 * Measures how an impulse response decays. It finds the energy per sample, takes the onset as the
 * first sample within 20 dB of the peak, and builds the backward-integrated decay curve in dB with
 * 0 dB at the onset. Straight lines are fitted over fixed dB ranges of that curve and turned into
 * 60 dB decay times. measureRoom runs this once on the energy summed over all channels and again
 * on each octave band filtered by OctaveBandFilter. Results that cannot be measured come back as
 * NaN.
 */
#include "RoomAnalysis.h"

#include <algorithm>
#include <cmath>

namespace auralith::render
{
namespace
{
// Returned for every decay time that cannot be measured.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// Levels of the decay-curve ranges, in dB below the start of the decay.
constexpr double fitTopDb = -5.0, t30BottomDb = -35.0, t20BottomDb = -25.0;
constexpr double edtTopDb = 0.0, edtBottomDb = -10.0;
constexpr double onsetLevel = 0.01; // -20 dB in energy
// Keeps the logarithm finite where no energy is left; the whole curve is filled with it when there
// is nothing to normalise to.
constexpr double floorDb = -400.0; // level written where no energy is left at all
// bandRt60 compares centres exactly, so these must equal entries of octaveBandCentres.
constexpr double trebleBandHz = 4000.0, referenceBandHz = 500.0;

/** The decay curve of an energy envelope with its two fitted lines. */
struct DecayAnalysis
{
    size_t onset = 0;
    std::vector<double> edcDb;
    DecayFit reverberation, earlyDecay;
};

// The onset is found first because the curve is normalised there and every fit starts its search
// from it.
DecayAnalysis analyseDecay (const std::vector<double>& energy, double sampleRate)
{
    DecayAnalysis a;
    a.onset = findOnset (energy);
    a.edcDb = energyDecayCurve (energy, a.onset);
    a.reverberation = fitReverberationTime (a.edcDb, sampleRate, a.onset);
    a.earlyDecay = fitEarlyDecay (a.edcDb, sampleRate, a.onset);
    return a;
}

/** Decay times of one octave band of the response. */
BandDecay measureBand (const juce::AudioBuffer<float>& response, double sampleRate, double centreHz)
{
    // Each channel gets a fresh filter on its own double copy, so no filter state carries over
    // between channels. The squared outputs are then summed, just as channelEnergy sums the
    // unfiltered channels.
    std::vector<double> energy ((size_t) response.getNumSamples(), 0.0);
    for (int ch = 0; ch < response.getNumChannels(); ++ch)
    {
        const auto* samples = response.getReadPointer (ch);
        std::vector<double> filtered (samples, samples + response.getNumSamples());
        OctaveBandFilter (centreHz, sampleRate).processReversed (filtered);
        for (size_t i = 0; i < filtered.size(); ++i)
            energy[i] += filtered[i] * filtered[i];
    }

    const auto decay = analyseDecay (energy, sampleRate);
    return { centreHz, decay.reverberation.decayTime60(), decay.earlyDecay.decayTime60() };
}
} // namespace

// Example: a slope of -20 dB/s gives 60 / 20 = 3 s. A slope of zero or above gives NaN.
double DecayFit::decayTime60() const noexcept
{
    return valid && slopeDbPerSecond < 0.0 ? -60.0 / slopeDbPerSecond : nan;
}

// Example: energy {4, 3, 2, 1} normalised at 0 gives remaining {10, 6, 3, 1}, and so a curve of 0,
// -2.2, -5.2 and -10 dB. Samples before normaliseAt hold more energy than the reference, so they
// read above 0 dB.
std::vector<double> energyDecayCurve (const std::vector<double>& energy, size_t normaliseAt)
{
    // Schroeder's backward integration: the energy still to come after each sample.
    std::vector<double> remaining (energy.size(), 0.0);
    double sum = 0.0;
    // Written as `i-- > 0` so that the unsigned index reaches 0 without wrapping.
    for (size_t i = energy.size(); i-- > 0;)
    {
        sum += energy[i];
        remaining[i] = sum;
    }

    const double reference = normaliseAt < remaining.size() ? remaining[normaliseAt] : 0.0;
    std::vector<double> curve (energy.size(), floorDb);
    // An index past the end, or silence from it onwards, leaves every point at floorDb.
    if (reference <= 0.0)
        return curve;

    for (size_t i = 0; i < remaining.size(); ++i)
        if (remaining[i] > 0.0)
            curve[i] = std::max (floorDb, 10.0 * std::log10 (remaining[i] / reference));
    return curve;
}

// Returns 0 for an empty envelope. It also returns 0 for an all-zero one, because the first sample
// already meets 0 >= 0.
size_t findOnset (const std::vector<double>& energy)
{
    if (energy.empty())
        return 0;

    const double peak = *std::max_element (energy.begin(), energy.end());
    for (size_t i = 0; i < energy.size(); ++i)
        if (energy[i] >= peak * onsetLevel)
            return i;
    return 0;
}

// first is the first index from onset on whose level is at or below upperDb; last is the first
// after that at or below lowerDb. The fit is invalid when the curve never reaches lowerDb or when
// the range holds fewer than three points. Time is counted from sample 0, not from the onset, so
// interceptDb is the line's level at the buffer's start.
DecayFit fitDecay (const std::vector<double>& edcDb, double sampleRate, double upperDb, double lowerDb, size_t onset)
{
    DecayFit fit;
    size_t first = onset;
    while (first < edcDb.size() && edcDb[first] > upperDb)
        ++first;
    size_t last = first;
    while (last < edcDb.size() && edcDb[last] > lowerDb)
        ++last;
    if (last >= edcDb.size() || last <= first + 1)
        return fit;

    // Ordinary least squares of level against time over [first, last].
    double sumT = 0, sumL = 0, sumTT = 0, sumTL = 0;
    const double n = (double) (last - first + 1);
    for (size_t i = first; i <= last; ++i)
    {
        const double t = (double) i / sampleRate;
        sumT += t;
        sumL += edcDb[i];
        sumTT += t * t;
        sumTL += t * edcDb[i];
    }
    // This is n times the variance of the times; for three or more distinct times it is positive,
    // and the check guards only against rounding.
    const double denominator = n * sumTT - sumT * sumT;
    if (denominator <= 0.0)
        return fit;

    fit.slopeDbPerSecond = (n * sumTL - sumT * sumL) / denominator;
    fit.interceptDb = (sumL - fit.slopeDbPerSecond * sumT) / n;
    // drawFitLine uses these to draw the solid part of the line.
    fit.startSeconds = (double) first / sampleRate;
    fit.endSeconds = (double) last / sampleRate;
    fit.valid = true;
    return fit;
}

// If neither the -35 dB nor the -25 dB end is reached, the fit stays invalid and rt60() is NaN.
DecayFit fitReverberationTime (const std::vector<double>& edcDb, double sampleRate, size_t onset)
{
    const auto t30 = fitDecay (edcDb, sampleRate, fitTopDb, t30BottomDb, onset);
    return t30.valid ? t30 : fitDecay (edcDb, sampleRate, fitTopDb, t20BottomDb, onset);
}

DecayFit fitEarlyDecay (const std::vector<double>& edcDb, double sampleRate, size_t onset)
{
    // The curve is exactly 0 dB at the onset, so this range always starts at the onset itself.
    return fitDecay (edcDb, sampleRate, edtTopDb, edtBottomDb, onset);
}

double RoomMeasurement::bandRt60 (double centreHz) const noexcept
{
    for (const auto& band : bands)
        if (band.centreHz == centreHz)
            return band.rt60;
    return nan;
}

double RoomMeasurement::trebleRatio() const noexcept
{
    // NaN when either band has no decay time; a value below 1 means the treble dies away faster.
    return bandRt60 (trebleBandHz) / bandRt60 (referenceBandHz);
}

// Squares are summed in double, so the long quiet tail keeps its precision when it is integrated.
std::vector<double> channelEnergy (const juce::AudioBuffer<float>& response)
{
    std::vector<double> energy ((size_t) response.getNumSamples(), 0.0);
    for (int ch = 0; ch < response.getNumChannels(); ++ch)
    {
        const auto* samples = response.getReadPointer (ch);
        for (size_t i = 0; i < energy.size(); ++i)
            energy[i] += (double) samples[i] * (double) samples[i];
    }
    return energy;
}

RoomMeasurement measureRoom (const juce::AudioBuffer<float>& response, double sampleRate)
{
    RoomMeasurement m;
    m.sampleRate = sampleRate;

    auto decay = analyseDecay (channelEnergy (response), sampleRate);
    m.onset = decay.onset;
    // The broadband curve is moved in, so the report later draws exactly the curve the fits were
    // made on.
    m.edcDb = std::move (decay.edcDb);
    m.reverberationFit = decay.reverberation;
    m.earlyDecayFit = decay.earlyDecay;

    // The bands keep the order of octaveBandCentres.
    for (size_t b = 0; b < octaveBandCentres.size(); ++b)
        m.bands[b] = measureBand (response, sampleRate, octaveBandCentres[b]);
    return m;
}
} // namespace auralith::render
