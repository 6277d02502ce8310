#include "HostedPlugin.h"
#include <gtest/gtest.h>

namespace hosttest
{
const char* formatName (Format format) { return format == Format::vst3 ? "VST3" : "LV2"; }

std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (Format format, juce::PluginDescription& description,
                                                            double sampleRate, int blockSize)
{
    // JUCE's LV2 host looks plug-ins up by URI within its search path, here the folder of the built bundle.
    auralith::hosting::PluginLoader loader (
        juce::FileSearchPath (juce::File (AURALITH_LV2_BUNDLE_DIR).getParentDirectory().getFullPathName()));
    // The VST3 binary lives in <bundle>.vst3/Contents/<arch>; hosts address the bundle itself.
    const auto identifier =
        format == Format::vst3
            ? juce::File (AURALITH_VST3_BINARY_DIR).getParentDirectory().getParentDirectory().getFullPathName()
            : juce::String (AURALITH_LV2_URI);

    juce::String error;
    auto instance = loader.load (identifier, sampleRate, blockSize, error, &description);
    if (instance == nullptr)
        ADD_FAILURE() << "cannot load the " << formatName (format) << " plug-in: " << error;
    return instance;
}

void processInBlocks (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer, int blockSize)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = juce::jmin (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        plugin.processBlock (block, midi);
    }
}
} // namespace hosttest
