#pragma once

#include "PluginHosting.h"

namespace hosttest
{
/** The plug-in formats the tests load the built bundles in. */
enum class Format
{
    vst3,
    lv2
};

/** A printable name for test output. */
const char* formatName (Format format);

/** Loads the built bundle of `format` through JUCE's plug-in hosting; fails the test when it cannot. */
std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (Format format, juce::PluginDescription& description,
                                                            double sampleRate, int blockSize);

// Parameters by ID and values in their own units, as the measuring host sets them.
using auralith::hosting::findParameterById;
using auralith::hosting::parameterValue;
using auralith::hosting::setParameterValue;

/** Runs `buffer` through the plug-in in blocks of `blockSize`. */
void processInBlocks (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer, int blockSize);
} // namespace hosttest
