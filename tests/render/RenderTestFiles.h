#pragma once

#include <JuceHeader.h>

namespace auralith::render::test
{
/** A folder that is deleted with everything in it when the object goes. */
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();

    /** A path inside the folder. */
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    /** The names of the files in the folder, sorted. */
    juce::StringArray fileNames() const;

private:
    juce::File folder;
};

/** Writes `audio` as a 32-bit float WAV file. */
void writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);

/** Reads a WAV file back; fails the current test when it cannot. */
juce::AudioBuffer<float> readWav (const juce::File& file, double* sampleRate = nullptr);

/** Deterministic white noise, the same on every run. */
juce::AudioBuffer<float> makeNoise (int channels, int samples, float level);

/** What running auralith-render printed and returned. */
struct ToolRun
{
    int exitCode = -1; ///< 128 + the signal when it was killed
    juce::String output; ///< standard output and standard error together
    long peakMemoryKilobytes = 0; ///< the largest resident set size it reached
};

/** auralith-render running as a child process. */
class ToolProcess
{
public:
    /** Starts the program, in `workingDirectory` when one is given, through `launcher` (a command
    and its arguments that runs the rest of the command line) when one is given. */
    explicit ToolProcess (const juce::StringArray& arguments, const juce::File& workingDirectory = {},
                          const juce::StringArray& launcher = {});
    ~ToolProcess();

    /** Sends a signal to the running program. */
    void sendSignal (int signalNumber);
    /** Waits for the program to end (it is killed after two minutes). */
    ToolRun wait();

private:
    int pid = -1;
    juce::File outputFile;
    bool finished = false;
};

/** Runs auralith-render with the given arguments and waits for it. */
ToolRun runTool (const juce::StringArray& arguments, const juce::File& workingDirectory = {});

/** True when the tests run as root; tests that need it call this to skip otherwise. */
bool runningAsRoot();

/** The launcher that runs a command without root's power to ignore file permissions: none for
    another user, setpriv to user "nobody" for root. */
juce::StringArray unprivilegedLauncher();
} // namespace auralith::render::test
