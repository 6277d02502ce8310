#include "PluginHosting.h"

namespace auralith::hosting
{
PluginLoader::PluginLoader (const juce::FileSearchPath& lv2Folders)
{
    formats.addDefaultFormats();
    // JUCE's LV2 host finds plug-ins by URI among the bundles it has read; it reads the standard folders
    // by itself but ignores LV2_PATH.
    if (auto* lv2 = format ("LV2"); lv2 != nullptr && lv2Folders.getNumPaths() > 0)
        lv2->searchPathsForPlugins (lv2Folders, true, false);
}

juce::AudioPluginFormat* PluginLoader::format (const juce::String& name) const
{
    for (auto* f : formats.getFormats())
        if (f->getName() == name)
            return f;
    return nullptr;
}

bool PluginLoader::isVst3Bundle (const juce::String& identifier)
{
    return identifier.trimCharactersAtEnd ("/").endsWithIgnoreCase (".vst3");
}

std::unique_ptr<juce::AudioPluginInstance> PluginLoader::load (const juce::String& identifier, double sampleRate,
                                                               int blockSize, juce::String& error,
                                                               juce::PluginDescription* description)
{
    const auto vst3 = isVst3Bundle (identifier);
    auto* pluginFormat = format (vst3 ? "VST3" : "LV2");
    if (pluginFormat == nullptr)
    {
        error = juce::String (vst3 ? "VST3" : "LV2") + " hosting is not compiled in";
        return nullptr;
    }

    // VST3 hosting wants the bundle's absolute path without a trailing slash.
    const auto key = vst3 ? juce::File::getCurrentWorkingDirectory()
                                .getChildFile (identifier.trimCharactersAtEnd ("/"))
                                .getFullPathName()
                          : identifier;
    juce::OwnedArray<juce::PluginDescription> types;
    pluginFormat->findAllTypesForFile (types, key);
    if (types.isEmpty())
    {
        error = vst3 ? "no VST3 plug-in in " + key : "no LV2 plug-in with the URI " + key + " in the search path";
        return nullptr;
    }

    if (description != nullptr)
        *description = *types[0];
    auto instance = formats.createPluginInstance (*types[0], sampleRate, blockSize, error);
    if (instance == nullptr && error.isEmpty())
        error = "cannot instantiate " + key;
    return instance;
}

juce::AudioProcessorParameter* findParameterById (juce::AudioProcessor& plugin, const juce::String& id)
{
    // VST3 reports a number, for JUCE plug-ins the hash of the JUCE parameter ID with the top bit cleared.
    const auto juceVst3Id = juce::String ((juce::uint32) id.hashCode() & 0x7fffffffu);
    for (auto* p : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
        {
            // LV2 reports "sym:<port symbol>" or "des:<parameter URI>"; JUCE's URIs end in ":<ID>".
            const auto hostedId = hosted->getParameterID();
            if (hostedId == id || hostedId.endsWith (":" + id) || hostedId == juceVst3Id)
                return p;
        }
    return nullptr;
}

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& plugin, const juce::String& key)
{
    if (auto* byId = findParameterById (plugin, key))
        return byId;
    const auto& parameters = plugin.getParameters();
    for (auto* p : parameters)
        if (p->getName (256).equalsIgnoreCase (key))
            return p;
    if (key.containsOnly ("0123456789") && key.isNotEmpty())
        return parameters[key.getIntValue()];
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
} // namespace auralith::hosting
