#pragma once

#include <JuceHeader.h>

namespace auralith::hosting
{
/** Loads plug-ins through JUCE's LV2 and VST3 hosting: LV2 by URI, VST3 by the path of its bundle. */
class PluginLoader
{
public:
    /** LV2 URIs are looked up in `lv2Folders` (folders that contain bundles) besides JUCE's standard ones
        (~/.lv2, /usr/lib/lv2, /usr/local/lib/lv2); where a URI appears twice, the standard folders win. */
    explicit PluginLoader (const juce::FileSearchPath& lv2Folders = {});

    /** The instance for `sampleRate` and at most `blockSize` frames (and its description when asked for),
        or nullptr with `error`. */
    std::unique_ptr<juce::AudioPluginInstance> load (const juce::String& identifier, double sampleRate,
                                                     int blockSize, juce::String& error,
                                                     juce::PluginDescription* description = nullptr);

    /** True when `identifier` names a VST3 bundle rather than an LV2 URI. */
    static bool isVst3Bundle (const juce::String& identifier);

private:
    juce::AudioPluginFormat* format (const juce::String& name) const;

    juce::AudioPluginFormatManager formats;
};

/** The hosted parameter whose reported ID is `id` or ends in ":<id>" (LV2 symbols and URIs), or that a
    JUCE plug-in's VST3 version reports for the JUCE parameter ID `id`; nullptr when there is none. */
juce::AudioProcessorParameter* findParameterById (juce::AudioProcessor& plugin, const juce::String& id);

/** The parameter that `key` names: its ID (as above), else its name (any case), else its index. */
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& plugin, const juce::String& key);

/** Sets a hosted parameter to a value in its own units (an entry index for choices). */
void setParameterValue (juce::AudioProcessorParameter& parameter, float value);

/** The hosted parameter's current value in its own units. */
float parameterValue (const juce::AudioProcessorParameter& parameter);
} // namespace auralith::hosting
