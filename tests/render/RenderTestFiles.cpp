/*
 * Test helpers for the render tool's tests: a temporary folder removed with its contents, float
 * WAV writing and reading, seeded noise, and a child-process wrapper around the auralith-render
 * binary. ToolProcess starts the program when it is constructed, sending standard output and error
 * to one temporary file. wait polls until the child exits or two minutes pass, then gathers the
 * exit code, peak memory and that file's text. The destructor kills and reaps any child that wait
 * never collected. runTool pairs construction with wait, and unprivilegedLauncher lets a root test
 * run the tool as user 65534 through setpriv.
 */
#include "RenderTestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace auralith::render::test
{
namespace
{
constexpr int toolTimeoutMs = 120000;
}

ScratchFolder::ScratchFolder()
    : folder (juce::File::createTempFile ("auralith-render-test"))
{
    // The unique temporary-file path is used as the folder itself, so each ScratchFolder gets its
    // own directory.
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
    // The case-sensitive sort gives tests a fixed order to compare against.
    names.sort (false);
    return names;
}

void writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    // A JUCE file output stream writes after any existing content, so an old file is removed
    // first.
    file.deleteFile();
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 32, {}, 0));
    ASSERT_NE (writer, nullptr);
    // The writer now owns the stream and closes it when it is destroyed at the end of the
    // function, so the unique_ptr must not delete it too.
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
    // The fixed seed gives the same samples on every run; channels draw in turn, so they differ
    // from one another.
    juce::Random random (42);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            audio.setSample (ch, i, level * (2.0f * random.nextFloat() - 1.0f));
    return audio;
}

ToolProcess::ToolProcess (const juce::StringArray& arguments, const juce::File& workingDirectory,
                          const juce::StringArray& launcher)
    : outputFile (juce::File::createTempFile ("auralith-render-output"))
{
    std::vector<std::string> words;
    for (const auto& w : launcher)
        words.push_back (w.toStdString());
    words.push_back (AURALITH_RENDER_TOOL);
    for (const auto& a : arguments)
        words.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back (w.data());
    argv.push_back (nullptr);

    // Both streams go to one file: no pipe to drain while the program runs.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, outputFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Descriptor 2 becomes a copy of 1, so both streams write into the same truncated file in
    // order.
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    if (workingDirectory != juce::File())
        posix_spawn_file_actions_addchdir_np (&actions, workingDirectory.getFullPathName().toRawUTF8());
    pid_t child = -1;
    // posix_spawn does not search PATH, so argv[0], the launcher's first word or the tool, must be
    // a full path.
    if (posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        ADD_FAILURE() << "cannot start " << argv[0];
    else
        pid = child;
    posix_spawn_file_actions_destroy (&actions);
}

ToolProcess::~ToolProcess()
{
    // Without the kill and wait, an unfinished child would outlive the test or stay a zombie.
    if (pid > 0 && ! finished)
    {
        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
    }
    outputFile.deleteFile();
}

void ToolProcess::sendSignal (int signalNumber)
{
    if (pid > 0 && ! finished)
        ::kill (pid, signalNumber);
}

ToolRun ToolProcess::wait()
{
    ToolRun run;
    if (pid <= 0 || finished)
        return run;

    int status = 0;
    struct rusage usage
    {};
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) toolTimeoutMs;
    // With WNOHANG, wait4 returns 0 while the child is still running; on exit it also fills
    // `usage` with the child's resource use.
    while (::wait4 (pid, &status, WNOHANG, &usage) == 0)
    {
        if (juce::Time::getMillisecondCounter() > deadline)
        {
            ADD_FAILURE() << "auralith-render did not finish in time";
            ::kill (pid, SIGKILL);
            ::wait4 (pid, &status, 0, &usage);
            break;
        }
        juce::Thread::sleep (5);
    }
    finished = true;
    // A signal death maps above 128; for example, SIGKILL (9) gives 137.
    run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    // On Linux, ru_maxrss is reported in kilobytes.
    run.peakMemoryKilobytes = usage.ru_maxrss;
    run.output = outputFile.loadFileAsString();
    return run;
}

ToolRun runTool (const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    // The temporary ToolProcess deletes its output file only after wait has already loaded its
    // text.
    return ToolProcess (arguments, workingDirectory).wait();
}

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

juce::StringArray unprivilegedLauncher()
{
    // A user who is not root cannot bypass file permissions anyway, so no launcher is needed.
    if (! runningAsRoot())
        return {};
    constexpr const char* nobody = "65534";
    return { "/usr/bin/setpriv", juce::String ("--reuid=") + nobody, juce::String ("--regid=") + nobody,
             "--clear-groups", "--" };
}
} // namespace auralith::render::test
