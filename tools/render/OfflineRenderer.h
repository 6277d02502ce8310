#pragma once

#include <JuceHeader.h>

#include <functional>

namespace auralith::render
{
/** How a render runs. */
struct RenderSettings
{
    int blockSize = 512;              ///< samples per processBlock call (1 .. 8192)
    double tailLimitSeconds = 30.0;   ///< longest tail rendered after the input ends
    float tailThresholdDb = -90.0f;   ///< the tail ends once the output stays below this level
};

/** The output of a render: the processed input followed by the reverb tail. */
struct RenderResult
{
    juce::AudioBuffer<float> audio;   ///< stereo, inputSamples + tailSamples long
    int inputSamples = 0;
    int tailSamples = 0;
    bool tailCutAtLimit = false;      ///< the tail was still above the threshold at the limit
};

/** Drives a processor as a host does: chooses the bus layout, prepares it, hands it the input in
    blocks of a fixed size, goes on with silent blocks until the tail has died away, releases it. */
class OfflineRenderer
{
public:
    /** Called after every block with the samples rendered so far and the input's length. */
    using Progress = std::function<void (juce::int64 samplesDone, int inputSamples)>;

    explicit OfflineRenderer (juce::AudioProcessor& processorToDrive) : processor (processorToDrive) {}

    /** Processes `input` (1 or 2 channels; mono uses the mono-in / stereo-out layout) at
        `sampleRate`. Returns an empty result when the processor refuses the layout. */
    RenderResult render (const juce::AudioBuffer<float>& input, double sampleRate, const RenderSettings& settings,
                         const Progress& progress = {});

    /** The stereo response to a full-scale impulse on both input channels, up to where its tail
        falls below the settings' threshold. */
    juce::AudioBuffer<float> renderImpulseResponse (double sampleRate, const RenderSettings& settings);

private:
    juce::AudioProcessor& processor;
};
} // namespace auralith::render
