#include "SignalHelpers.h"
#include "dsp/CutEQ.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace
{
using HighCut = CutEQ<float, false>;
using LowCut = CutEQ<float, true>;

/** Steady-state gain (dB) at `hz` of a cut filter settled at `cutoff`. */
template <typename Filter>
double settledGainDb (float cutoff, double hz, double sampleRate)
{
    Filter filter;
    filter.prepare (sampleRate, 2, 0);
    filter.setCutoff (cutoff);
    return dsptest::sineGainDb ([&] (auto& block) { filter.processBlock (block); }, hz, sampleRate);
}

TEST (CutEQ, RespondsAtNamedFrequenciesLikeASecondOrderButterworth)
{
    struct Case
    {
        bool lowCut;
        float cutoff;
        double hz, sampleRate, expectedDb, toleranceDb;
    };
    const Case cases[] = {
        { true, 1000.0f, 1000.0, 48000.0, -3.01, 0.05 },
        { true, 1000.0f, 100.0, 48000.0, -40.03, 0.3 },
        { true, 1000.0f, 10000.0, 48000.0, 0.0, 0.05 },
        { true, 20.0f, 1000.0, 48000.0, 0.0, 0.05 },
        { false, 1000.0f, 1000.0, 48000.0, -3.01, 0.05 },
        { false, 1000.0f, 10000.0, 48000.0, -42.74, 0.3 },
        { false, 1000.0f, 100.0, 48000.0, 0.0, 0.05 },
        { false, 20000.0f, 10000.0, 48000.0, -0.01, 0.05 },
        // Close to half the rate the design must still be the plain 20 kHz one at 44.1 kHz.
        { false, 20000.0f, 21000.0, 44100.0, -12.0, 0.2 },
    };

    for (const auto& c : cases)
    {
        const auto gain = c.lowCut ? settledGainDb<LowCut> (c.cutoff, c.hz, c.sampleRate)
                                   : settledGainDb<HighCut> (c.cutoff, c.hz, c.sampleRate);
        EXPECT_NEAR (gain, c.expectedDb, c.toleranceDb)
            << (c.lowCut ? "low cut " : "high cut ") << c.cutoff << " Hz at " << c.hz << " Hz, fs " << c.sampleRate;
    }
}

TEST (CutEQ, OpenCutsLeaveTheSignalFlatAtEverySampleRate)
{
    for (auto sampleRate : { 22050.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        EXPECT_NEAR (settledGainDb<HighCut> (20000.0f, 1000.0, sampleRate), 0.0, 0.05) << sampleRate;
        EXPECT_NEAR (settledGainDb<LowCut> (20.0f, 1000.0, sampleRate), 0.0, 0.05) << sampleRate;
    }
}

TEST (CutEQ, StaysFiniteWithTheLowCutAboveHalfTheRate)
{
    LowCut filter;
    filter.prepare (22050.0, 2, 0);
    filter.setCutoff (20000.0f);
    auto block = dsptest::silence (2, 4096);
    dsptest::fillSine (block, 5000.0, 22050.0, 1.0f);
    filter.processBlock (block);
    EXPECT_TRUE (dsptest::allFinite (block));
    EXPECT_LT (dsptest::peakOf (block), 1.5f);
}

/** Impulse response of a high cut whose glide to `cutoff` has ended. */
std::vector<float> settledImpulseResponse (float cutoff, int length)
{
    HighCut filter;
    filter.prepare (48000.0, 1, 0);
    filter.setCutoff (cutoff);
    auto glide = dsptest::silence (1, 200);
    filter.processBlock (glide);

    auto block = dsptest::silence (1, length);
    block.setSample (0, 0, 1.0f);
    filter.processBlock (block);
    return { block.getReadPointer (0), block.getReadPointer (0) + length };
}

// At 48 kHz a new cutoff glides over 96 steps, one step per sample frame, whatever the block size.
// An impulse placed at a sample shows whether that sample was filtered at the final cutoff: from
// there on the output equals the settled impulse response.
TEST (CutEQ, GlidesOverTwoMillisecondsOnEveryChannel)
{
    struct Case
    {
        int blockSize, channel, impulseAt;
        bool atFinalCutoff;
    };
    const Case cases[] = {
        { 512, 0, 94, false }, // step 95 of the glide
        { 512, 0, 95, true }, // step 96: the glide has ended
        { 512, 1, 94, false }, // channel 1 glides alongside channel 0
        { 512, 1, 95, true },
        { 64, 1, 94, false }, // the glide goes on in the next block
        { 64, 1, 95, true },
    };
    constexpr float target = 1000.0f;
    constexpr int length = 256;

    for (const auto& c : cases)
    {
        HighCut filter;
        filter.prepare (48000.0, 2, 0);
        filter.setCutoff (target);

        auto signal = dsptest::silence (2, length);
        signal.setSample (c.channel, c.impulseAt, 1.0f);
        for (int start = 0; start < length; start += c.blockSize)
        {
            const auto n = std::min (c.blockSize, length - start);
            juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, start, n);
            filter.processBlock (block);
        }

        const auto remaining = length - c.impulseAt;
        const auto reference = settledImpulseResponse (target, remaining);
        auto maxDifference = 0.0f;
        for (int j = 0; j < remaining; ++j)
            maxDifference = std::max (maxDifference,
                                      std::abs (signal.getSample (c.channel, c.impulseAt + j) - reference[(size_t) j]));

        if (c.atFinalCutoff)
            EXPECT_LT (maxDifference, 1.0e-7f) << c.blockSize << "-sample blocks, channel " << c.channel << ", sample " << c.impulseAt;
        else
            EXPECT_GT (maxDifference, 1.0e-4f) << c.blockSize << "-sample blocks, channel " << c.channel << ", sample " << c.impulseAt;
    }
}

// The same signal on both channels comes out the same on both, glides included: a channel that
// jumped to the new cutoff instead would ring, with a low tone in its state, far beyond the signal.
template <typename Filter>
void expectChannelsAlikeThroughGlides (double rate, int blockSize, float from, float to)
{
    Filter filter;
    filter.prepare (rate, 2, 0);
    filter.setCutoff (from);

    const auto length = (int) (0.05 * rate);
    juce::AudioBuffer<float> block (2, blockSize);
    float largest = 0.0f;
    for (int start = 0, k = 0; start < 2 * length; start += blockSize, ++k)
    {
        if (start >= length / 2 && k % 2 == 0)
            filter.setCutoff (k % 4 == 0 ? to : from); // glides back and forth, some cut short
        for (int i = 0; i < blockSize; ++i)
        {
            const auto t = (double) (start + i) / rate;
            const auto x = (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 60.0 * t)
                                    + 0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 950.0 * t) + 0.1);
            block.setSample (0, i, x);
            block.setSample (1, i, x);
        }
        filter.processBlock (block);
        for (int i = 0; i < blockSize; ++i)
        {
            ASSERT_EQ (block.getSample (0, i), block.getSample (1, i))
                << rate << " Hz, " << blockSize << "-sample blocks, " << from << " <-> " << to << " Hz, sample " << start + i;
            largest = std::max (largest, std::abs (block.getSample (0, i)));
        }
    }
    EXPECT_LT (largest, 5.0f) << "a glide rang far beyond the signal (peak 1)";
}

TEST (CutEQ, BothChannelsGlideAlike)
{
    for (double rate : { 44100.0, 192000.0 })
        for (int blockSize : { 1, 37, 512, 4096 })
        {
            expectChannelsAlikeThroughGlides<LowCut> (rate, blockSize, 20.0f, 1000.0f);
            expectChannelsAlikeThroughGlides<HighCut> (rate, blockSize, 20000.0f, 1000.0f);
        }
}

TEST (CutEQ, LimitsTheRequestedCutoff)
{
    struct Case
    {
        float requested, expected;
    };
    const Case cases[] = { { 5.0f, 20.0f }, { 30000.0f, 20000.0f }, { 440.0f, 440.0f }, { -1.0e9f, 20.0f }, { std::numeric_limits<float>::infinity(), 20000.0f } };

    for (const auto& c : cases)
    {
        LowCut filter;
        filter.prepare (48000.0, 2, 0);
        filter.setCutoff (c.requested);
        EXPECT_EQ (filter.getTargetCutoff(), c.expected) << c.requested;
    }

    LowCut filter;
    filter.prepare (48000.0, 2, 0);
    filter.setCutoff (440.0f);
    filter.setCutoff (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (filter.getTargetCutoff(), 440.0f) << "a NaN request is ignored";
}

TEST (CutEQ, SettingTheSameTargetAgainStartsNoNewGlide)
{
    HighCut filter;
    filter.prepare (48000.0, 1, 0);
    filter.setCutoff (1000.0f);
    auto half = dsptest::silence (1, 48);
    filter.processBlock (half);
    filter.setCutoff (1000.0f);
    filter.processBlock (half);
    EXPECT_EQ (filter.getDesignedCutoff(), 1000.0f) << "a restarted glide would still be under way";
}

// Two steady cut filters run as a pair (side by side, unguarded, a piece rerun guarded when it
// ends non-finite) must give what one filter after the other gives, bit for bit, and leave the
// same states behind.
TEST (CutEQ, ASteadyPairEqualsOneFilterAfterTheOther)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        int n, badAt;
        float bad, gain;
        bool inPlace;
    };
    const Case cases[] = {
        { "plain", 256, -1, 0.0f, 1.0f, false },
        { "odd length in place with a gain", 203, -1, 0.0f, 0.35f, true },
        { "a NaN inside a piece", 256, 100, nan, 1.0f, false },
        { "infinity in the last short piece", 203, 200, -inf, 0.35f, true },
        { "a value whose filtering overflows", 256, 5, 3.0e38f, 1.0f, true },
        { "a single frame", 1, 0, nan, 1.0f, true },
    };

    for (const auto& c : cases)
    {
        LowCut low[2];
        HighCut high[2];
        auto warmUp = dsptest::silence (2, 256);
        dsptest::fillSine (warmUp, 700.0, 48000.0, 0.7f);
        for (int k = 0; k < 2; ++k)
        {
            low[k].prepare (48000.0, 2, 0);
            high[k].prepare (48000.0, 2, 0);
            low[k].setCutoff (300.0f);
            high[k].setCutoff (5000.0f);
            auto block = warmUp; // glides to the cutoffs and leaves the same state in both pairs
            low[k].processBlock (block);
            high[k].processBlock (block);
        }

        auto input = dsptest::silence (2, c.n);
        dsptest::fillSine (input, 1234.5, 48000.0, 0.9f, 256);
        if (c.badAt >= 0)
            input.setSample (1, c.badAt, c.bad);

        auto reference = input;
        reference.applyGain (c.gain);
        low[0].processBlock (reference);
        high[0].processBlock (reference);

        auto output = c.inPlace ? input : dsptest::silence (2, c.n);
        ASSERT_TRUE (LowCut::processSteadyPair (low[1], high[1], input.getReadPointer (0), input.getReadPointer (1),
                                                output.getWritePointer (0), output.getWritePointer (1), c.n, c.gain))
            << c.what;

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (std::memcmp (reference.getReadPointer (ch), output.getReadPointer (ch), sizeof (float) * (size_t) c.n), 0)
                << c.what << ", channel " << ch;

        // The states: the next block comes out the same too.
        auto next = dsptest::silence (2, 64);
        dsptest::fillSine (next, 300.0, 48000.0, 0.5f);
        auto nextPair = next;
        low[0].processBlock (next);
        high[0].processBlock (next);
        low[1].processBlock (nextPair);
        high[1].processBlock (nextPair);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (std::memcmp (next.getReadPointer (ch), nextPair.getReadPointer (ch), sizeof (float) * 64), 0)
                << c.what << ", next block, channel " << ch;
    }
}

TEST (CutEQ, APairDuringAGlideIsLeftToTheCaller)
{
    LowCut low;
    HighCut high;
    low.prepare (48000.0, 2, 0);
    high.prepare (48000.0, 2, 0);
    low.setCutoff (500.0f); // glides from 20 kHz
    auto block = dsptest::silence (2, 32);
    EXPECT_FALSE (LowCut::processSteadyPair (low, high, block.getReadPointer (0), block.getReadPointer (1),
                                             block.getWritePointer (0), block.getWritePointer (1), 32, 1.0f));
    EXPECT_EQ (low.getDesignedCutoff(), LowCut::maxCutoff) << "nothing was filtered or redesigned";
}
} // namespace
