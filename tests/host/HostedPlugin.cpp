#include "HostedPlugin.h"
#include <gtest/gtest.h>

namespace hosttest
{
const char* formatName (Format format) { return format == Format::vst3 ? "VST3" : "LV2"; }

std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (Format format, juce::PluginDescription& description,
                                                            double sampleRate, int blockSize)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();

    juce::AudioPluginFormat* pluginFormat = nullptr;
    for (auto* f : formats.getFormats())
        if (f->getName() == formatName (format))
            pluginFormat = f;
    if (pluginFormat == nullptr)
    {
        ADD_FAILURE() << formatName (format) << " hosting is not compiled in";
        return nullptr;
    }

    juce::OwnedArray<juce::PluginDescription> types;
    if (format == Format::vst3)
    {
        // The binary lives in <bundle>.vst3/Contents/<arch>; hosts address the bundle itself.
        const auto bundle = juce::File (AURALITH_VST3_BINARY_DIR).getParentDirectory().getParentDirectory();
        pluginFormat->findAllTypesForFile (types, bundle.getFullPathName());
    }
    else
    {
        // JUCE's LV2 host looks plug-ins up by URI within its search path.
        const auto searchFolder = juce::File (AURALITH_LV2_BUNDLE_DIR).getParentDirectory();
        pluginFormat->searchPathsForPlugins (juce::FileSearchPath (searchFolder.getFullPathName()), true, false);
        pluginFormat->findAllTypesForFile (types, AURALITH_LV2_URI);
    }

    if (types.isEmpty())
    {
        ADD_FAILURE() << "no " << formatName (format) << " plug-in found in the build";
        return nullptr;
    }

    description = *types[0];
    juce::String error;
    auto instance = formats.createPluginInstance (description, sampleRate, blockSize, error);
    if (instance == nullptr)
        ADD_FAILURE() << "cannot instantiate the " << formatName (format) << " plug-in: " << error;
    return instance;
}

juce::AudioProcessorParameter* findParameterById (juce::AudioPluginInstance& plugin, const juce::String& id)
{
    for (auto* p : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
        {
            // VST3 reports the JUCE parameter ID; LV2 reports the parameter's URI, which ends in ":<ID>".
            const auto hostedId = hosted->getParameterID();
            if (hostedId == id || hostedId.endsWith (":" + id))
                return p;
        }
    return nullptr;
}

namespace
{
// Choice parameters are stepped; their value is the entry index, spread evenly over 0..1.
bool isChoice (const juce::AudioProcessorParameter& parameter)
{
    return parameter.isDiscrete() && parameter.getNumSteps() > 1 && parameter.getNumSteps() < 1000;
}
} // namespace

void setParameterValue (juce::AudioProcessorParameter& parameter, float value)
{
    const auto normalised = isChoice (parameter) ? value / (float) (parameter.getNumSteps() - 1)
                                                 : parameter.getValueForText (juce::String (value));
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}

float parameterValue (const juce::AudioProcessorParameter& parameter)
{
    if (isChoice (parameter))
        return (float) juce::roundToInt (parameter.getValue() * (float) (parameter.getNumSteps() - 1));
    return parameter.getText (parameter.getValue(), 100).getFloatValue();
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
