#include "AudioFiles.h"

namespace auralith::render
{
juce::String readAudioFile (const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate)
{
    const auto path = file.getFullPathName();
    if (! file.existsAsFile())
        return "cannot read " + path + ": no such file";

    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return "cannot read " + path + ": not a WAV, AIFF or FLAC file that can be decoded";
    if (reader->numChannels < 1 || reader->numChannels > 2)
        return "cannot use " + path + ": it has " + juce::String (reader->numChannels)
             + " channels; only mono and stereo are supported";
    if (! (reader->sampleRate >= lowestSampleRate && reader->sampleRate <= highestSampleRate))
        return "cannot use " + path + ": its sample rate " + juce::String (reader->sampleRate)
             + " Hz is outside " + juce::String (lowestSampleRate) + " .. " + juce::String (highestSampleRate) + " Hz";
    if (reader->lengthInSamples < 0 || reader->lengthInSamples > std::numeric_limits<int>::max() / 2)
        return "cannot use " + path + ": the file is too long";

    const auto length = (int) reader->lengthInSamples;
    audio.setSize ((int) reader->numChannels, length);
    if (! reader->read (&audio, 0, length, 0, true, reader->numChannels > 1))
        return "cannot read " + path + ": the audio data is damaged";
    sampleRate = reader->sampleRate;
    return {};
}

juce::String writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                           int bitsPerSample)
{
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    if (stream == nullptr)
        return "cannot write " + file.getFullPathName();

    // The WAV writer takes 32 bits as IEEE float.
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), bitsPerSample, {}, 0));
    if (writer == nullptr)
        return "cannot write a " + juce::String (bitsPerSample) + "-bit WAV file";
    stream.release(); // the writer owns the stream now

    if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        return "failed while writing " + file.getFullPathName();
    writer.reset(); // finishes the header
    return {};
}

juce::String writePngFile (const juce::File& file, const juce::Image& image)
{
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    juce::PNGImageFormat png;
    if (stream == nullptr || ! png.writeImageToStream (image, *stream))
        return "cannot write " + file.getFullPathName();
    return {};
}

juce::String writeDataFile (const juce::File& file, const juce::MemoryBlock& data)
{
    if (! file.replaceWithData (data.getData(), data.getSize()))
        return "cannot write " + file.getFullPathName();
    return {};
}

juce::File PendingOutputs::add (const juce::File& target)
{
    files.push_back (std::make_unique<juce::TemporaryFile> (target));
    return files.back()->getFile();
}

juce::String PendingOutputs::commit()
{
    for (auto& file : files)
        if (! file->overwriteTargetFileWithTemporary())
            return "cannot write " + file->getTargetFile().getFullPathName();
    files.clear();
    return {};
}
} // namespace auralith::render
