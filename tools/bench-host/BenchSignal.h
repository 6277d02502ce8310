#pragma once

#include <JuceHeader.h>

namespace auralith::bench
{
/** The measuring signal, the same on every run: 2-second bars of a 0.2 s stereo pink-noise burst (other noise
    left and right, fading out), 0.55 s of silence, a 60 ms kick (a 180 to 50 Hz sweep with a noise click,
    a little left of centre) and silence, so reverb tails decay towards zero between the bars as they do in
    use. `seconds` long at `sampleRate`, two channels. */
juce::AudioBuffer<float> makeBenchSignal (double sampleRate, double seconds);
} // namespace auralith::bench
