#include "OfflineRenderer.h"

namespace auralith
{
juce::AudioBuffer<float> OfflineRenderer::render (const juce::AudioBuffer<float>& audio, double sampleRate, const Options& options)
{
    const int inputChannels = juce::jlimit (1, 2, audio.getNumChannels());
    const int outputChannels = 2;
    const int totalSamples = audio.getNumSamples();
    const int blockSize = juce::jmax (1, options.blockSize);

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (inputChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.setNonRealtime (true);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> output (outputChannels, totalSamples);
    juce::AudioBuffer<float> block (outputChannels, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < totalSamples; start += blockSize)
    {
        const int n = juce::jmin (blockSize, totalSamples - start);
        block.setSize (outputChannels, n, false, false, true);
        block.clear();
        for (int ch = 0; ch < inputChannels; ++ch)
            block.copyFrom (ch, 0, audio, ch, start, n);

        processor.processBlock (block, midi);

        for (int ch = 0; ch < outputChannels; ++ch)
            output.copyFrom (ch, start, block, ch, 0, n);
    }

    processor.releaseResources();
    return output;
}

juce::String readAudioFile (const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return "cannot read audio from " + file.getFullPathName();
    if (reader->numChannels < 1 || reader->numChannels > 2)
        return "only mono or stereo input is supported: " + file.getFullPathName();
    if (reader->lengthInSamples > std::numeric_limits<int>::max())
        return "input file is too long: " + file.getFullPathName();

    const auto length = (int) reader->lengthInSamples;
    audio.setSize ((int) reader->numChannels, length);
    reader->read (&audio, 0, length, 0, true, true);
    sampleRate = reader->sampleRate;
    return {};
}

juce::String writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample)
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return "cannot write " + file.getFullPathName();

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), bitsPerSample, {}, 0));
    if (writer == nullptr)
        return "cannot write a " + juce::String (bitsPerSample) + "-bit WAV file";
    stream.release(); // the writer owns the stream now

    if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        return "failed while writing " + file.getFullPathName();
    return {};
}
} // namespace auralith
