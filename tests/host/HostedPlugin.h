#pragma once

#include <JuceHeader.h>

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

/** The hosted parameter whose reported ID is `id` or ends in ":<id>" (LV2 URIs), or nullptr. */
juce::AudioProcessorParameter* findParameterById (juce::AudioPluginInstance& plugin, const juce::String& id);

/** Sets a hosted parameter to a value in its own units (an entry index for choices). */
void setParameterValue (juce::AudioProcessorParameter& parameter, float value);

/** The hosted parameter's current value in its own units. */
float parameterValue (const juce::AudioProcessorParameter& parameter);

/** Runs `buffer` through the plug-in in blocks of `blockSize`. */
void processInBlocks (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer, int blockSize);
} // namespace hosttest
