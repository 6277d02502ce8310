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
    int exitCode = -1;
    juce::String output;   ///< standard output and standard error together
};

/** Runs auralith-render with the given arguments and waits for it. */
ToolRun runTool (const juce::StringArray& arguments);
} // namespace auralith::render::test
