#include "RenderTestFiles.h"

#include <gtest/gtest.h>

namespace auralith::render::test
{
namespace
{
constexpr int toolTimeoutMs = 120000;
}

ScratchFolder::ScratchFolder()
    : folder (juce::File::createTempFile ("auralith-render-test"))
{
    folder.createDirectory();
}

ScratchFolder::~ScratchFolder()
{
    folder.deleteRecursively();
}

juce::StringArray ScratchFolder::fileNames() const
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}

void writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 32, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

juce::AudioBuffer<float> readWav (const juce::File& file, double* sampleRate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    EXPECT_NE (reader, nullptr) << file.getFullPathName();
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    if (sampleRate != nullptr)
        *sampleRate = reader->sampleRate;
    return audio;
}

juce::AudioBuffer<float> makeNoise (int channels, int samples, float level)
{
    juce::AudioBuffer<float> audio (channels, samples);
    juce::Random random (42);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            audio.setSample (ch, i, level * (2.0f * random.nextFloat() - 1.0f));
    return audio;
}

ToolRun runTool (const juce::StringArray& arguments)
{
    juce::StringArray command (AURALITH_RENDER_TOOL);
    command.addArray (arguments);

    ToolRun run;
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        ADD_FAILURE() << "cannot start " << AURALITH_RENDER_TOOL;
        return run;
    }
    run.output = process.readAllProcessOutput();
    if (! process.waitForProcessToFinish (toolTimeoutMs))
    {
        process.kill();
        ADD_FAILURE() << "auralith-render did not finish: " << command.joinIntoString (" ");
        return run;
    }
    run.exitCode = (int) process.getExitCode();
    return run;
}
} // namespace auralith::render::test
