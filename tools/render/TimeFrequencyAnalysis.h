#pragma once

#include <JuceHeader.h>

#include <vector>

namespace auralith::render
{
/** Short-time magnitude spectra of the start of a signal, in dB relative to the loudest cell. */
struct Spectrogram
{
    int numFrames = 0; ///< analysis frames along time
    int numBins = 0; ///< frequency bins per frame, from 0 Hz to the Nyquist frequency
    double hopSeconds = 0.0; ///< time between the starts of two frames
    double binHz = 0.0; ///< width of one frequency bin
    std::vector<float> levelsDb; ///< numFrames x numBins, frame after frame; 0 dB is the loudest cell

    /** Level of bin `bin` in frame `frame`. */
    float level (int frame, int bin) const noexcept { return levelsDb[(size_t) (frame * numBins + bin)]; }
};

/** Hann-windowed spectra of the mid signal (mean of the channels) over the first `seconds` of
    `audio` (silence after its end), 2^fftOrder samples per frame, a quarter frame between frames. */
Spectrogram computeSpectrogram (const juce::AudioBuffer<float>& audio, double sampleRate, double seconds,
                                int fftOrder = 11);
} // namespace auralith::render
