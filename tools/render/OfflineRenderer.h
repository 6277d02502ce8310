#pragma once

#include <JuceHeader.h>

namespace auralith
{
/** Drives a processor the way a host does: prepare, fixed-size blocks, release. */
class OfflineRenderer
{
public:
    /** Options of one render. */
    struct Options
    {
        int blockSize = 256;  ///< samples per processBlock call
    };

    explicit OfflineRenderer (juce::AudioProcessor& processorToDrive) : processor (processorToDrive) {}

    /** Processes `audio` (1 or 2 channels) at `sampleRate` and returns the stereo output. */
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& audio, double sampleRate, const Options& options);

private:
    juce::AudioProcessor& processor;
};

/** Reads an audio file into `audio`; returns an error message, empty on success. */
juce::String readAudioFile (const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate);

/** Writes `audio` as a WAV file with the given bit depth (24, or 32 for float); returns an error, empty on success. */
juce::String writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample);
} // namespace auralith
