// Engine base: length rules, rate and room-size handling, pre-delay and the wet/dry/width mix.
#include "fv3/revbase_f.h"
#include "fv3/slot_f.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace
{

/** The base with an empty processing step, counting its re-sizes. */
struct BaseEngine : fv3::revbase_f
{
    // Each call counts one re-size and then lets the base compute its factors, so a test can tell
    // which setters re-size and which leave the engine as it was.
    void setFsFactors() override
    {
        ++resizes;
        revbase_f::setFsFactors();
    }
    // Does nothing, so only the base's sizing and level bookkeeping is exercised.
    void processSamples (float*, float*, float*, float*, std::int64_t) noexcept override {}

    using revbase_f::dryL;
    using revbase_f::dryR;
    using revbase_f::wet1;
    using revbase_f::wet2;
    using revbase_f::wetL;
    using revbase_f::wetR;
    // Tests read this count before and after the setter under test rather than assuming a starting
    // value.
    int resizes = 0;
};

TEST (Revbase, Defaults)
{
    BaseEngine e;
    EXPECT_EQ (e.getSampleRate(), 48000.0f);
    EXPECT_EQ (e.getRSFactor(), 1.0f);
    EXPECT_EQ (e.getTotalFactorFs(), 48000.0f);
    EXPECT_EQ (e.getwetr(), 1.0f);
    EXPECT_EQ (e.getdryr(), 1.0f);
    EXPECT_EQ (e.getwet(), 0.0f);
    EXPECT_EQ (e.getdry(), 0.0f);
    EXPECT_EQ (e.getwidth(), 1.0f);
    EXPECT_TRUE (e.getPrimeMode());
    EXPECT_FALSE (e.getMuteOnChange());
    EXPECT_EQ (e.getReverbType(), 0u);
    EXPECT_EQ (e.getPreDelay(), 0.0f);
    EXPECT_EQ (e.wetL.getsize(), 0);
}

TEST (Revbase, LengthRules)
{
    struct Case
    {
        float length;
        float factor;
        bool prime;
        std::int64_t expected;
    };
    // Prime mode raises the scaled length to the next prime (240 → 241, 8 → 11, 239 × 1.4065934 =
    // 336.2 → 337). Without it the length is truncated (336). Every result is at least 1 (0.3 → 1,
    // 1 × 0.5 → 1).
    const Case cases[] = {
        { 239.0f, 1.0f, true, 239 },
        { 240.0f, 1.0f, true, 241 },
        { 1.0f, 0.5f, true, 1 },
        { 8.0f, 1.0f, true, 11 },
        { 2.0f, 1.0f, true, 2 },
        { 9.0f, 1.0f, true, 11 },
        { 239.0f, 1.4065934f, true, 337 },
        { 240.0f, 1.0f, false, 240 },
        { 8.0f, 1.0f, false, 8 },
        { 0.3f, 1.0f, false, 1 },
        { 1.0f, 0.5f, false, 1 },
        { 239.0f, 1.4065934f, false, 336 },
    };
    for (const auto& c : cases)
    {
        BaseEngine e;
        e.setPrimeMode (c.prime);
        EXPECT_EQ (e.p_ (c.length, c.factor), c.expected) << c.length << " x " << c.factor << (c.prime ? " prime" : "");
        // The integer overload must agree with the float one for whole lengths.
        EXPECT_EQ (e.p_ (static_cast<std::int64_t> (c.length), c.factor), e.p_ (static_cast<float> (static_cast<std::int64_t> (c.length)), c.factor));
        if (! c.prime)
        {
            // Outside prime mode p_ reduces to f_, the truncated scaled length.
            EXPECT_EQ (e.p_ (c.length, c.factor), e.f_ (c.length, c.factor));
        }
    }
    BaseEngine e;
    EXPECT_EQ (e.f_ (0.3f, 1.0f), 1);
    EXPECT_EQ (e.f_ (276.0f, 1.4065934f), 388);
    // NaN also falls to the minimum of one sample.
    EXPECT_EQ (e.f_ (std::numeric_limits<float>::quiet_NaN(), 1.0f), 1);
}

TEST (Revbase, LimFs2ClampsToHalfTheRate)
{
    struct Case
    {
        float in;
        float out;
    };
    // limFs2 clamps into 0 … half the 48 kHz rate, so 30000 becomes 24000 and −5 becomes 0.
    const Case cases[] = { { 30000.0f, 24000.0f }, { -5.0f, 0.0f }, { 1000.0f, 1000.0f }, { 24000.0f, 24000.0f } };
    BaseEngine e;
    for (const auto& c : cases)
        EXPECT_EQ (e.limFs2 (c.in), c.out) << c.in;
}

TEST (Revbase, InvalidRateOrFactorChangesNothing)
{
    BaseEngine e;
    e.setPreDelay (10.0f);
    const int before = e.resizes;
    // Zero, negative and non-finite values are each tried for both the rate and the room-size
    // factor.
    for (float bad : { 0.0f, -1.0f, -48000.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        e.setSampleRate (bad);
        e.setRSFactor (bad);
    }
    EXPECT_EQ (e.resizes, before);
    EXPECT_EQ (e.getSampleRate(), 48000.0f);
    EXPECT_EQ (e.getRSFactor(), 1.0f);
    // The 10 ms pre-delay is still 480 samples at the unchanged rate.
    EXPECT_EQ (e.wetL.getsize(), 480);

    e.setSampleRate (96000.0f);
    EXPECT_EQ (e.resizes, before + 1);
    EXPECT_EQ (e.wetL.getsize(), 960); // the pre-delay follows the rate
    // The total factor is rate × room size: 96000 × 0.5 = 48000.
    e.setRSFactor (0.5f);
    EXPECT_EQ (e.resizes, before + 2);
    EXPECT_EQ (e.getTotalFactorFs(), 48000.0f);
}

TEST (Revbase, WidthSplitsTheWetLevel)
{
    struct Case
    {
        float wetr;
        float width;
        float wet1;
        float wet2;
    };
    // The expected values follow wet1 = wetr·(1 + width)/2 and wet2 = wetr·(1 − width)/2; for
    // example wetr 0.5 with width 0.2 gives 0.3 and 0.2.
    const Case cases[] = { { 1.0f, 0.0f, 0.5f, 0.5f }, { 1.0f, 1.0f, 1.0f, 0.0f }, { 0.5f, 0.2f, 0.3f, 0.2f } };
    for (const auto& c : cases)
    {
        BaseEngine e;
        e.setwetr (c.wetr);
        e.setwidth (c.width);
        EXPECT_FLOAT_EQ (e.wet1, c.wet1);
        EXPECT_FLOAT_EQ (e.wet2, c.wet2);
    }
}

TEST (Revbase, LevelConversions)
{
    BaseEngine e;
    e.setwetr (0.0f);
    EXPECT_EQ (e.getwetr(), 0.0f);
    EXPECT_EQ (e.getwet(), 1.0f);
    // Decibels become a ratio: 10^(−6/20) ≈ 0.501187; a ratio of 0.1 reads back as −20 dB, and 0
    // dB is a ratio of 1.
    e.setwet (-6.0f);
    EXPECT_NEAR (e.getwetr(), 0.501187f, 1e-6f);
    e.setdryr (0.1f);
    EXPECT_NEAR (e.getdry(), -20.0f, 1e-5f);
    e.setdry (0.0f);
    EXPECT_EQ (e.getdryr(), 1.0f);
}

TEST (Revbase, PreDelayInWholeSamples)
{
    struct Case
    {
        float ms;
        std::int64_t samples;
        float reported;
    };
    // Milliseconds become whole samples at 48 kHz: 10 ms → 480. 0.03 ms is 1.44 samples, kept as
    // 1, and is reported back as that one sample, 1000/48000 ms.
    const Case cases[] = { { 10.0f, 480, 10.0f }, { 250.0f, 12000, 250.0f }, { 0.03f, 1, 1000.0f / 48000.0f } };
    for (const auto& c : cases)
    {
        BaseEngine e;
        e.setPreDelay (c.ms);
        EXPECT_EQ (e.getInitialDelay(), c.samples) << c.ms;
        EXPECT_EQ (e.wetL.getsize(), c.samples);
        EXPECT_EQ (e.wetR.getsize(), c.samples);
        EXPECT_FLOAT_EQ (e.getPreDelay(), c.reported);
        // The pre-delay adds no reported latency.
        EXPECT_EQ (e.getLatency(), 0);
    }
}

TEST (Revbase, PreDelayBackToZeroPassesThrough)
{
    BaseEngine e;
    e.setPreDelay (10.0f);
    // 0.48 samples at 48 kHz leaves no delay, so both wet delays go back to size 0.
    e.setPreDelay (0.01f); // less than one sample
    EXPECT_EQ (e.getInitialDelay(), 0);
    EXPECT_EQ (e.wetL.getsize(), 0);
    EXPECT_EQ (e.wetR.getsize(), 0);
    EXPECT_EQ (e.getPreDelay(), 0.0f);
}

TEST (Revbase, NegativeInitialDelayDelaysTheDryPath)
{
    BaseEngine e;
    e.setPreDelay (5.0f);
    // −100 samples moves the delay to the dry side and clears the wet one; the reported pre-delay
    // is −100/48 ≈ −2.083 ms.
    e.setInitialDelay (-100);
    EXPECT_EQ (e.dryL.getsize(), 100);
    EXPECT_EQ (e.dryR.getsize(), 100);
    EXPECT_EQ (e.wetL.getsize(), 0);
    EXPECT_NEAR (e.getPreDelay(), -2.083f, 0.001f);
    // A positive value moves it back: the dry delays empty and the wet ones take 50 samples.
    e.setInitialDelay (50);
    EXPECT_EQ (e.dryL.getsize(), 0);
    EXPECT_EQ (e.wetL.getsize(), 50);
}

TEST (Revbase, PrintConfig)
{
    BaseEngine e;
    testing::internal::CaptureStderr();
    e.printconfig();
    EXPECT_EQ (testing::internal::GetCapturedStderr(),
               "*** revbase config ***\nFs = 48000.000000[Hz]\nWet 1.000000 Dry 1.000000 Width 1.000000\n");
}

TEST (SlotF, AllocatesAlignedZeroedChannels)
{
    fv3::slot_f s;
    // With one channel, L and R point at the same 32-byte aligned, zeroed buffer.
    s.alloc (100, 1);
    EXPECT_EQ (s.size, 100);
    EXPECT_EQ (s.channels, 1);
    EXPECT_EQ (s.L, s.R);
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (s.L) % 32, 0u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ (s.L[i], 0.0f);
    s.L[5] = 3.0f;
    s.mute();
    EXPECT_EQ (s.L[5], 0.0f);

    // Re-allocating with two channels gives R its own buffer, the second entry of c.
    s.alloc (64, 2);
    EXPECT_NE (s.L, s.R);
    EXPECT_EQ (s.R, s.c[1]);
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (s.R) % 32, 0u);
}

TEST (SlotF, AllocationFailureReleasesEverything)
{
    fv3::slot_f s;
    s.alloc (16, 1);
    const std::int64_t huge = std::numeric_limits<std::int64_t>::max() / 2;
    testing::internal::CaptureStderr();
    // A size that cannot be allocated throws bad_alloc after writing a message to stderr. It
    // leaves the slot empty with null pointers rather than keeping the old 16 samples.
    EXPECT_THROW (s.alloc (huge, 1), std::bad_alloc);
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "slot::alloc(" + std::to_string (huge) + ", 1) bad_alloc\n");
    EXPECT_EQ (s.size, 0);
    EXPECT_EQ (s.channels, 0);
    EXPECT_EQ (s.L, nullptr);
    EXPECT_EQ (s.c, nullptr);
}

} // namespace
