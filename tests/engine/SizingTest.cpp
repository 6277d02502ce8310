// Delay sizes and tap positions of the engines for given rates and room sizes.
#include "EngineProbes.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using enginetest::CoreProbe;
using enginetest::EarlyProbe;
using enginetest::LateProbe;

/** Nominal length (buffer minus depth) of a modulated allpass. */
std::int64_t nominal (const fv3::allpassm_f& a) { return a.getsize() - a.getmodsize(); }

TEST (CoreSizing, At48kHz)
{
    CoreProbe e;
    e.setSampleRate (48000.0f);
    // Nominal lengths exclude the modulation depth of 47 samples, which all four tank allpasses
    // share at this rate.
    EXPECT_EQ ((std::vector<std::int64_t> { nominal (e.modL1), nominal (e.modL2), nominal (e.modR1), nominal (e.modR2) }),
               (std::vector<std::int64_t> { 337, 557, 293, 463 }));
    for (auto* m : { &e.modL1, &e.modL2, &e.modR1, &e.modR2 })
        EXPECT_EQ (m->getmodsize(), 47);
    EXPECT_EQ (e.nestL.getinnersize(), 2741);
    EXPECT_EQ (e.nestL.getoutersize(), 863);
    EXPECT_EQ (e.nestR.getinnersize(), 2861);
    EXPECT_EQ (e.nestR.getoutersize(), 521);
    // Lists the first stage's nominal length, the modulation depth, and the second and third
    // stages' sizes.
    auto dnest = [] (const fv3::allpass3_f& a) {
        return std::vector<std::int64_t> { a.getsize1() - a.getmodsize(), a.getmodsize(), a.getsize2(), a.getsize3() };
    };
    EXPECT_EQ (dnest (e.dnestL), (std::vector<std::int64_t> { 1709, 173, 1151, 1777 }));
    EXPECT_EQ (dnest (e.dnestR), (std::vector<std::int64_t> { 2053, 7, 967, 1889 }));
    EXPECT_EQ ((std::vector<std::int64_t> { e.delayL1.getsize(), e.delayL2.getsize(), e.delayL3.getsize(), e.delayL4.getsize(),
                                            e.delayR1.getsize(), e.delayR2.getsize(), e.delayR3.getsize(), e.delayR4.getsize() }),
               (std::vector<std::int64_t> { 2, 1483, 487, 2213, 1, 2053, 709, 23 }));
    // Tap offsets in the engine's table order; the last, 2211, lies just inside delayL4's 2213
    // samples.
    EXPECT_EQ (e.taps(), (std::vector<std::int64_t> { 388, 658, 879, 438, 11, 33, 50, 56, 1, 270, 2211 }));
    EXPECT_EQ (e.combL.getsize(), 1061);
}

TEST (CoreSizing, RateAndRoomSize)
{
    struct Case
    {
        float rate;
        float room;
        std::int64_t modL1;
        std::int64_t depth;
        std::int64_t delayL2;
        std::int64_t delayL4;
        std::int64_t tap11;
        std::int64_t comb;
    };
    // modL1 scales 239 by rate × room / 34125 and rises to a prime: 239 × 44100/34125 = 308.9 →
    // 311, and 239 × 48000 × 0.6/34125 = 201.7 → 211. The depth and the comb follow only the rate,
    // 47 and 1061 at 48 kHz whatever the room.
    const Case cases[] = {
        { 44100.0f, 1.0f, 311, 41, 1367, 2039, 2031, 971 },
        { 48000.0f, 0.6f, 211, 47, 907, 1327, 1326, 1061 },
    };
    for (const auto& c : cases)
    {
        CoreProbe e;
        e.setSampleRate (c.rate);
        e.setRSFactor (c.room);
        EXPECT_EQ (nominal (e.modL1), c.modL1) << c.rate << " " << c.room;
        EXPECT_EQ (e.modL1.getmodsize(), c.depth);
        EXPECT_EQ (e.delayL2.getsize(), c.delayL2);
        EXPECT_EQ (e.delayL4.getsize(), c.delayL4);
        // Tap 11 stays just below delayL4's length in each case.
        EXPECT_EQ (e.taps()[10], c.tap11);
        EXPECT_EQ (e.combL.getsize(), c.comb);
    }
}

TEST (LateSizing, InputAndCrossAllpassesAndTapsAt48kHz)
{
    LateProbe e;
    e.setSampleRate (48000.0f);
    std::vector<std::int64_t> left, right;
    for (int k = 0; k < 10; ++k)
    {
        left.push_back (nominal (e.inputL[k]));
        right.push_back (nominal (e.inputR[k]));
        EXPECT_EQ (e.inputL[k].getmodsize(), 17);
        EXPECT_EQ (e.inputR[k].getmodsize(), 17);
    }
    // Every input allpass has a depth of 17 samples; nominal lengths fall from about 870 to about
    // 110 on both sides.
    EXPECT_EQ (left, (std::vector<std::int64_t> { 877, 757, 613, 491, 307, 227, 211, 173, 157, 107 }));
    EXPECT_EQ (right, (std::vector<std::int64_t> { 853, 769, 587, 521, 331, 227, 197, 191, 157, 113 }));
    std::vector<std::int64_t> crossLeft, crossRight;
    for (int k = 0; k < 4; ++k)
    {
        crossLeft.push_back (e.crossL[k].getsize());
        crossRight.push_back (e.crossR[k].getsize());
    }
    EXPECT_EQ (crossLeft, (std::vector<std::int64_t> { 607, 479, 373, 251 }));
    EXPECT_EQ (crossRight, (std::vector<std::int64_t> { 631, 457, 347, 269 }));
    EXPECT_EQ (e.extraTaps(), (std::vector<std::int64_t> { 154, 1111, 265, 170, 14, 675, 504, 144, 42, 36, 14, 1097, 153,
                                                           1687, 1842, 1097, 14, 436, 1125 }));
}

TEST (LateSizing, PrimeModeOffUsesTruncatedLengths)
{
    LateProbe e;
    // With prime mode off, lengths are truncated: 239 × 1.4066 = 336.2 gives 336 rather than 337.
    // The depths shrink as well, 47 → 45 and 17 → 14.
    e.setPrimeMode (false);
    e.setSampleRate (48000.0f);
    EXPECT_EQ (nominal (e.modL1), 336);
    EXPECT_EQ (e.modL1.getmodsize(), 45);
    EXPECT_EQ (nominal (e.inputL[0]), 867);
    EXPECT_EQ (e.inputL[0].getmodsize(), 14);
}

TEST (EarlySizing, TapPositionsAt48kHz)
{
    EarlyProbe e;
    e.setSampleRate (48000.0f);
    // The right table is not in ascending order (1392 before 1382, 2793 before 2769).
    const std::vector<std::int64_t> left { 206, 1032, 1080, 1286, 1296, 1430, 2198, 2328, 2745,
                                           2817, 2856, 2937, 3393, 3398, 3484, 3556, 3614, 3825 };
    const std::vector<std::int64_t> right { 254, 1080, 1128, 1334, 1392, 1382, 2246, 2280, 2793,
                                            2769, 2760, 2985, 3345, 3446, 3532, 3604, 3662, 3921 };
    EXPECT_EQ (e.tapOffsetL, left);
    EXPECT_EQ (e.tapOffsetR, right);
    EXPECT_EQ (e.gainL.front(), 0.841f);
    EXPECT_EQ (e.gainR.front(), 0.842f);
    // Each tap line holds 10 samples beyond its farthest tap: 3825 + 10 and 3921 + 10.
    EXPECT_EQ (e.tapLineL.getsize(), 3835);
    EXPECT_EQ (e.tapLineR.getsize(), 3931);
    EXPECT_EQ (e.crossDelayL.getsize(), 9);
    EXPECT_EQ (e.crossDelayR.getsize(), 9);
}

TEST (EarlySizing, RoomSizeScalesTapsButNotCrossDelays)
{
    struct Case
    {
        float rate;
        float room;
        std::int64_t firstLeft;
        std::int64_t lastRight;
        std::int64_t cross;
    };
    // Offsets scale by rate × room and are truncated: 206 × 0.5 = 103, 3921 × 0.5 = 1960.5 → 1960,
    // and 206 × 44100/48000 = 189.3 → 189. The cross delays depend only on the rate, 9 at 48 kHz
    // and 8 at 44.1 kHz.
    const Case cases[] = { { 48000.0f, 0.5f, 103, 1960, 9 }, { 44100.0f, 1.0f, 189, 3602, 8 } };
    for (const auto& c : cases)
    {
        EarlyProbe e;
        e.setSampleRate (c.rate);
        e.setRSFactor (c.room);
        EXPECT_EQ (e.tapOffsetL.front(), c.firstLeft) << c.rate << " " << c.room;
        EXPECT_EQ (e.tapOffsetR.back(), c.lastRight);
        EXPECT_EQ (e.crossDelayL.getsize(), c.cross);
    }
}

TEST (EarlySizing, ConstructionSizes)
{
    EarlyProbe e;
    // Before any rate is set the cross delay is 14 samples, against 9 once 48 kHz is set.
    EXPECT_EQ (e.crossDelayL.getsize(), 14);
    EXPECT_EQ (e.tapLineL.getsize(), 3835);
    EXPECT_EQ (e.tapLineR.getsize(), 3931);
    EXPECT_FLOAT_EQ (e.getdryr(), 0.8f);
    EXPECT_FLOAT_EQ (e.getwetr(), 0.5f);
    EXPECT_FLOAT_EQ (e.getwidth(), 0.2f);
}

TEST (EarlySizing, ReflectionTables)
{
    struct Case
    {
        std::int64_t index;
        std::int64_t loaded;
        std::size_t left;
        std::size_t right;
    };
    // Indices 5, 23 and −1 load table 0, with 18 taps per side; tables 13 and 14 have unequal left
    // and right tap counts.
    const Case cases[] = { { 0, 0, 18, 18 }, { 1, 1, 6, 6 }, { 2, 2, 4, 4 }, { 5, 0, 18, 18 }, { 13, 13, 10, 12 }, { 14, 14, 11, 13 }, { 22, 22, 10, 10 }, { 23, 0, 18, 18 }, { -1, 0, 18, 18 } };
    for (const auto& c : cases)
    {
        EarlyProbe e;
        e.setReflection (c.index);
        EXPECT_EQ (e.getReflection(), c.loaded) << c.index;
        EXPECT_EQ (e.gainL.size(), c.left);
        EXPECT_EQ (e.gainR.size(), c.right);
        // Every table stays within 1.4 … 42 ms (table 0: up to 82 ms) and −1.16 … 1.36.
        for (const auto* gains : { &e.gainL, &e.gainR })
            for (float g : *gains)
            {
                EXPECT_GE (g, -1.16f);
                EXPECT_LE (g, 1.36f);
            }
        // Table 0 is skipped here because its offsets reach 3921 samples, about 82 ms.
        if (c.loaded != 0)
            for (const auto* offsets : { &e.tapOffsetL, &e.tapOffsetR })
                for (std::int64_t d : *offsets)
                {
                    EXPECT_GE (d, 67); // 1.4 ms at 48 kHz
                    EXPECT_LE (d, 2016); // 42 ms
                }
    }
}

TEST (EngineSizing, EveryRateSizesEveryElement)
{
    for (float rate : { 22050.0f, 32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f })
    {
        for (float room : { 0.25f, 0.95f, 1.0f })
        {
            LateProbe late;
            late.setSampleRate (rate);
            late.setRSFactor (room);
            // At 48 kHz and room 1 this is 1.4066, so modL1 must lie between 336 and about 363.
            const float factor = rate * room / 34125.0f;
            // Raised to the next prime: a little above the scaled length.
            EXPECT_GE (static_cast<double> (nominal (late.modL1)), std::floor (239.0 * factor)) << rate << " " << room;
            EXPECT_LE (static_cast<double> (nominal (late.modL1)), 239.0 * factor * 1.05 + 10.0) << rate << " " << room;
            EXPECT_GE (nominal (late.inputL[9]), 1);
            EXPECT_GE (late.dnestL.getsize2(), 1);
            EXPECT_GT (late.noisetable.size, 0);

            EarlyProbe early;
            early.setSampleRate (rate);
            early.setRSFactor (room);
            // The early tap line follows rate × room size directly, truncated: 0.0797 × 48000 + 10
            // = 3835.6 → 3835.
            EXPECT_EQ (early.tapLineL.getsize(), static_cast<std::int64_t> (0.0797f * (rate * room) + 10.0f));
        }
    }
}

// The input allpasses run in lanes only while they agree (plain reads, one depth and feedback); the
// engine keeps that answer rather than asking every pass, so every setting that moves it must renew it.
TEST (LateSizing, InputLanesFollowEverySetting)
{
    LateProbe late;
    bool seen[2] = {};
    const auto check = [&] (const char* what) {
        // The stored inputLanesFit must equal a fresh inputAllpassesAgree after every setter that
        // re-sizes or changes diffusion.
        EXPECT_EQ (late.inputLanesFit, late.inputAllpassesAgree()) << what;
        seen[late.inputAllpassesAgree() ? 1 : 0] = true;
    };
    check ("constructed");
    for (float rate : { 22050.0f, 48000.0f, 192000.0f })
    {
        late.setSampleRate (rate);
        check ("rate");
        for (float room : { 1.0f, 0.001f, 0.3f, 0.0001f })
        {
            late.setRSFactor (room);
            check ("room");
            // Changing the diffusion with the room size changes the feedback as well as the
            // lengths between checks.
            late.setidiffusion1 (room < 0.01f ? 0.5f : 0.78f);
            check ("diffusion");
        }
    }
    // Without both outcomes the equality checks could pass with a stored answer that never
    // changes.
    EXPECT_TRUE (seen[0] && seen[1]) << "the settings should reach both answers";
}

} // namespace
