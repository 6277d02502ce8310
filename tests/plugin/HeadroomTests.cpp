// Loud input passes the whole chain as cleanly as quiet input: the only limit in the wet path is a
// guard against runaway, far above anything a full-scale input makes at any room preset.
#include "ProcessorTestSupport.h"
#include "RoomPresets.h"

#include <functional>

namespace
{
using proctest::PreparedProcessor;

constexpr double rate = 48000.0;
constexpr int signalLength = 48000;
constexpr int tailLength = 12000;
// The quiet render is this much lower (42 dB) and is scaled back up for the comparison. A power of
// two scales every floating-point operation of a linear chain exactly, so the two renders round
// alike and the residual shows only what depends on the level (limiting, clipping, thresholds).
constexpr float quietFactor = 1.0f / 128.0f;

/** Pink noise (a sum of seven one-pole filtered white noises, Paul Kellet's weights), normalised
    so that its largest sample is exactly `peak`. Both channels differ. */
juce::AudioBuffer<float> pinkNoise (int numSamples, float peak, int seed)
{
    juce::AudioBuffer<float> audio (2, numSamples);
    juce::Random random (seed);
    for (int ch = 0; ch < 2; ++ch)
    {
        double b[7] = {};
        for (int i = 0; i < numSamples; ++i)
        {
            const auto white = 2.0 * random.nextDouble() - 1.0;
            b[0] = 0.99886 * b[0] + white * 0.0555179;
            b[1] = 0.99332 * b[1] + white * 0.0750759;
            b[2] = 0.96900 * b[2] + white * 0.1538520;
            b[3] = 0.86650 * b[3] + white * 0.3104856;
            b[4] = 0.55000 * b[4] + white * 0.5329522;
            b[5] = -0.7616 * b[5] - white * 0.0168980;
            const auto pink = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + white * 0.5362;
            b[6] = white * 0.115926;
            audio.setSample (ch, i, (float) pink);
        }
    }
    audio.applyGain (peak / audio.getMagnitude (0, numSamples));
    return audio;
}

/** A 440 Hz sine at `peak` on both channels. */
juce::AudioBuffer<float> sine (int numSamples, float peak)
{
    juce::AudioBuffer<float> audio (2, numSamples);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            audio.setSample (ch, i, peak * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / rate));
    return audio;
}

/** `input` followed by a short tail of silence through a new processor at room preset `preset`. */
juce::AudioBuffer<float> render (int preset, const juce::AudioBuffer<float>& input)
{
    PreparedProcessor p (rate, 512);
    p.set ("verbAlgo", (float) preset);
    juce::AudioBuffer<float> audio (2, input.getNumSamples() + tailLength);
    audio.clear();
    for (int ch = 0; ch < 2; ++ch)
        audio.copyFrom (ch, 0, input, ch, 0, input.getNumSamples());
    p.process (audio);
    return audio;
}

/** RMS of (loud − quiet / quietFactor) relative to the RMS of loud, in dB. */
double residualDb (const juce::AudioBuffer<float>& loud, const juce::AudioBuffer<float>& quiet)
{
    double error = 0.0, level = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < loud.getNumSamples(); ++i)
        {
            const double y = loud.getSample (ch, i);
            const double d = y - (double) quiet.getSample (ch, i) / quietFactor;
            error += d * d;
            level += y * y;
        }
    return 10.0 * std::log10 (juce::jmax (error, 1e-300) / level);
}

struct Signal
{
    const char* name;
    std::function<juce::AudioBuffer<float> (float peak)> make;
};

TEST (Headroom, FullScaleInputAtEveryPresetComesOutAsCleanAsQuietInput)
{
    const Signal signals[] = {
        { "sine at -1 dBFS", [] (float scale) { return sine (signalLength, scale * juce::Decibels::decibelsToGain (-1.0f)); } },
        { "pink noise at 0 dBFS peak", [] (float scale) { return pinkNoise (signalLength, scale, 7); } },
    };

    for (int preset = 0; preset < (int) auralith::RoomPresets.size(); ++preset)
        for (const auto& signal : signals)
        {
            const auto loud = render (preset, signal.make (1.0f));
            const auto quiet = render (preset, signal.make (quietFactor));
            ASSERT_TRUE (proctest::allFinite (loud));
            // Anything that limits or clips the loud render, and nothing else, shows here.
            EXPECT_LT (residualDb (loud, quiet), -100.0)
                << auralith::RoomPresets[(size_t) preset].name << ", " << signal.name;
        }
}

TEST (Headroom, HugeInputStillComesOutBoundedAndFinite)
{
    // The runaway guard bounds the reverb's output; the wet trim and the cut filters after it
    // (which may overshoot a little) are all the rest of the wet path at the default settings.
    const float wetBound = AuralithDSP::outputLimit * juce::Decibels::decibelsToGain (-9.0f) * 1.6f;

    for (int preset : { 1, 14, 17 })
    {
        PreparedProcessor p (rate, 512);
        p.set ("verbAlgo", (float) preset);
        p.set ("inputGain", 24.0f);
        auto audio = proctest::noise (2, 48000, 1.0e6f, preset);
        audio.setSample (0, 100, 1.0e6f);
        p.process (audio);
        EXPECT_TRUE (proctest::allFinite (audio)) << preset;
        EXPECT_LE (audio.getMagnitude (0, audio.getNumSamples()), wetBound) << preset;
    }
}
} // namespace
