// Automating IN, MIX or OUT moves the signal smoothly: each gain ramps across the block from the
// value the previous block used, so no block boundary steps the signal.
#include "ProcessorTestSupport.h"

namespace
{
using proctest::PreparedProcessor;

constexpr double rate = 48000.0;
constexpr int length = 24000;

/** A 1 kHz sine at −12 dBFS on both channels through a new processor in blocks of `blockSize`;
    `id` takes `values[b % 2]` before block b (pass equal values to hold it). "mix" is 50 % unless
    it is the parameter that moves. */
juce::AudioBuffer<float> render (int blockSize, const char* id, float first, float second)
{
    PreparedProcessor p (rate, blockSize);
    p.set ("mix", 50.0f);
    juce::AudioBuffer<float> audio (2, length);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            audio.setSample (ch, i, 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate));

    juce::MidiBuffer midi;
    for (int start = 0, b = 0; start < length; start += blockSize, ++b)
    {
        p.set (id, b % 2 == 0 ? first : second);
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, juce::jmin (blockSize, length - start));
        p.processor.processBlock (block, midi);
    }
    return audio;
}

float largestStep (const juce::AudioBuffer<float>& audio)
{
    float largest = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 1; i < audio.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (audio.getSample (ch, i) - audio.getSample (ch, i - 1)));
    return largest;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return largest;
}

TEST (GainRamp, AutomatedInMixAndOutMoveTheSignalOnlyByTheirRamps)
{
    struct Case
    {
        const char* id;
        float low, high;
        /** The parameter's factor on the signal for a parameter value. */
        float (*factor) (float);
    };
    auto decibels = [] (float dB) { return juce::Decibels::decibelsToGain (dB); };
    const Case cases[] = {
        { "inputGain", -6.0f, 6.0f, decibels },
        { "outputGain", -6.0f, 6.0f, decibels },
        { "mix", 0.0f, 100.0f, [] (float percent) { return percent * 0.01f; } },
    };

    for (int blockSize : { 64, 512 })
        for (const auto& c : cases)
        {
            const auto low = render (blockSize, c.id, c.low, c.low);
            const auto high = render (blockSize, c.id, c.high, c.high);
            const auto moving = render (blockSize, c.id, c.low, c.high);

            // The steady signal's own steps, at either value.
            const auto steady = juce::jmax (largestStep (low), largestStep (high));
            // What the ramp adds per sample: its step times the signal it scales, here the whole
            // difference between the two steady renders per unit of the factor.
            const auto change = std::abs (c.factor (c.high) - c.factor (c.low));
            const auto perUnit = largestDifference (high, low) / change;
            const auto ramp = change / (float) blockSize * perUnit;

            // The reverb's memory spreads the input ramp a little; a step at a block boundary
            // would add `change × perUnit`, blockSize times the ramp's share.
            EXPECT_LE (largestStep (moving), steady + 2.0f * ramp)
                << c.id << " moving every block of " << blockSize << ": steady " << steady << ", ramp " << ramp;
        }
}

TEST (GainRamp, AChangeRampsAcrossOneBlockAndThenHoldsExactly)
{
    // One processor changes "outputGain" from 0 to −12 dB after its first block; the other has
    // −12 dB from the start. The output gain scales everything else alike, so the changing one
    // must ramp from 1 to the new gain across its second block and match the other bit for bit
    // from its third block on.
    constexpr int blockSize = 256;
    PreparedProcessor changing (rate, blockSize), fixed (rate, blockSize);
    fixed.set ("outputGain", -12.0f);
    const auto newGain = juce::Decibels::decibelsToGain (-12.0f);

    const auto input = proctest::noise (2, 3 * blockSize);
    auto a = input, b = input;
    juce::MidiBuffer midi;
    for (int block = 0; block < 3; ++block)
    {
        if (block == 1)
            changing.set ("outputGain", -12.0f);
        juce::AudioBuffer<float> partA (a.getArrayOfWritePointers(), 2, block * blockSize, blockSize);
        juce::AudioBuffer<float> partB (b.getArrayOfWritePointers(), 2, block * blockSize, blockSize);
        changing.processor.processBlock (partA, midi);
        fixed.processor.processBlock (partB, midi);
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto expectedGain = 1.0f + (newGain - 1.0f) * (float) (i + 1) / (float) blockSize;
            const auto unscaled = b.getSample (ch, blockSize + i) / newGain;
            ASSERT_NEAR (a.getSample (ch, blockSize + i), unscaled * expectedGain, 1.0e-5f) << "ramp sample " << i;
        }
        for (int i = 2 * blockSize; i < 3 * blockSize; ++i)
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "sample " << i;
    }
}
} // namespace
