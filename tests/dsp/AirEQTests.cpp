/*
 * Tests the air shelf of AirEQ at 48 kHz. It checks how the amount in percent maps onto shelf gain
 * and how that gain glides to its target one step per processed block. It also checks that a flat,
 * silent shelf, which skips filtering, gives the same samples as filtering channel by channel. The
 * gain tests first run settle so that the glide has ended before anything is measured.
 */
#include "SignalHelpers.h"
#include "dsp/AirEQ.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

/** An air stage prepared at 48 kHz whose gain glide to `airPercent` has ended. */
void settle (AirEQ<float>& air, float airPercent)
{
    air.prepare (sampleRate, 2);
    auto block = dsptest::silence (2, blockSize);
    // The glide needs 96 blocks to reach its target (see the glide test), so 100 blocks end it for
    // every amount. Silent input leaves the filter carrying nothing into the measurement.
    for (int b = 0; b < 100; ++b)
    {
        air.setAmount (airPercent);
        air.processBlock (block);
    }
}

TEST (AirEQ, ShelvesUpToTwelveDecibelsAboveTenKilohertz)
{
    struct Case
    {
        float airPercent;
        double hz, expectedDb;
    };
    // The cookbook shelf is at half its gain (in dB) at its 10 kHz corner.
    const Case cases[] = {
        { 0.0f, 100.0, 0.0 },
        { 0.0f, 10000.0, 0.0 },
        { 0.0f, 20000.0, 0.0 },
        { 50.0f, 100.0, 0.0 },
        { 50.0f, 10000.0, 3.0 },
        { 50.0f, 20000.0, 5.99 },
        { 100.0f, 100.0, 0.0 },
        { 100.0f, 10000.0, 6.0 },
        { 100.0f, 20000.0, 11.97 },
    };

    for (const auto& c : cases)
    {
        AirEQ<float> air;
        settle (air, c.airPercent);
        const auto gain = dsptest::sineGainDb ([&] (auto& block) {
            air.setAmount (c.airPercent);
            air.processBlock (block);
        },
                                               c.hz, sampleRate, 2, blockSize);
        EXPECT_NEAR (gain, c.expectedDb, 0.05) << c.airPercent << " % at " << c.hz << " Hz";
    }
}

TEST (AirEQ, LimitsTheAmountToItsRange)
{
    struct Case
    {
        float airPercent, expectedDb;
    };
    // The amount maps at 0.12 dB per percent and is clamped to 0…12 dB: 25 % gives 3 dB, −10 %
    // gives 0 and 150 % gives 12.
    const Case cases[] = { { -10.0f, 0.0f }, { 25.0f, 3.0f }, { 150.0f, 12.0f } };

    for (const auto& c : cases)
    {
        AirEQ<float> air;
        settle (air, c.airPercent);
        EXPECT_FLOAT_EQ (air.getDesignedGainDb(), c.expectedDb) << c.airPercent;
    }
}

TEST (AirEQ, GlidesOneStepPerBlockOverTwoMillisecondsWorthOfBlocks)
{
    struct Case
    {
        int blocks;
        float expectedDb;
    };
    // 12 dB in 96 steps is 0.125 dB per block. So 1 block gives 0.125, 48 blocks give 6, 95 give
    // 11.875, and the 96th lands exactly on 12.
    const Case cases[] = { { 1, 0.125f }, { 48, 6.0f }, { 95, 11.875f }, { 96, 12.0f } };

    for (const auto& c : cases)
    {
        AirEQ<float> air;
        air.prepare (sampleRate, 2);
        // The block length does not matter here, because the gain steps once per processBlock
        // call, not per sample.
        auto block = dsptest::silence (2, 1024);
        for (int b = 0; b < c.blocks; ++b)
        {
            air.setAmount (100.0f);
            air.processBlock (block);
        }
        EXPECT_NEAR (air.getDesignedGainDb(), c.expectedDb, 1.0e-4f) << c.blocks << " blocks";
    }
}

// A flat shelf with a silent state skips the filtering; the result must be what the filter computes
// channel by channel, also when a value (−0, NaN, a huge number) makes it filter after all.
TEST (AirEQ, AFlatShelfGivesWhatTheFilterGives)
{
    const float values[] = { 0.25f, -0.0f, std::numeric_limits<float>::quiet_NaN(), 3.0e38f };
    for (const auto value : values)
    {
        AirEQ<float> stereo, left, right;
        stereo.prepare (sampleRate, 2);
        left.prepare (sampleRate, 1);
        right.prepare (sampleRate, 1);

        for (int b = 0; b < 3; ++b)
        {
            // The 203-sample length is odd, and the phase offset of 203·b keeps the sine
            // continuous across blocks.
            auto block = dsptest::silence (2, 203);
            dsptest::fillSine (block, 3000.0, sampleRate, 0.5f, 203 * b);
            if (b == 1)
                block.setSample (1, 77, value);
            juce::AudioBuffer<float> l (1, 203), r (1, 203);
            l.copyFrom (0, 0, block, 0, 0, 203);
            r.copyFrom (0, 0, block, 1, 0, 203);

            for (auto* air : { &stereo, &left, &right })
                air->setAmount (0.0f);
            stereo.processBlock (block);
            left.processBlock (l);
            right.processBlock (r);

            for (int i = 0; i < 203; ++i)
            {
                ASSERT_EQ (block.getSample (0, i), l.getSample (0, i)) << value << ", block " << b << ", sample " << i;
                ASSERT_EQ (block.getSample (1, i), r.getSample (0, i)) << value << ", block " << b << ", sample " << i;
                // ASSERT_EQ treats −0 and +0 as equal, so the sign bit is compared separately.
                ASSERT_EQ (std::signbit (block.getSample (1, i)), std::signbit (r.getSample (0, i))) << value;
            }
        }
    }
}
} // namespace
