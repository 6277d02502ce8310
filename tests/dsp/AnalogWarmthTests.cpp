/*
 * Tests AnalogWarmth, a drive stage that runs a tanh-shaped curve between up- and down-sampling.
 * The checks cover the curve's values, how the amount in percent maps to a drive and to switching
 * the stage on, and the level of small and full-scale signals through it. They also cover how long
 * the drive glides. Finally, splitting a long block into pieces and the stereo one-pass path must
 * both give output bit-identical to whole blocks or channel-by-channel processing.
 */
#include "SignalHelpers.h"
#include "dsp/AnalogWarmth.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
constexpr double sampleRate = 48000.0;

TEST (AnalogWarmth, CurveAtDriveOneMatchesItsFormula)
{
    // At 0.5 the curve equals tanh(0.4625), about 0.432. At 3.981, the 12 dB drive, it reaches 1
    // within 1e-4.
    EXPECT_NEAR (AnalogWarmth<float>::curve (0.5f), std::tanh (0.4625f), 1.0e-7f);
    EXPECT_NEAR (AnalogWarmth<float>::curve (0.5f), 0.432f, 1.0e-3f);
    EXPECT_NEAR (AnalogWarmth<float>::curve (-0.5f), -0.432f, 1.0e-3f) << "odd symmetry";
    EXPECT_NEAR (AnalogWarmth<float>::curve (3.981f), 1.0f, 1.0e-4f);
}

TEST (AnalogWarmth, SwitchesOnAboveOneTenthOfAPercent)
{
    struct Case
    {
        float warmthPercent;
        bool on;
        float drive;
    };
    // The drive is 0.12 dB per percent, clamped to 0…12 dB: 50 % is 6 dB (1.99526), and 100 % or
    // more is 12 dB (3.98107). The stage is on only strictly above 0.1 %, so 0.1 % still sets a
    // target of 1.00138 but leaves the signal untouched.
    const Case cases[] = {
        { 0.0f, false, 1.0f },
        { 0.1f, false, 1.00138f },
        { 0.2f, true, 1.00277f },
        { 50.0f, true, 1.99526f },
        { 100.0f, true, 3.98107f },
        { 250.0f, true, 3.98107f },
        { -5.0f, false, 1.0f },
    };

    for (const auto& c : cases)
    {
        AnalogWarmth<float> warmth;
        warmth.prepare (sampleRate, 2, 256);
        warmth.setAmount (c.warmthPercent);
        EXPECT_EQ (warmth.isEnabled(), c.on) << c.warmthPercent;
        EXPECT_NEAR (warmth.getTargetDrive(), c.drive, 1.0e-4f) << c.warmthPercent;

        auto block = dsptest::silence (2, 256);
        dsptest::fillSine (block, 1000.0, sampleRate, 0.5f);
        const juce::AudioBuffer<float> input (block);
        warmth.processBlock (block);
        // The comparison is exact: a stage that is off must pass the input bit for bit.
        const auto changed = block.getSample (0, 100) != input.getSample (0, 100);
        EXPECT_EQ (changed, c.on) << c.warmthPercent << ": only a stage that is on touches the signal";
    }
}

TEST (AnalogWarmth, PassesSmallSignalsAtPointEightFiveOfTheirLevel)
{
    AnalogWarmth<float> warmth;
    warmth.prepare (sampleRate, 2, 512);
    const auto gain = dsptest::sineGainDb ([&] (auto& block) {
        warmth.setAmount (0.2f);
        warmth.processBlock (block);
    },
                                           1000.0, sampleRate, 2, 512, 0.5, 0.001f);
    // The expected gain is 20·log10(0.85·1.00277), about −1.39 dB: the small-signal level of 0.85
    // times the 0.2 % drive.
    EXPECT_NEAR (gain, 20.0 * std::log10 (0.85 * 1.00277), 0.005);
}

TEST (AnalogWarmth, KeepsAFullScaleSignalAtFullDriveCloseToFullScale)
{
    AnalogWarmth<float> warmth;
    warmth.prepare (sampleRate, 2, 512);
    warmth.setAmount (100.0f);
    auto block = dsptest::silence (2, 512);
    // Twenty blocks of a continuous full-scale sine let the drive glide end before the last
    // block's peak is measured.
    for (int b = 0; b < 20; ++b)
    {
        dsptest::fillSine (block, 1000.0, sampleRate, 1.0f, b * 512);
        warmth.processBlock (block);
    }
    EXPECT_GT (dsptest::peakOf (block), 0.95f);
    EXPECT_LT (dsptest::peakOf (block), 1.05f);
}

TEST (AnalogWarmth, DriveGlidesOverTwoMillisecondsOfUpsampledChannelZero)
{
    struct Case
    {
        int monoSamples;
        bool ended;
    };
    // 96 up-sampled samples at 48 kHz are 48 input samples of channel 0.
    const Case cases[] = { { 47, false }, { 48, true } };

    for (const auto& c : cases)
    {
        AnalogWarmth<float> warmth;
        warmth.prepare (sampleRate, 1, 256);
        EXPECT_EQ (warmth.getCurrentDrive(), 1.0f) << "preparation parks the drive at 0 dB";
        warmth.setAmount (100.0f);
        auto block = dsptest::silence (1, c.monoSamples);
        warmth.processBlock (block);
        EXPECT_EQ (warmth.getCurrentDrive() == warmth.getTargetDrive(), c.ended) << c.monoSamples;
        // Even 47 samples in, 94 of the 96 up-sampled steps, the drive already exceeds 3.9 of its
        // 3.98 target.
        EXPECT_GT (warmth.getCurrentDrive(), 3.9f);
    }
}

TEST (AnalogWarmth, WorksThroughABlockLongerThanPreparedInPieces)
{
    // 1000 samples at 64 per piece make fifteen full pieces and a final piece of 40.
    constexpr int prepared = 64;
    constexpr int longBlock = 1000;

    AnalogWarmth<float> whole, pieces;
    for (auto* w : { &whole, &pieces })
    {
        w->prepare (sampleRate, 2, prepared);
        w->setAmount (60.0f);
        auto glide = dsptest::silence (2, prepared);
        w->processBlock (glide); // 256 drive steps: the glide has ended
    }

    auto a = dsptest::silence (2, longBlock);
    dsptest::fillSine (a, 440.0, sampleRate, 0.8f);
    auto b = a;
    whole.processBlock (a);

    for (int start = 0; start < longBlock; start += prepared)
    {
        const auto n = std::min (prepared, longBlock - start);
        // This buffer refers into b's channels at the offset instead of copying them, so each
        // piece is processed in place in b.
        juce::AudioBuffer<float> piece (b.getArrayOfWritePointers(), 2, start, n);
        pieces.processBlock (piece);
    }

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < longBlock; ++i)
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "channel " << ch << ", sample " << i;
}

// At a steady drive a stereo block runs up-sampling, curve and down-sampling in one pass; a stage
// with a third channel runs channel by channel the framework's way. Both must agree bit for bit, at
// every block size (the one-pass loop fills and drains a pipeline of nine stages apart, whole or in
// part when the block is shorter, and takes four frames at a time).
TEST (AnalogWarmth, SteadyStereoBlocksMatchTheChannelByChannelPath)
{
    AnalogWarmth<float> stereo, withThird;
    stereo.prepare (sampleRate, 2, 256);
    withThird.prepare (sampleRate, 3, 256);

    // The drive steps up after the first half: its glide runs the other path, then the steady one
    // again at the new drive.
    constexpr int sizes[] = { 256, 101, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 256, 101, 1, 2, 3, 5, 10, 11, 16, 255 };
    // From block 13 on, the level rises to 0.95 and the amount to 100 %. The drive therefore
    // glides from 6 dB to 12 dB over the blocks that follow.
    constexpr int driveStepsAt = 13;
    int start = 0;
    for (int b = 0; b < (int) std::size (sizes); ++b)
    {
        const auto n = sizes[b];
        const auto loud = b >= driveStepsAt;
        // block3's third channel stays silent; its presence alone is what puts withThird on the
        // channel-by-channel path.
        juce::AudioBuffer<float> block (2, n), block3 (3, n);
        dsptest::fillSine (block, 2500.0, sampleRate, loud ? 0.95f : 0.3f, start);
        // start carries the sine's phase from one block to the next.
        start += n;
        if (b == 1)
            block.setSample (1, 40, std::numeric_limits<float>::quiet_NaN());
        block3.clear();
        for (int ch = 0; ch < 2; ++ch)
            block3.copyFrom (ch, 0, block, ch, 0, n);

        for (auto* w : { &stereo, &withThird })
            w->setAmount (loud ? 100.0f : 50.0f);
        stereo.processBlock (block);
        withThird.processBlock (block3);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (block.getSample (ch, i), block3.getSample (ch, i)) << "block " << b << " of " << n << ", channel " << ch << ", sample " << i;
    }
}
} // namespace
