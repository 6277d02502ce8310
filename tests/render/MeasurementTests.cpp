// The room measurements on signals whose decay is known exactly.
#include "RoomAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace auralith::render;

constexpr double sampleRate = 48000.0;

/** Amplitude factor after `t` seconds of a decay that loses 60 dB in `rt60` seconds. */
double decayGain (double t, double rt60)
{
    return std::pow (10.0, -3.0 * t / rt60);
}

struct NoiseDecayCase
{
    double rt60;
    double preDelaySeconds;
};

class NoiseDecay : public testing::TestWithParam<NoiseDecayCase>
{
};

// Exponentially decaying noise after a silent gap: RT60 and EDT both equal the decay it was made
// with, whatever the gap (the fits start where the response does).
TEST_P (NoiseDecay, MeasuresTheDecayTheSignalWasMadeWith)
{
    const auto [rt60, gap] = GetParam();
    const int start = (int) (gap * sampleRate);
    const int length = start + (int) (1.5 * rt60 * sampleRate);
    juce::AudioBuffer<float> response (2, length);
    response.clear();
    juce::Random random (7);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = start; i < length; ++i)
            response.setSample (ch, i, (float) ((2.0 * random.nextDouble() - 1.0) * decayGain ((i - start) / sampleRate, rt60)));

    const auto m = measureRoom (response, sampleRate);
    EXPECT_NEAR (m.rt60(), rt60, 0.03 * rt60);
    EXPECT_NEAR (m.edt(), rt60, 0.06 * rt60);
    EXPECT_NEAR ((double) m.onset, start, 0.005 * sampleRate);
}

INSTANTIATE_TEST_SUITE_P (Decays, NoiseDecay,
                          testing::Values (NoiseDecayCase { 0.3, 0.0 }, NoiseDecayCase { 1.5, 0.0 },
                                           NoiseDecayCase { 1.5, 0.08 }, NoiseDecayCase { 4.0, 0.02 }));

// Two tones decaying at different rates: each octave band reports the decay of its own tone, and
// the treble ratio is theirs.
TEST (OctaveBands, SeparateDecaysByFrequency)
{
    constexpr double lowHz = 500.0, lowRt60 = 2.0, highHz = 4000.0, highRt60 = 0.5;
    const int length = (int) (1.5 * lowRt60 * sampleRate);
    juce::AudioBuffer<float> response (1, length);
    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        response.setSample (0, i, (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * lowHz * t) * decayGain (t, lowRt60) + 0.5 * std::sin (juce::MathConstants<double>::twoPi * highHz * t) * decayGain (t, highRt60)));
    }

    const auto m = measureRoom (response, sampleRate);
    EXPECT_NEAR (m.bandRt60 (lowHz), lowRt60, 0.05 * lowRt60);
    EXPECT_NEAR (m.bandRt60 (highHz), highRt60, 0.05 * highRt60);
    EXPECT_NEAR (m.trebleRatio(), highRt60 / lowRt60, 0.03);
}

} // namespace
