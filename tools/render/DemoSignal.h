#pragma once

#include <JuceHeader.h>

namespace auralith::render
{
/** Sample rate of the built-in demo signal. */
inline constexpr double demoSampleRate = 48000.0;

/** A short, dry stereo test phrase at `demoSampleRate`: a click, three plucked tones and a noise
    burst, followed by a little silence. */
juce::AudioBuffer<float> makeDemoSignal();
} // namespace auralith::render
