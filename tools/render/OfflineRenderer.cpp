#include "OfflineRenderer.h"

#include <cmath>

namespace auralith::render
{
namespace
{
constexpr int outputChannels = 2;
// The tail counts as over once the output has stayed below the threshold this long: longer than
// the largest pre-delay plus the early reflections, so a delayed tail is never mistaken for silence.
constexpr double quietHoldSeconds = 1.0;
} // namespace

RenderResult OfflineRenderer::render (const juce::AudioBuffer<float>& input, double sampleRate,
                                      const RenderSettings& settings, const Progress& progress)
{
    RenderResult result;
    const int inputChannels = juce::jlimit (1, outputChannels, input.getNumChannels());
    const int blockSize = juce::jlimit (1, 8192, settings.blockSize);

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (inputChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    if (! processor.setBusesLayout (layout))
        return result;

    const int inputSamples = input.getNumSamples();
    const auto limitSamples = (juce::int64) std::llround (juce::jmax (0.0, settings.tailLimitSeconds) * sampleRate);
    const auto capacity = juce::jmin ((juce::int64) std::numeric_limits<int>::max(), inputSamples + limitSamples);
    const auto holdSamples = (juce::int64) std::ceil (quietHoldSeconds * sampleRate);
    const float threshold = juce::Decibels::decibelsToGain (settings.tailThresholdDb, -1000.0f);

    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    result.audio.setSize (outputChannels, (int) capacity);
    juce::AudioBuffer<float> block (outputChannels, blockSize);
    juce::MidiBuffer midi;

    juce::int64 position = 0;
    juce::int64 tailEnd = inputSamples; // one past the last loud sample after the input
    while (position < capacity)
    {
        const int n = (int) juce::jmin ((juce::int64) blockSize, capacity - position);
        const int start = (int) position;
        block.setSize (outputChannels, n, false, false, true);
        block.clear();
        for (int ch = 0; ch < inputChannels; ++ch)
            if (start < inputSamples)
                block.copyFrom (ch, 0, input, ch, start, juce::jmin (n, inputSamples - start));

        processor.processBlock (block, midi);

        for (int ch = 0; ch < outputChannels; ++ch)
        {
            result.audio.copyFrom (ch, start, block, ch, 0, n);
            const auto* samples = block.getReadPointer (ch);
            for (int i = juce::jmax (0, inputSamples - start); i < n; ++i)
                if (! (std::abs (samples[i]) < threshold)) // NaN counts as loud
                    tailEnd = juce::jmax (tailEnd, (juce::int64) start + i + 1);
        }

        position += n;
        if (progress)
            progress (position, inputSamples);
        if (position >= inputSamples && position - tailEnd >= holdSamples)
            break;
    }

    processor.releaseResources();

    result.tailCutAtLimit = position >= capacity && position - tailEnd < holdSamples && limitSamples > 0;
    const auto end = result.tailCutAtLimit ? capacity : tailEnd;
    result.inputSamples = inputSamples;
    result.tailSamples = (int) (end - inputSamples);
    result.audio.setSize (outputChannels, (int) end, true, false, false);
    return result;
}

juce::AudioBuffer<float> OfflineRenderer::renderImpulseResponse (double sampleRate, const RenderSettings& settings)
{
    juce::AudioBuffer<float> impulse (outputChannels, 1);
    for (int ch = 0; ch < outputChannels; ++ch)
        impulse.setSample (ch, 0, 1.0f);
    return render (impulse, sampleRate, settings).audio;
}
} // namespace auralith::render
