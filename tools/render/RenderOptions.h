#pragma once

#include "OfflineRenderer.h"
#include "RoomSetup.h"

#include <JuceHeader.h>

namespace auralith::render
{
/** Everything the command line asks for. */
struct RenderOptions
{
    bool help = false, version = false, listPresets = false, listParams = false;
    bool demo = false;                 ///< render the built-in demo signal instead of an input file
    juce::File input, output;          ///< audio in and out (none when not rendering audio)
    RoomSetup room;                    ///< state, preset and parameter settings
    juce::File saveState;              ///< where to write the state block (none when empty)
    juce::File report;                 ///< room report picture (none when empty)
    juce::File reportAllDirectory;     ///< folder for every preset's report and the summary
    RenderSettings render;             ///< block size and tail limit
    int bits = 24;                     ///< 24 (integer) or 32 (float) bits per output sample
    double reportSampleRate = 48000.0; ///< sample rate of the report's impulse response

    /** True when an audio file is to be rendered. */
    bool rendersAudio() const { return output != juce::File(); }
};

/** Options, or the reason the command line is wrong. */
struct ParsedOptions
{
    RenderOptions options;
    juce::String error;   ///< empty when the command line is fine
};

/** Reads the command line (without the program name); relative paths are taken from `workingDirectory`. */
ParsedOptions parseOptions (const juce::StringArray& arguments, const juce::File& workingDirectory);

/** The usage text printed by --help. */
juce::String usageText();
} // namespace auralith::render
