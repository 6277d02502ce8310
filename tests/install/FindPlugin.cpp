// Looks for an installed plug-in the way a JUCE host does and runs it, for the install tests.
//
//     auralith_find_plugin vst3 FOLDER|--default-locations BUNDLE NAME VERSION
//     auralith_find_plugin lv2 FOLDER URI NAME VERSION
//
// VST3: the folder (or the format's default search folders: ~/.vst3, /usr/lib/vst3, /usr/local/lib/vst3)
// must yield exactly BUNDLE among its plug-ins. LV2: JUCE looks plug-ins up by URI within the folder.
// The plug-in found must report NAME (and VERSION, for VST3), and must turn a burst of noise into a
// reverb tail.
// Exit code 0 when all holds, 1 otherwise, 2 for a wrong command line.
#include <JuceHeader.h>

#include <iostream>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512, burstBlocks = 4, tailBlocks = 16;

int fail (const juce::String& message)
{
    std::cerr << "auralith_find_plugin: " << message << "\n";
    return 1;
}

/** Noise for the first blocks, then silence; returns the output's peak after the noise and whether all
    output samples were finite. */
std::pair<float, bool> runBurst (juce::AudioPluginInstance& plugin)
{
    plugin.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    plugin.prepareToPlay (sampleRate, blockSize);

    juce::Random random (1);
    juce::AudioBuffer<float> buffer (juce::jmax (2, plugin.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;
    float tailPeak = 0.0f;
    bool finite = true;

    for (int block = 0; block < burstBlocks + tailBlocks; ++block)
    {
        buffer.clear();
        if (block < burstBlocks)
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, random.nextFloat() - 0.5f);

        plugin.processBlock (buffer, midi);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < blockSize; ++i)
                finite = finite && std::isfinite (buffer.getSample (ch, i));
        if (block >= burstBlocks)
            tailPeak = juce::jmax (tailPeak, buffer.getMagnitude (0, blockSize));
    }

    plugin.releaseResources();
    return { tailPeak, finite };
}

int findAndRun (const juce::StringArray& args)
{
    const auto& formatName = args[0];
    const auto& where = args[1];
    const auto& identifier = args[2];
    const auto& name = args[3];
    const auto& version = args[4];

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::AudioPluginFormat* format = nullptr;
    for (auto* f : formats.getFormats())
        if (f->getName().equalsIgnoreCase (formatName))
            format = f;
    if (format == nullptr)
        return fail ("no " + formatName + " hosting compiled in");

    const auto searchPath = where == "--default-locations" ? format->getDefaultLocationsToSearch()
                                                           : juce::FileSearchPath (where);
    const auto found = format->searchPathsForPlugins (searchPath, true, false);

    if (formatName == "vst3")
    {
        if (! found.contains (identifier))
            return fail ("the VST3 search of " + searchPath.toString() + " finds [" + found.joinIntoString (", ")
                         + "], not " + identifier);
        if (found.size() != 1 && where != "--default-locations")
            return fail ("the VST3 search of " + where + " finds more than the one bundle: " + found.joinIntoString (", "));
    }

    juce::OwnedArray<juce::PluginDescription> types;
    format->findAllTypesForFile (types, identifier);
    if (types.size() != 1)
        return fail (juce::String (types.size()) + " plug-in types found for " + identifier + " in " + searchPath.toString());

    // JUCE's LV2 hosting reports no version (the install check reads it from the bundle instead).
    const auto& description = *types[0];
    const bool reportsVersion = formatName == "vst3";
    if (description.name != name || (reportsVersion && description.version != version))
        return fail ("found '" + description.name + "' version " + description.version + ", expected '" + name
                     + "' version " + version);

    juce::String error;
    auto plugin = formats.createPluginInstance (description, sampleRate, blockSize, error);
    if (plugin == nullptr)
        return fail ("cannot instantiate " + identifier + ": " + error);

    const auto [tailPeak, finite] = runBurst (*plugin);
    if (! finite || tailPeak <= 0.0f)
        return fail ("the plug-in gave " + juce::String (finite ? "no reverb tail" : "non-finite samples"));

    std::cout << "found " << description.pluginFormatName << " '" << description.name << "' " << description.version
              << " by " << description.manufacturerName << " at " << description.fileOrIdentifier
              << "; tail peak after a noise burst " << juce::Decibels::gainToDecibels (tailPeak) << " dBFS\n";
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.size() != 5 || (args[0] != "vst3" && args[0] != "lv2"))
    {
        std::cerr << "usage: auralith_find_plugin vst3|lv2 FOLDER|--default-locations IDENTIFIER NAME VERSION\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceRuntime;
    return findAndRun (args);
}
