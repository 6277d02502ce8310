#pragma once

#include "OfflineRenderer.h"
#include "RoomSetup.h"

#include <JuceHeader.h>

#include <vector>

namespace auralith::render
{
/** Everything the command line asks for. */
struct RenderOptions
{
    bool help = false, version = false, listPresets = false, listParams = false;
    bool demo = false; ///< render the built-in demo signal instead of an input file
    juce::File input, output; ///< audio in and out (none when not rendering audio)
    RoomSetup room; ///< state, preset and parameter settings
    juce::File saveState; ///< where to write the state block (none when empty)
    juce::File report; ///< room report picture (none when empty)
    juce::File reportAllDirectory; ///< folder for every preset's report and the summary
    RenderSettings render; ///< block size and tail limit
    int bits = 24; ///< 24 (integer) or 32 (float) bits per output sample
    double reportSampleRate = 48000.0; ///< sample rate of the report's impulse response

    /** True when an audio file is to be rendered. */
    bool rendersAudio() const { return output != juce::File(); }

    /** Every file the run writes. */
    std::vector<juce::File> outputFiles() const;
};

/** Options, or the reason the command line is wrong. */
struct ParsedOptions
{
    RenderOptions options;
    juce::String error; ///< empty when the command line is fine
};

/** Reads the command line (without the program name); relative paths are taken from `workingDirectory`. */
ParsedOptions parseOptions (const juce::StringArray& arguments, const juce::File& workingDirectory);

/** Checks the paths on disk: no output may be a file the run reads (by any name) or share its
    file with another output, and each must be able to take a file. Returns an error, empty when
    all is well; `usageMistake` tells a mistake on the command line from an unusable target. */
juce::String checkPaths (const RenderOptions& options, bool& usageMistake);

/** The usage text printed by --help. */
juce::String usageText();
} // namespace auralith::render
