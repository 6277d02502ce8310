// auralith-render: processes an audio file (or a built-in demo signal) through the plug-in offline.
#include "OfflineRenderer.h"
#include "PluginProcessor.h"

#include <iostream>

namespace
{
constexpr double demoSampleRate = 48000.0;

void printUsage()
{
    std::cerr << "usage: auralith-render [options] INPUT.wav OUTPUT.wav\n"
                 "       auralith-render [options] --demo OUTPUT.wav\n"
                 "options:\n"
                 "  --block N   block size handed to the plug-in (default 256)\n"
                 "  --bits B    24 or 32 (float) bits per output sample (default 24)\n";
}

/** A short, dry test phrase: clicks, a plucked tone and a noise burst, then silence for the tail. */
juce::AudioBuffer<float> makeDemoSignal()
{
    const int length = (int) (4.0 * demoSampleRate);
    juce::AudioBuffer<float> audio (2, length);
    audio.clear();
    juce::Random random (1234);

    auto addPluck = [&] (double startSeconds, double frequency, float level)
    {
        const int start = (int) (startSeconds * demoSampleRate);
        const int n = (int) (0.25 * demoSampleRate);
        for (int i = 0; i < n && start + i < length; ++i)
        {
            const auto t = i / demoSampleRate;
            const auto v = level * (float) (std::sin (juce::MathConstants<double>::twoPi * frequency * t) * std::exp (-t * 18.0));
            audio.addSample (0, start + i, v);
            audio.addSample (1, start + i, v);
        }
    };

    audio.setSample (0, 0, 0.8f);
    audio.setSample (1, 0, 0.8f);
    addPluck (0.25, 440.0, 0.5f);
    addPluck (0.50, 554.37, 0.4f);
    addPluck (0.75, 659.25, 0.4f);

    const int burstStart = (int) (1.1 * demoSampleRate);
    const int burstLength = (int) (0.05 * demoSampleRate);
    for (int i = 0; i < burstLength; ++i)
        for (int ch = 0; ch < 2; ++ch)
            audio.setSample (ch, burstStart + i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));

    return audio;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;

    juce::StringArray positional;
    bool demo = false;
    auralith::OfflineRenderer::Options options;
    int bits = 24;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--demo")
            demo = true;
        else if ((arg == "--block" || arg == "--bits") && i + 1 < argc)
        {
            const juce::String value (argv[++i]);
            if (! value.containsOnly ("0123456789") || value.isEmpty())
            {
                std::cerr << "auralith-render: " << arg << " needs a whole number, got '" << value << "'\n";
                return 2;
            }
            (arg == "--block" ? options.blockSize : bits) = value.getIntValue();
        }
        else if (arg == "--help" || arg == "-h")
        {
            printUsage();
            return 0;
        }
        else if (arg.startsWith ("--"))
        {
            std::cerr << "auralith-render: unknown option " << arg << "\n";
            printUsage();
            return 2;
        }
        else
            positional.add (arg);
    }

    if (positional.size() != (demo ? 1 : 2) || options.blockSize < 1 || options.blockSize > 8192
        || (bits != 24 && bits != 32))
    {
        printUsage();
        return 2;
    }

    juce::AudioBuffer<float> input;
    double sampleRate = demoSampleRate;
    const juce::File outputFile = juce::File::getCurrentWorkingDirectory().getChildFile (positional[demo ? 0 : 1]);

    if (demo)
        input = makeDemoSignal();
    else
    {
        const auto inputFile = juce::File::getCurrentWorkingDirectory().getChildFile (positional[0]);
        if (inputFile == outputFile)
        {
            std::cerr << "auralith-render: the output must not overwrite the input\n";
            return 1;
        }
        if (auto error = auralith::readAudioFile (inputFile, input, sampleRate); error.isNotEmpty())
        {
            std::cerr << "auralith-render: " << error << "\n";
            return 1;
        }
    }

    AuralithAudioProcessor processor;
    auralith::OfflineRenderer renderer (processor);
    const auto output = renderer.render (input, sampleRate, options);

    if (auto error = auralith::writeWavFile (outputFile, output, sampleRate, bits); error.isNotEmpty())
    {
        std::cerr << "auralith-render: " << error << "\n";
        outputFile.deleteFile();
        return 1;
    }

    std::cout << "wrote " << outputFile.getFullPathName() << " (" << output.getNumSamples() / sampleRate
              << " s, peak " << juce::Decibels::gainToDecibels (output.getMagnitude (0, output.getNumSamples()), -200.0f)
              << " dBFS)\n";
    return 0;
}
