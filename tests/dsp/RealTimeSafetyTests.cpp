/*
 * Checks that the post-reverb and input stages, and the reverb bench, behave safely for real-time
 * use: no allocations while knobs move and block sizes vary, recovery after NaN or infinite
 * samples, and bounded output at several sample rates. Stages owns one of each filter and prepares
 * them all for 48 kHz stereo with a 512-sample block. Its process method sets the cutoffs and
 * amounts from two values and then runs the filters in a fixed order on the wet buffer, using the
 * dry buffer only in the ducker. Each test builds fresh objects, so no state carries over between
 * tests.
 */
#include "AllocationCounter.h"
#include "ReverbTestBench.h"
#include "SignalHelpers.h"
#include "dsp/AirEQ.h"
#include "dsp/AnalogWarmth.h"
#include "dsp/CutEQ.h"
#include "dsp/FocusDucker.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int preparedBlock = 512;

/** The post-reverb and input stages of the chain, prepared like the processor prepares them. */
struct Stages
{
    // Every stage is prepared here, before any test creates its allocation counter, so any memory
    // taken by prepare falls outside what the tests count.
    Stages()
    {
        ducker.prepare (sampleRate, 2);
        air.prepare (sampleRate, 2);
        warmth.prepare (sampleRate, 2, preparedBlock);
        inHiCut.prepare (sampleRate, 2, preparedBlock);
        inLoCut.prepare (sampleRate, 2, preparedBlock);
        eqHiCut.prepare (sampleRate, 2, preparedBlock);
        eqLoCut.prepare (sampleRate, 2, preparedBlock);
    }

    /** One block the way the processor runs the stages, with the knobs at the given settings. */
    void process (juce::AudioBuffer<float>& wet, const juce::AudioBuffer<float>& dry, float cut, float amount)
    {
        // All four cutoffs come from the one value. With cut = 270: the input high cut sits at
        // 19730 Hz, the input low cut at 270 Hz, the EQ high cut at 10270 Hz and the EQ low cut at
        // 135 Hz.
        inHiCut.setCutoff (20000.0f - cut);
        inLoCut.setCutoff (cut);
        eqHiCut.setCutoff (10000.0f + cut);
        eqLoCut.setCutoff (cut * 0.5f);
        // Low cuts run before high cuts, and the input pair runs before the EQ pair. The ducker,
        // air and warmth then see the filtered wet signal.
        inLoCut.processBlock (wet);
        inHiCut.processBlock (wet);
        eqLoCut.processBlock (wet);
        eqHiCut.processBlock (wet);
        ducker.process (wet, dry, amount, 10.0f + amount);
        // The amounts are set just before each block, so a changed knob takes effect in the same
        // block.
        air.setAmount (amount);
        warmth.setAmount (amount);
        air.processBlock (wet);
        // Warmth is skipped when it reports itself disabled, so at some amounts that stage does no
        // work at all.
        if (warmth.isEnabled())
            warmth.processBlock (wet);
    }

    // The first template argument is the sample type. The second argument separates the high-cut
    // pair (false) from the low-cut pair (true), as the setCutoff formulas in process show.
    CutEQ<float, false> inHiCut, eqHiCut;
    CutEQ<float, true> inLoCut, eqLoCut;
    FocusDucker ducker;
    AirEQ<float> air;
    AnalogWarmth<float> warmth;
};

// The 2000-sample wet and dry buffers are the backing store. Each block only views their first n
// samples, so no buffer is resized inside the counted loop.
TEST (RealTimeSafety, StagesAllocateNothingWhileTheirCutoffsGainsAndDrivesGlide)
{
    Stages stages;
    juce::AudioBuffer<float> wet (2, 2000), dry (2, 2000);
    dsptest::fillSine (dry, 300.0, sampleRate, 0.5f);

    // Block size cycles with b % 4, the cut with b % 7 and the amount with b % 5. For b = 5 this
    // gives n = 1, cut = 270 and amount = 0. Over the 200 blocks every pairing of size, cut and
    // amount changes often.
    const int blockSizes[] = { preparedBlock, 1, 100, 2000 }; // 2000 exceeds the prepared size
    const float amounts[] = { 0.0f, 100.0f, 35.0f, 0.05f, 70.0f };

    // The counter is created after all setup is done. The expectation at the end therefore covers
    // only the processing loop.
    auralith::test::ScopedAllocationCounter allocations;

    for (int b = 0; b < 200; ++b)
    {
        const auto n = blockSizes[b % 4];
        // Wraps the existing channel pointers with a length of n, so a different block size needs
        // no new storage.
        juce::AudioBuffer<float> wetBlock (wet.getArrayOfWritePointers(), 2, n);
        const juce::AudioBuffer<float> dryBlock (dry.getArrayOfWritePointers(), 2, n);
        // The wet sine restarts at phase 0 in every block. Only the absence of allocations is
        // tested here, not continuity.
        dsptest::fillSine (wetBlock, 1000.0, sampleRate, 0.5f);
        stages.process (wetBlock, dryBlock, 20.0f + 50.0f * (float) (b % 7), amounts[b % 5]);
    }

    EXPECT_EQ (allocations.count(), 0u);
}

// Each of NaN, +inf and -inf is tried on a fresh chain. The value goes into wet channel 0 at
// sample 10 and dry channel 1 at sample 20, so it reaches both the filters and the ducker's dry
// input.
TEST (RealTimeSafety, StagesRecoverFromNonFiniteInput)
{
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };

    for (auto value : bad)
    {
        Stages stages;
        juce::AudioBuffer<float> wet (2, preparedBlock), dry (2, preparedBlock);

        dsptest::fillSine (wet, 1000.0, sampleRate, 0.5f);
        dsptest::fillSine (dry, 300.0, sampleRate, 0.5f);
        wet.setSample (0, 10, value);
        dry.setSample (1, 20, value);
        stages.process (wet, dry, 500.0f, 60.0f);

        // Four clean blocks follow, continuing both sines at offsets 512, 1024, 1536 and 2048.
        // Only the last block is checked: it must be finite and still carry the 1000 Hz signal, so
        // the bad value cannot have left the state stuck at NaN or at silence.
        for (int b = 0; b < 4; ++b)
        {
            dsptest::fillSine (wet, 1000.0, sampleRate, 0.5f, (b + 1) * preparedBlock);
            dsptest::fillSine (dry, 300.0, sampleRate, 0.5f, (b + 1) * preparedBlock);
            stages.process (wet, dry, 500.0f, 60.0f);
        }
        EXPECT_TRUE (dsptest::allFinite (wet)) << value;
        EXPECT_GT (dsptest::peakOf (wet), 1.0e-3f) << value << ": the chain still passes signal";
    }
}

TEST (RealTimeSafety, StagesStayFiniteAtEverySampleRate)
{
    // The sine runs at 0.45 of each rate, just under Nyquist: 9922.5 Hz at 22050 and 86400 Hz at
    // 192000. At 22050 and 32000 the 20 kHz high-cut setting also lies above Nyquist.
    for (auto rate : { 22050.0, 32000.0, 44100.0, 88200.0, 192000.0 })
    {
        CutEQ<float, false> hiCut;
        CutEQ<float, true> loCut;
        AirEQ<float> air;
        AnalogWarmth<float> warmth;
        hiCut.prepare (rate, 2, 256);
        loCut.prepare (rate, 2, 256);
        air.prepare (rate, 2);
        warmth.prepare (rate, 2, 256);
        hiCut.setCutoff (20000.0f);
        loCut.setCutoff (20.0f);

        juce::AudioBuffer<float> block (2, 256);
        // 400 blocks of 256 samples give 102400 samples per rate. Air and warmth are set to 100
        // every block. The final block must be finite and peak below 2, twice the input amplitude.
        for (int b = 0; b < 400; ++b)
        {
            dsptest::fillSine (block, 0.45 * rate, rate, 1.0f, b * 256);
            hiCut.processBlock (block);
            loCut.processBlock (block);
            air.setAmount (100.0f);
            air.processBlock (block);
            warmth.setAmount (100.0f);
            warmth.processBlock (block);
        }
        EXPECT_TRUE (dsptest::allFinite (block)) << rate;
        EXPECT_LT (dsptest::peakOf (block), 2.0f) << rate;
    }
}

TEST (RealTimeSafety, ReverbAllocatesNothingInSteadyStateOrForKnobsOtherThanRoomSizeAndPreDelay)
{
    dsptest::ReverbTestBench bench;
    // The warm-up runs outside the counter: two standard blocks, then one 3000-sample block. After
    // that, the later 3000-sample runs can reuse buffers that are already that large.
    bench.runBlocks (2, 0.5f); // the first application sizes the engines for the room
    bench.run (0.5f, 3000); // and the bench's own buffers grow once

    auralith::test::ScopedAllocationCounter allocations;
    // Settings change on b = 0, 4, 8 and so on up to 36. Block sizes alternate between the bench's
    // block size and 3000. For b = 36: decay 4.6, width 0.72, high damping 6600 Hz, low damping
    // 460 Hz and early level 0.28. The edit never touches room size or pre-delay.
    for (int b = 0; b < 40; ++b)
    {
        if (b % 4 == 0)
            bench.change ([b] (auto& s) {
                s.decay = 1.0f + 0.1f * (float) b;
                s.width = 0.02f * (float) b;
                s.diffusion = 0.01f * (float) b;
                s.modRate = 0.1f * (float) b;
                s.modDepth = 0.005f * (float) b;
                s.dampingHiFreq = 3000.0f + 100.0f * (float) b;
                s.dampingLoFreq = 100.0f + 10.0f * (float) b;
                s.dampingHiMult = 0.02f * (float) b;
                s.dampingLoMult = 0.01f * (float) b;
                s.earlySend = 0.02f * (float) b;
                s.earlyLvl = 1.0f - 0.02f * (float) b;
                s.lateLvl = 0.5f;
            });
        bench.run (0.5f, b % 2 == 0 ? dsptest::ReverbTestBench::blockSize : 3000);
    }

    EXPECT_EQ (allocations.count(), 0u);
}
} // namespace
