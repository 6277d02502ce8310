#pragma once

#include <JuceHeader.h>

#include <memory>
#include <vector>

namespace auralith::render
{
/** Lowest and highest sample rates a render accepts. */
inline constexpr double lowestSampleRate = 22050.0, highestSampleRate = 192000.0;

/** Reads a mono or stereo WAV, AIFF or FLAC file; returns an error message, empty on success. */
juce::String readAudioFile (const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate);

/** Writes `audio` as a 24-bit integer or 32-bit float WAV file; returns an error, empty on success. */
juce::String writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                           int bitsPerSample);

/** Writes an image as PNG; returns an error, empty on success. */
juce::String writePngFile (const juce::File& file, const juce::Image& image);

/** Writes bytes to a file; returns an error, empty on success. */
juce::String writeDataFile (const juce::File& file, const juce::MemoryBlock& data);

/** The files a run produces. Each is written to a temporary file beside its target, and all are
    moved into place together at the end, so a run that fails writes nothing. */
class PendingOutputs
{
public:
    /** The temporary file to write instead of `target`. */
    juce::File add (const juce::File& target);

    /** Moves every temporary file onto its target; returns an error, empty on success. */
    juce::String commit();

private:
    std::vector<std::unique_ptr<juce::TemporaryFile>> files;
};
} // namespace auralith::render
