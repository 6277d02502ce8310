/*
 * Makes the stereo test signal: one two-second bar, with a pink-noise burst at its start and a
 * swept-sine kick with a noise click at 0.75 s, tiled over the requested length. A fixed seed
 * makes the noise the same on every run. makeBenchSignal calls makeBar once and copies it, so
 * every bar is identical.
 */
#include "BenchSignal.h"

namespace auralith::bench
{
namespace
{
constexpr double barSeconds = 2.0;
constexpr double burstSeconds = 0.20, burstFadeIn = 0.002, burstFadeOut = 0.18, burstGainDb = -12.0;
constexpr double kickStart = 0.75, kickSeconds = 0.06, kickFadeIn = 0.001, kickFadeOut = 0.05, kickGainDb = -6.0;
constexpr double kickStartHz = 180.0, kickEndHz = 50.0;
constexpr double clickSeconds = 0.004, clickFadeIn = 0.0005, clickFadeOut = 0.003, clickGainDb = -18.0;
constexpr float kickRightGain = 0.7f;
constexpr juce::int64 noiseSeed = 0x5eed;

// Quarter-sine fades at both ends of a sound `length` seconds long, at time t into it.
double fade (double t, double length, double fadeIn, double fadeOut)
{
    // Example: for the burst (length 0.2, fade-in 0.002, fade-out 0.18), the fade-out starts at
    // 0.02 s, and at 0.11 s the gain is sin(π/4) ≈ 0.707. Sounds shorter than fadeIn + fadeOut
    // never reach 1.
    const auto halfPi = juce::MathConstants<double>::halfPi;
    if (t < fadeIn)
        return std::sin (halfPi * t / fadeIn);
    if (t > length - fadeOut)
        return std::sin (halfPi * juce::jmax (0.0, length - t) / fadeOut);
    return 1.0;
}

// Pink noise (Paul Kellet's filter over white noise), scaled to a peak of 1.
std::vector<float> pinkNoise (juce::Random& random, int length)
{
    std::vector<float> noise ((size_t) length);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    for (auto& sample : noise)
    {
        const auto white = random.nextDouble() * 2.0 - 1.0;
        b0 = 0.99886 * b0 + white * 0.0555179;
        b1 = 0.99332 * b1 + white * 0.0750759;
        b2 = 0.96900 * b2 + white * 0.1538520;
        b3 = 0.86650 * b3 + white * 0.3104856;
        b4 = 0.55000 * b4 + white * 0.5329522;
        // b6 is added before it is updated, so each sample includes the previous white value's b6
        // term.
        b5 = -0.7616 * b5 - white * 0.0168980;
        sample = (float) (b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362);
        b6 = white * 0.115926;
    }
    const auto range = juce::FloatVectorOperations::findMinAndMax (noise.data(), length);
    // Divides by the larger of |min| and |max|, so the loudest sample becomes ±1 whichever sign it
    // has.
    juce::FloatVectorOperations::multiply (noise.data(), 1.0f / juce::jmax (range.getEnd(), -range.getStart()),
                                           length);
    return noise;
}

juce::AudioBuffer<float> makeBar (double rate)
{
    juce::AudioBuffer<float> bar (2, juce::roundToInt (barSeconds * rate));
    bar.clear();
    // A single generator feeds both burst channels and then the click, so left and right get
    // different noise and the click draws continue from there.
    juce::Random random (noiseSeed);

    const auto burstLength = juce::roundToInt (burstSeconds * rate);
    const auto burstGain = juce::Decibels::decibelsToGain (burstGainDb);
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto noise = pinkNoise (random, burstLength);
        for (int i = 0; i < burstLength; ++i)
            bar.setSample (channel, i,
                           (float) (noise[(size_t) i] * burstGain
                                    * fade (i / rate, burstSeconds, burstFadeIn, burstFadeOut)));
    }

    // Kick and click mixed at half level each; the right channel gets less of them.
    const auto kickOffset = juce::roundToInt (kickStart * rate);
    const auto kickLength = juce::roundToInt (kickSeconds * rate);
    const auto kickGain = juce::Decibels::decibelsToGain (kickGainDb);
    const auto clickGain = juce::Decibels::decibelsToGain (clickGainDb);
    // Negative because the sweep falls: ln(50/180)/0.06 ≈ −21.3 per second, which makes the
    // frequency 180 Hz at t = 0 and 50 Hz at t = 0.06 s.
    const auto sweepRate = std::log (kickEndHz / kickStartHz) / kickSeconds;
    for (int i = 0; i < kickLength; ++i)
    {
        const auto t = i / rate;
        // Exponential sweep: the phase is the integral of the frequency.
        const auto phase = juce::MathConstants<double>::twoPi * kickStartHz * (std::exp (sweepRate * t) - 1.0) / sweepRate;
        auto sample = std::sin (phase) * kickGain * fade (t, kickSeconds, kickFadeIn, kickFadeOut);
        if (t < clickSeconds)
            sample += (random.nextDouble() * 2.0 - 1.0) * clickGain * fade (t, clickSeconds, clickFadeIn, clickFadeOut);
        // Left gets half the mix and right 0.7 of that; the kick, at 0.75 s plus 0.06 s, never
        // overlaps the 0.2 s burst.
        bar.setSample (0, kickOffset + i, (float) (0.5 * sample));
        bar.setSample (1, kickOffset + i, (float) (0.5 * sample) * kickRightGain);
    }
    return bar;
}
} // namespace

juce::AudioBuffer<float> makeBenchSignal (double sampleRate, double seconds)
{
    const auto bar = makeBar (sampleRate);
    // At least one sample, even when seconds × sampleRate rounds to 0.
    juce::AudioBuffer<float> signal (2, juce::jmax (1, juce::roundToInt (seconds * sampleRate)));
    for (int start = 0; start < signal.getNumSamples(); start += bar.getNumSamples())
    {
        // The last bar is cut short: 3 s at 48 kHz is 144,000 samples, so the second copy takes
        // 48,000 of the bar's 96,000.
        const auto n = juce::jmin (bar.getNumSamples(), signal.getNumSamples() - start);
        for (int channel = 0; channel < 2; ++channel)
            signal.copyFrom (channel, start, bar, channel, 0, n);
    }
    return signal;
}
} // namespace auralith::bench
