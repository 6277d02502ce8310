#pragma once

#include "OfflineRenderer.h"
#include "OutputFiles.h"

#include <JuceHeader.h>

#include <memory>

namespace auralith::render
{
/** Lowest and highest sample rates a render accepts. */
inline constexpr double lowestSampleRate = 22050.0, highestSampleRate = 192000.0;

/** A mono or stereo WAV, AIFF or FLAC file read block by block. A file that ends before the
    length its header claims ends the input where its data ends (see `endedEarly`). */
class AudioFileInput final : public RenderInput
{
public:
    AudioFileInput();
    ~AudioFileInput() override;

    /** Opens `file`; returns an error message, empty on success. */
    juce::String open (const juce::File& file);

    double getSampleRate() const;
    int getNumChannels() const override;
    juce::int64 getAnnouncedLength() const override;
    int read (juce::AudioBuffer<float>& destination, int numSamples) override;

    /** True once the data ended before the length the header claims. */
    bool endedEarly() const;

    struct Source;

private:
    std::unique_ptr<Source> source;
};

/** A WAV file written block by block into a pending output: 24-bit integer or 32-bit float. */
class WavFileOutput
{
public:
    /** Opens the temporary file for `target`; returns an error, empty on success. */
    juce::String open (PendingOutputs& outputs, const juce::File& target, double sampleRate, int channels,
                       int bitsPerSample);

    /** Appends the first `numSamples` samples of `audio`; false when the write failed. */
    bool write (const juce::AudioBuffer<float>& audio, int numSamples);

    /** Writes the header; the pending output reports any failure when it is committed. */
    void close() { writer.reset(); }

    /** The largest magnitude among the finite samples written. */
    float getPeak() const { return peak; }
    /** How many samples written were NaN or infinite. */
    juce::int64 getNonFiniteSamples() const { return nonFinite; }

private:
    std::unique_ptr<juce::AudioFormatWriter> writer;
    float peak = 0.0f;
    juce::int64 nonFinite = 0;
};

/** Writes an image as PNG into a pending output; returns an error, empty on success. */
juce::String writePngFile (PendingOutputs& outputs, const juce::File& target, const juce::Image& image);
} // namespace auralith::render
