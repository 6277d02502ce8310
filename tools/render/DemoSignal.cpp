/*
 * Builds the demo phrase into a cleared 2 s stereo buffer: a one-sample click at the start of both
 * channels, three decaying sine plucks added at 0.25 s steps, then a noise burst. The fixed seed
 * makes every call return the same samples.
 */
#include "DemoSignal.h"

#include <cmath>

namespace auralith::render
{
namespace
{
constexpr double demoSeconds = 2.0;
constexpr double pluckSeconds = 0.25, pluckDecayPerSecond = 18.0;
constexpr double burstStartSeconds = 1.1, burstSeconds = 0.05;
constexpr float clickLevel = 0.8f, burstLevel = 0.3f;
constexpr int noiseSeed = 1234;

void addPluck (juce::AudioBuffer<float>& audio, double startSeconds, double frequency, float level)
{
    const int start = (int) (startSeconds * demoSampleRate);
    // 0.25 s at 48 kHz gives 12000 samples; the loop stops at the buffer's end.
    const int n = (int) (pluckSeconds * demoSampleRate);
    for (int i = 0; i < n && start + i < audio.getNumSamples(); ++i)
    {
        const auto t = i / demoSampleRate;
        // Decays as exp(-18 t), so after 0.25 s the pluck is down to about 0.011 of its level.
        const auto v = level * (float) (std::sin (juce::MathConstants<double>::twoPi * frequency * t) * std::exp (-t * pluckDecayPerSecond));
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            audio.addSample (ch, start + i, v);
    }
}
} // namespace

juce::AudioBuffer<float> makeDemoSignal()
{
    juce::AudioBuffer<float> audio (2, (int) (demoSeconds * demoSampleRate));
    audio.clear();

    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        audio.setSample (ch, 0, clickLevel);

    addPluck (audio, 0.25, 440.0, 0.5f);
    addPluck (audio, 0.50, 554.37, 0.4f);
    addPluck (audio, 0.75, 659.25, 0.4f);

    juce::Random random (noiseSeed);
    const int burstStart = (int) (burstStartSeconds * demoSampleRate);
    const int burstLength = (int) (burstSeconds * demoSampleRate);
    // The burst starts at sample 52800 and runs 2400 samples, overwriting rather than adding.
    for (int i = 0; i < burstLength; ++i)
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            audio.setSample (ch, burstStart + i, burstLevel * (random.nextFloat() * 2.0f - 1.0f));

    return audio;
}
} // namespace auralith::render
