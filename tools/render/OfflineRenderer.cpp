#include "OfflineRenderer.h"

#include <cmath>

namespace auralith::render
{
namespace
{
constexpr int outputChannels = 2;
constexpr int largestBlock = 8192;
// The tail counts as over once the output has stayed below the threshold this long: longer than
// the largest pre-delay plus the early reflections, so a delayed tail is never mistaken for silence.
constexpr double quietHoldSeconds = 1.0;

/** Index one past the last sample of `block` (from `from` on) at or above `threshold` in either
    channel, or `from` when there is none. NaN counts as loud. */
int endOfLoudPart (const juce::AudioBuffer<float>& block, int from, int n, float threshold)
{
    int end = from;
    for (int ch = 0; ch < outputChannels; ++ch)
    {
        const auto* samples = block.getReadPointer (ch);
        for (int i = n - 1; i >= end; --i)
            if (! (std::abs (samples[i]) < threshold))
            {
                end = i + 1;
                break;
            }
    }
    return end;
}

/** The quiet end of the tail so far, held back until it is known whether the tail goes on
    (then it is written) or ends (then it is dropped). */
class QuietStretch
{
public:
    explicit QuietStretch (int capacity) : audio (outputChannels, capacity) {}

    void append (const juce::AudioBuffer<float>& block, int start, int n)
    {
        for (int ch = 0; ch < outputChannels; ++ch)
            audio.copyFrom (ch, used, block, ch, start, n);
        used += n;
    }

    /** Hands the held samples to `output` and empties the stretch. */
    bool release (const OfflineRenderer::Output& output)
    {
        const int n = std::exchange (used, 0);
        return n == 0 || output (audio, n);
    }

private:
    juce::AudioBuffer<float> audio;
    int used = 0;
};
} // namespace

int BufferInput::read (juce::AudioBuffer<float>& destination, int numSamples)
{
    const int n = juce::jmin (numSamples, buffer.getNumSamples() - position);
    for (int ch = 0; ch < juce::jmin (buffer.getNumChannels(), destination.getNumChannels()); ++ch)
        destination.copyFrom (ch, 0, buffer, ch, position, n);
    position += n;
    return n;
}

RenderResult OfflineRenderer::render (RenderInput& input, double sampleRate, const RenderSettings& settings,
                                      const Output& output, const Progress& progress)
{
    RenderResult result;
    const int inputChannels = juce::jlimit (1, outputChannels, input.getNumChannels());
    const int blockSize = juce::jlimit (1, largestBlock, settings.blockSize);

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (inputChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    if (! processor.setBusesLayout (layout))
    {
        result.layoutRefused = true;
        return result;
    }

    const auto limitSamples = (juce::int64) std::llround (juce::jmax (0.0, settings.tailLimitSeconds) * sampleRate);
    const auto holdSamples = (juce::int64) std::ceil (quietHoldSeconds * sampleRate);
    const float threshold = juce::Decibels::decibelsToGain (settings.tailThresholdDb, -1000.0f);

    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> block (outputChannels, blockSize);
    juce::AudioBuffer<float> inputBlock (inputChannels, blockSize);
    juce::MidiBuffer midi;

    // Settling: whole blocks of silence, as a host plays before the first note.
    const auto settleSamples = (juce::int64) std::ceil (juce::jmax (0.0, settings.settleSeconds) * sampleRate);
    for (juce::int64 done = 0; done < settleSamples; done += blockSize)
    {
        block.clear();
        processor.processBlock (block, midi);
    }

    QuietStretch quiet ((int) holdSamples + blockSize);
    bool inputOpen = true;
    juce::int64 inputSamples = 0;
    juce::int64 position = 0;
    juce::int64 tailEnd = 0; // one past the last loud sample after the input
    while (inputOpen || position < inputSamples + limitSamples)
    {
        const int n = inputOpen ? blockSize : (int) juce::jmin ((juce::int64) blockSize, inputSamples + limitSamples - position);
        block.setSize (outputChannels, n, false, false, true);
        block.clear();

        int fromInput = 0;
        if (inputOpen)
        {
            fromInput = juce::jlimit (0, n, input.read (inputBlock, n));
            for (int ch = 0; ch < inputChannels; ++ch)
                block.copyFrom (ch, 0, inputBlock, ch, 0, fromInput);
            inputSamples += fromInput;
            if (fromInput < n)
            {
                inputOpen = false;
                tailEnd = inputSamples;
            }
        }

        processor.processBlock (block, midi);

        // The input part goes out at once; the tail only up to its last loud sample, the quiet
        // rest waits until a later loud sample shows it belongs to the tail. Nothing past the
        // tail limit is kept, also in the block in which the input ended.
        const int keep = inputOpen ? n : (int) juce::jmin ((juce::int64) n, inputSamples + limitSamples - position);
        const int loudEnd = inputOpen ? n : endOfLoudPart (block, fromInput, keep, threshold);
        if (loudEnd > fromInput)
            tailEnd = position + loudEnd;
        if (loudEnd > 0 && ! (quiet.release (output) && output (block, loudEnd)))
        {
            result.outputStopped = true;
            break;
        }
        if (loudEnd < keep)
            quiet.append (block, loudEnd, keep - loudEnd);

        position += keep;
        if (progress)
            progress (position, input.getAnnouncedLength());
        if (! inputOpen && position - tailEnd >= holdSamples)
            break;
    }

    processor.releaseResources();

    result.inputSamples = inputSamples;
    result.tailCutAtLimit = ! result.outputStopped && ! inputOpen && position - tailEnd < holdSamples && limitSamples > 0;
    // A tail cut at the limit keeps all of it, the quiet end included.
    if (result.tailCutAtLimit && ! quiet.release (output))
        result.outputStopped = true;
    result.tailSamples = (result.tailCutAtLimit ? position : tailEnd) - inputSamples;
    return result;
}

juce::AudioBuffer<float> OfflineRenderer::render (const juce::AudioBuffer<float>& input, double sampleRate,
                                                  const RenderSettings& settings, RenderResult* resultOut)
{
    const auto limitSamples = (juce::int64) std::llround (juce::jmax (0.0, settings.tailLimitSeconds) * sampleRate);
    juce::AudioBuffer<float> audio (outputChannels, (int) juce::jmin ((juce::int64) std::numeric_limits<int>::max(),
                                                                      input.getNumSamples() + limitSamples));
    int written = 0;
    BufferInput source (input);
    const auto result = render (source, sampleRate, settings, [&] (const juce::AudioBuffer<float>& block, int n) {
        if (n > audio.getNumSamples() - written)
            return false;
        for (int ch = 0; ch < outputChannels; ++ch)
            audio.copyFrom (ch, written, block, ch, 0, n);
        written += n;
        return true;
    });
    if (resultOut != nullptr)
        *resultOut = result;
    audio.setSize (result.layoutRefused ? 0 : outputChannels, written, true, false, false);
    return audio;
}

juce::AudioBuffer<float> OfflineRenderer::renderImpulseResponse (double sampleRate, const RenderSettings& settings)
{
    juce::AudioBuffer<float> impulse (outputChannels, 1);
    for (int ch = 0; ch < outputChannels; ++ch)
        impulse.setSample (ch, 0, 1.0f);
    return render (impulse, sampleRate, settings);
}
} // namespace auralith::render
