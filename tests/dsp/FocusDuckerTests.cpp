#include "SignalHelpers.h"
#include "dsp/CutEQ.h"
#include "dsp/FocusDucker.h"
#include "simd/FlushToZero.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;

/** Runs `blocks` blocks of a wet signal of 1.0 against a constant dry level on the given
    channels; returns the wet block of the last one. */
juce::AudioBuffer<float> runConstant (FocusDucker& ducker, float dryLeft, float dryRight, float strength,
                                      float recoveryMs, int blocks)
{
    juce::AudioBuffer<float> wet (2, blockSize);
    juce::AudioBuffer<float> dry (2, blockSize);

    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            wet.setSample (0, i, 1.0f);
            wet.setSample (1, i, 1.0f);
            dry.setSample (0, i, dryLeft);
            dry.setSample (1, i, dryRight);
        }
        ducker.process (wet, dry, strength, recoveryMs);
    }
    return wet;
}

float toDb (float gain) { return 20.0f * std::log10 (gain); }

TEST (FocusDucker, ReducesByRatioFourWithAQuadraticKnee)
{
    struct Case
    {
        float strength, dryDb, expectedReductionDb;
    };
    // Threshold = strength × −0.6 dB. Below 6 dB over it the excess is over² / 24, above it
    // over − 3; the reduction is three quarters of that.
    const Case cases[] = {
        { 100.0f, -6.0f, 38.25f }, // 54 dB over
        { 50.0f, -25.0f, 0.78125f }, // 5 dB over: 25 / 24 × 0.75
        { 50.0f, -23.5f, 2.625f }, // 6.5 dB over: (6.5 − 3) × 0.75, past the knee
        { 50.0f, -24.1f, 1.0878f }, // 5.9 dB over: still the quadratic branch (5.9² / 24 × 0.75)
        { 50.0f, -31.0f, 0.0f }, // below the threshold
        { 0.0f, -1.0f, 0.0f }, // 0 % ducks only above full scale
        { 0.0f, 6.5f, 2.625f },
    };

    for (const auto& c : cases)
    {
        FocusDucker ducker;
        ducker.prepare (sampleRate, 2);
        const auto level = std::pow (10.0f, c.dryDb / 20.0f);
        const auto wet = runConstant (ducker, level, level, c.strength, 150.0f, 100);
        EXPECT_NEAR (toDb (wet.getSample (0, blockSize - 1)), -c.expectedReductionDb, 0.02f)
            << c.strength << " %, dry " << c.dryDb << " dBFS";
    }
}

TEST (FocusDucker, APeakOnOneDryChannelDucksBothWetChannels)
{
    FocusDucker ducker;
    ducker.prepare (sampleRate, 2);
    const auto wet = runConstant (ducker, 0.0f, 0.5f, 100.0f, 150.0f, 100);
    EXPECT_LT (wet.getSample (0, blockSize - 1), 0.05f);
    EXPECT_EQ (wet.getSample (0, blockSize - 1), wet.getSample (1, blockSize - 1));
}

TEST (FocusDucker, RecoversAtTheChosenReleaseTime)
{
    struct Case
    {
        float recoveryMs;
        float minGainAfter100ms, maxGainAfter100ms;
    };
    const Case cases[] = { { 10.0f, 0.9f, 1.0f }, { 1200.0f, 0.0f, 0.1f } };

    for (const auto& c : cases)
    {
        FocusDucker ducker;
        ducker.prepare (sampleRate, 2);
        runConstant (ducker, 0.5f, 0.5f, 100.0f, c.recoveryMs, 50);
        const auto wet = runConstant (ducker, 0.0f, 0.0f, 100.0f, c.recoveryMs, 10); // 100 ms of silence
        const auto gain = wet.getSample (0, blockSize - 1);
        EXPECT_GE (gain, c.minGainAfter100ms) << c.recoveryMs << " ms";
        EXPECT_LE (gain, c.maxGainAfter100ms) << c.recoveryMs << " ms";
    }
}

TEST (FocusDucker, PreparedAgainActsAsANewOne)
{
    // Threshold and release are kept between blocks while their parameters hold still; a ducker
    // prepared again (at its old rate or another) must not keep a release from before.
    struct Case
    {
        double firstRate, secondRate;
        float firstRecoveryMs, secondRecoveryMs;
    };
    const Case cases[] = { { 44100.0, 96000.0, 1200.0f, 1200.0f },
                           { sampleRate, sampleRate, 10.0f, 1200.0f },
                           { sampleRate, sampleRate, 1200.0f, 1200.0f } };

    for (const auto& c : cases)
    {
        FocusDucker used, fresh;
        used.prepare (c.firstRate, 2);
        runConstant (used, 0.5f, 0.5f, 30.0f, c.firstRecoveryMs, 5);
        used.prepare (c.secondRate, 2);
        fresh.prepare (c.secondRate, 2);
        for (auto* ducker : { &used, &fresh })
            runConstant (*ducker, 0.5f, 0.5f, 100.0f, c.secondRecoveryMs, 20);
        const auto usedTail = runConstant (used, 0.0f, 0.0f, 100.0f, c.secondRecoveryMs, 3);
        const auto freshTail = runConstant (fresh, 0.0f, 0.0f, 100.0f, c.secondRecoveryMs, 3);
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (usedTail.getSample (0, i), freshTail.getSample (0, i)) << c.secondRate << " Hz, sample " << i;
        EXPECT_LT (freshTail.getSample (0, blockSize - 1), 1.0f); // still recovering: the release counts
    }
}

TEST (FocusDucker, SilentDryLetsTheGainRiseByTheSmoothingFactor)
{
    FocusDucker ducker;
    ducker.prepare (sampleRate, 2);
    runConstant (ducker, 2.0f, 2.0f, 100.0f, 10.0f, 20);
    const auto ducked = ducker.getGain();
    ASSERT_LT (ducked, 0.01f);

    // With a 5 ms floor on the release the envelope falls from 2.0 under −60 dBFS within 38 ms
    // (1824 samples); from then on the gain closes 0.5 % of its distance to 1 per sample.
    auto wet = dsptest::silence (2, 2400);
    const auto dry = dsptest::silence (2, 2400);
    ducker.process (wet, dry, 100.0f, 1.0f);
    const auto start = ducker.getGain();
    auto wet2 = dsptest::silence (2, 460);
    const auto dry2 = dsptest::silence (2, 460);
    ducker.process (wet2, dry2, 100.0f, 1.0f);
    EXPECT_NEAR ((ducker.getGain() - start) / (1.0f - start), 1.0f - std::pow (0.995f, 460.0f), 1.0e-3f);
}

// The stereo path (pieces, a steady gain applied at once) against the per-sample path that a third,
// silent channel selects: the loudest envelope and so the gains are the same, bit for bit.
TEST (FocusDucker, StereoBlocksDuckLikeThePerSamplePath)
{
    FocusDucker stereo, withThird;
    stereo.prepare (sampleRate, 2);
    withThird.prepare (sampleRate, 3);

    for (int b = 0; b < 24; ++b)
    {
        // Loud bursts in a few blocks; the silence between lets the gain settle back at 1.
        const auto loud = b == 1 || b == 3 || b == 12;
        const auto n = b % 3 == 0 ? 203 : blockSize;
        juce::AudioBuffer<float> dry (2, n), wet (2, n), dry3 (3, n), wet3 (3, n);
        dsptest::fillSine (wet, 440.0, sampleRate, 0.8f, b * blockSize);
        dsptest::fillSine (dry, 90.0, sampleRate, loud ? 0.9f : 0.001f, b * blockSize);
        if (b == 4)
            dry.setSample (0, 17, std::numeric_limits<float>::infinity());
        dry3.clear();
        wet3.clear();
        for (int ch = 0; ch < 2; ++ch)
        {
            dry3.copyFrom (ch, 0, dry, ch, 0, n);
            wet3.copyFrom (ch, 0, wet, ch, 0, n);
        }

        stereo.process (wet, dry, 70.0f, 30.0f);
        withThird.process (wet3, dry3, 70.0f, 30.0f);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (wet.getSample (ch, i), wet3.getSample (ch, i)) << "block " << b << ", channel " << ch << ", sample " << i;
        EXPECT_EQ (stereo.getGain(), withThird.getGain()) << "block " << b;
    }
}
// The ducker as a companion in the loop of the output cuts against the cuts and then the ducker on
// their own: the same wet samples, gains and envelopes, bit for bit, over a run of blocks whose
// lengths, loud bursts and non-finite values exercise every path (the followers' and the filters'
// guarded reruns, pieces over and below the threshold, short tails).
TEST (FocusDucker, DuckingInTheCutsLoopEqualsDuckingAfterThem)
{
    struct Block
    {
        int n;
        float dryLevel;
        int badDryAt = -1, badWetAt = -1;
    };
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    const Block blocks[] = { { 256, 0.9f }, { 203, 0.9f }, { 1, 0.9f }, { 3, 0.001f }, { 64, 0.001f }, { 65, 0.5f }, { 256, 0.9f, 130 }, { 256, 0.9f, -1, 70 }, { 203, 0.001f, 5, 200 }, { 480, 0.001f } };

    struct Chain
    {
        Chain()
        {
            low.prepare (sampleRate, 2, 0);
            high.prepare (sampleRate, 2, 0);
            low.setCutoff (250.0f);
            high.setCutoff (6000.0f);
            ducker.prepare (sampleRate, 2);
        }
        CutEQ<float, true> low;
        CutEQ<float, false> high;
        FocusDucker ducker;
    } separate, fused;

    const simd::ScopedFlushToZero flushToZero;
    const float trim = 0.7f;
    int at = 0;
    for (const auto& b : blocks)
    {
        juce::AudioBuffer<float> dry (2, b.n), wet (2, b.n);
        dsptest::fillSine (dry, 90.0, sampleRate, b.dryLevel, at);
        dsptest::fillSine (wet, 440.0, sampleRate, 0.8f, at);
        if (b.badDryAt >= 0)
            dry.setSample (0, b.badDryAt, nan);
        if (b.badWetAt >= 0)
            wet.setSample (1, b.badWetAt, std::numeric_limits<float>::infinity());
        at += b.n;
        auto fusedWet = wet;

        // The first block lets both pairs glide to their cutoffs; from then on they are steady.
        for (auto* chain : { &separate, &fused })
        {
            auto& block = chain == &separate ? wet : fusedWet;
            auto ducking = chain == &fused ? chain->ducker.stereoDucking (block, dry, 70.0f, 30.0f) : std::nullopt;
            ASSERT_TRUE (chain == &separate || ducking.has_value());
            const auto steady = ducking ? CutEQ<float, true>::processSteadyPair (chain->low, chain->high, block.getReadPointer (0), block.getReadPointer (1),
                                                                                 block.getWritePointer (0), block.getWritePointer (1), b.n, trim, *ducking)
                                        : CutEQ<float, true>::processSteadyPair (chain->low, chain->high, block.getReadPointer (0), block.getReadPointer (1),
                                                                                 block.getWritePointer (0), block.getWritePointer (1), b.n, trim);
            if (! steady)
            {
                block.applyGain (trim);
                chain->low.processBlock (block);
                chain->high.processBlock (block);
                if (ducking)
                    auralith::filtering::runCompanion (*ducking, b.n, FocusDucker::StereoDucking::maxPiece);
            }
            if (! ducking)
                chain->ducker.process (block, dry, 70.0f, 30.0f);
        }

        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ (std::memcmp (wet.getReadPointer (ch), fusedWet.getReadPointer (ch), sizeof (float) * (size_t) b.n), 0)
                << b.n << " samples at " << at - b.n << ", channel " << ch;
        ASSERT_EQ (separate.ducker.getGain(), fused.ducker.getGain()) << "block at " << at - b.n;
        ASSERT_LT (fused.ducker.getGain(), 1.0f) << "the bursts keep the gain down";
    }
}
} // namespace
