#include "AllocationCounter.h"
#include "ReverbTestBench.h"
#include "SignalHelpers.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using dsptest::ReverbTestBench;

TEST (AuralithDSP, WorksInChunksOfAtMost1024Samples)
{
    struct Case
    {
        int samples, chunks;
    };
    // The modulation-rate glide advances once per chunk: 960 steps to 1 Hz at 48 kHz.
    const Case cases[] = { { 1, 1 }, { 1024, 1 }, { 1025, 2 }, { 2500, 3 } };

    for (const auto& c : cases)
    {
        ReverbTestBench bench;
        bench.change ([] (auto& s) { s.modRate = 1.0f; });
        bench.run (0.5f, c.samples);
        EXPECT_NEAR (bench.dsp.lateReverb.getlfofreq(), (float) c.chunks / 960.0f, 1.0e-6f) << c.samples;
    }
}

TEST (AuralithDSP, OneLongBlockEqualsItsChunksProcessedOneByOne)
{
    ReverbTestBench whole, pieces;
    whole.run (0.5f, 2500);

    juce::AudioBuffer<float> joined (2, 2500);
    int offset = 0;
    for (auto n : { 1024, 1024, 452 })
    {
        pieces.input.setSize (2, n);
        for (int ch = 0; ch < 2; ++ch)
            pieces.input.copyFrom (ch, 0, whole.input, ch, offset, n);
        pieces.output.setSize (2, n);
        pieces.dsp.process (pieces.input, pieces.output, n);
        for (int ch = 0; ch < 2; ++ch)
            joined.copyFrom (ch, offset, pieces.output, ch, 0, n);
        offset += n;
    }

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 2500; ++i)
            ASSERT_EQ (whole.output.getSample (ch, i), joined.getSample (ch, i)) << "channel " << ch << ", sample " << i;
}

// The late reverb's modulation of a block's first pass, formed before the block by another loop
// (startBlock, as the processor forms it in the input cuts' loop), gives the block's own output: over
// blocks of every size, settings and a mute request arriving between them.
TEST (AuralithDSP, ModulationFormedBeforeTheBlockChangesNothing)
{
    ReverbTestBench plain, ahead;
    const int sizes[] = { 256, 1, 64, 300, 1024, 2500, 7, 256, 4096, 128 };
    int block = 0, formed = 0;
    for (int round = 0; round < 4; ++round)
        for (const int n : sizes)
        {
            if (block % 3 == 1)
                for (auto* bench : { &plain, &ahead })
                    bench->change ([block] (auto& s) {
                        s.modRate = 0.1f + 0.3f * (float) (block % 7);
                        s.modDepth = 0.2f * (float) (block % 5);
                        s.width = 0.1f * (float) (block % 9);
                    });
            if (block == 17)
                for (auto* bench : { &plain, &ahead })
                    bench->dsp.requestMute();

            plain.run (block % 4 == 3 ? 0.0f : 0.5f, n);

            ahead.input.makeCopyOf (plain.input);
            ahead.output.setSize (2, n, false, false, true);
            auto frames = ahead.dsp.startBlock (n);
            formed += frames.count > 0 ? 1 : 0;
            for (int i = 0; i < n; ++i)
                frames (i);
            ahead.dsp.process (ahead.input, ahead.output, n, frames);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (plain.output.getSample (ch, i), ahead.output.getSample (ch, i))
                        << "block " << block << " of " << n << ", channel " << ch << ", sample " << i;
            ++block;
        }
    // Most blocks' modulation was formed ahead (not where the oscillators renormalise).
    EXPECT_GT (formed, block / 2);
}

TEST (AuralithDSP, MapsTheDampingAmountsToBandGains)
{
    struct Case
    {
        float hiMult, loMult, highBandGain, lowBandGain;
    };
    const Case cases[] = {
        { 0.0f, 0.0f, 1.0f, 1.0f },
        { 1.0f, 1.0f, 0.1f, 0.31623f },
        { 0.5f, 0.25f, 0.31623f, 0.74989f },
    };

    for (const auto& c : cases)
    {
        ReverbTestBench bench;
        bench.change ([&] (auto& s) {
            s.dampingHiMult = c.hiMult;
            s.dampingLoMult = c.loMult;
        });
        bench.run();
        EXPECT_NEAR (bench.dsp.getHighBandGain(), c.highBandGain, 1.0e-5f) << c.hiMult;
        EXPECT_NEAR (bench.dsp.getLowBandGain(), c.lowBandGain, 1.0e-5f) << c.loMult;
    }
}

TEST (AuralithDSP, LimitsAndMapsSettingsIntoTheEngines)
{
    ReverbTestBench bench;
    bench.change ([] (auto& s) {
        s.decay = 0.05f;
        s.preDelay = 300.0f;
        s.modDepth = 0.3f;
        s.diffusion = 0.6f;
        s.roomSize = 1.0f;
    });
    bench.run();
    auto& late = bench.dsp.lateReverb;
    EXPECT_FLOAT_EQ (late.getdecaytime(), 0.1f);
    EXPECT_FLOAT_EQ (bench.dsp.earlyReflections.getPreDelay(), 250.0f);
    EXPECT_FLOAT_EQ (late.getlfodepth(), 0.3f) << "the modulation depth drives the late reverb's LFO";
    EXPECT_FLOAT_EQ (late.getidiffusion1(), 0.57f);
    EXPECT_FLOAT_EQ (late.getcrossdiffusion(), 0.57f);
    EXPECT_FLOAT_EQ (late.getRSFactor(), 0.95f);
    EXPECT_FLOAT_EQ (bench.dsp.earlyReflections.getRSFactor(), 1.0f);
    EXPECT_FLOAT_EQ (late.getbassallpassfreq(), 200.0f);
}

TEST (AuralithDSP, JittersTheModulationLessAtHigherRates)
{
    struct Case
    {
        float modRate, lfoJitter;
    };
    const Case cases[] = { { 0.01f, 0.025f }, { 0.05f, 0.025f }, { 2.525f, 0.0135f }, { 5.0f, 0.002f }, { 9.0f, 0.002f } };

    for (const auto& c : cases)
    {
        ReverbTestBench bench;
        bench.change ([&] (auto& s) { s.modRate = c.modRate; });
        bench.run();
        EXPECT_NEAR (bench.dsp.lateReverb.getlfojitter(), c.lfoJitter, 1.0e-6f) << c.modRate;
        EXPECT_NEAR (bench.dsp.lateReverb.getfeedbackjitter(), c.lfoJitter * 1.618f, 1.0e-6f) << c.modRate;
    }
}

TEST (AuralithDSP, WidthSetsTheCrossMixThroughAGlide)
{
    struct Case
    {
        float width, crossmixAfterOneChunk;
    };
    // 480 steps at 48 kHz, one per chunk.
    const Case cases[] = { { 1.0f, 0.0f }, { 0.0f, 1.0f / 480.0f }, { 2.0f, 0.0f } };

    for (const auto& c : cases)
    {
        ReverbTestBench bench;
        bench.change ([&] (auto& s) { s.width = c.width; });
        bench.run();
        EXPECT_NEAR (bench.dsp.lateReverb.getcrossmix(), c.crossmixAfterOneChunk, 1.0e-7f) << c.width;
    }
}

TEST (AuralithDSP, NeverLetsTheWetSignalPastTheRunawayGuard)
{
    // An input far beyond full scale drives the output into the guard and no further.
    ReverbTestBench bench;
    bench.change ([] (auto& s) {
        s.earlyLvl = 1.0f;
        s.lateLvl = 1.0f;
    });
    auto peak = 0.0f;
    for (int b = 0; b < 20; ++b)
    {
        bench.run (1.0e4f);
        peak = std::max (peak, dsptest::peakOf (bench.output));
    }
    EXPECT_EQ (peak, AuralithDSP::outputLimit);
}

// A knob other than the room size must reach the running reverb without cutting its tail: the
// block after the change sounds like the same block of an untouched reverb.
TEST (AuralithDSP, TurningAKnobKeepsTheTailGoing)
{
    struct Case
    {
        const char* what;
        std::function<void (RoomSettings&)> edit;
    };
    const Case cases[] = {
        { "decay", [] (auto& s) { s.decay = 3.0f; } },
        { "diffusion", [] (auto& s) { s.diffusion = 0.3f; } },
        { "width", [] (auto& s) { s.width = 0.5f; } },
        { "damping frequency", [] (auto& s) { s.dampingHiFreq = 8000.0f; } },
        { "modulation rate", [] (auto& s) { s.modRate = 2.0f; } },
        { "modulation depth", [] (auto& s) { s.modDepth = 0.1f; } },
        { "early send", [] (auto& s) { s.earlySend = 0.5f; } },
        { "only the version", [] (auto&) {} },
    };

    for (const auto& c : cases)
    {
        ReverbTestBench reference, turned;
        for (auto* bench : { &reference, &turned })
        {
            bench->change ([] (auto& s) { s.decay = 5.0f; });
            bench->runBlocks (12, 0.5f); // a quarter of a second of noise …
            bench->runBlocks (24); // … then half a second of its tail
        }

        turned.change (c.edit);
        auralith::test::ScopedAllocationCounter allocations;
        const auto after = turned.run();
        EXPECT_EQ (allocations.count(), 0u) << c.what << ": a knob change allocates nothing";

        const auto untouched = reference.run();
        ASSERT_GT (untouched, 1.0e-3f);
        EXPECT_GT (after / untouched, 0.9f) << c.what;
        EXPECT_LT (after / untouched, 1.1f) << c.what;
    }
}

TEST (AuralithDSP, ANewRoomSizeResizesBothEngines)
{
    ReverbTestBench bench;
    bench.change ([] (auto& s) { s.roomSize = 0.5f; });
    bench.runBlocks (2, 0.5f);
    EXPECT_FLOAT_EQ (bench.dsp.lateReverb.getRSFactor(), 0.6f);
    EXPECT_FLOAT_EQ (bench.dsp.earlyReflections.getRSFactor(), 0.56f);

    bench.change ([] (auto& s) { s.roomSize = 0.25f; });
    auralith::test::ScopedAllocationCounter allocations;
    bench.run (0.5f);
    EXPECT_GT (allocations.count(), 0u) << "the delay lines are re-sized";
    EXPECT_FLOAT_EQ (bench.dsp.lateReverb.getRSFactor(), 0.425f);
    EXPECT_FLOAT_EQ (bench.dsp.earlyReflections.getRSFactor(), 0.34f);
}

TEST (AuralithDSP, AMuteRequestSilencesTheTailAtTheNextBlock)
{
    ReverbTestBench bench;
    bench.change ([] (auto& s) { s.decay = 5.0f; });
    bench.runBlocks (12, 0.5f);
    const auto tail = bench.run();
    bench.dsp.requestMute();
    const auto muted = bench.run();
    // What is left is the decay of the early engine's output filters, which a mute keeps.
    EXPECT_LT (muted, tail * 0.05f);
}

// Huge finite input leaves huge finite states, which the runaway guard holds at its limit; a new
// preparation (a new rate, or the same) clears all of them, so silence in gives silence out.
TEST (AuralithDSP, PreparationClearsWhatHugeInputLeftInTheEngines)
{
    for (auto newRate : { 48000.0, 135915.0 })
    {
        ReverbTestBench bench;
        bench.runBlocks (2, 1.0e30f);
        ASSERT_EQ (dsptest::peakOf (bench.output), AuralithDSP::outputLimit) << "the engines hold huge states";

        bench.dsp.prepare (newRate);
        for (int b = 0; b < 4; ++b)
        {
            bench.run();
            EXPECT_EQ (dsptest::peakOf (bench.output), 0.0f) << newRate << " Hz, block " << b;
        }
    }
}

TEST (AuralithDSP, RecoversFromNonFiniteInputAndSettings)
{
    ReverbTestBench bench;
    bench.runBlocks (4, 0.5f);

    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), 1.0e30f, 3.0e38f };
    for (auto value : bad)
    {
        bench.input.setSize (2, ReverbTestBench::blockSize);
        bench.input.clear();
        bench.input.setSample (0, 100, value);
        bench.input.setSample (1, 200, value);
        bench.dsp.process (bench.input, bench.output, ReverbTestBench::blockSize);
        EXPECT_TRUE (dsptest::allFinite (bench.output)) << value;
    }

    bench.change ([] (auto& s) {
        s.decay = std::numeric_limits<float>::quiet_NaN();
        s.width = std::numeric_limits<float>::infinity();
        s.dampingHiFreq = std::numeric_limits<float>::quiet_NaN();
        s.earlyLvl = std::numeric_limits<float>::quiet_NaN();
    });
    for (int b = 0; b < 10; ++b)
    {
        bench.run (0.5f);
        EXPECT_TRUE (dsptest::allFinite (bench.output)) << "block " << b;
    }
    EXPECT_GT (bench.rms(), 1.0e-3f) << "the reverb still sounds";
}

// A square wave at nearly the largest float overflows the high damping band of the late output; the
// bands (which run in the late reverb's output loop) must not keep what the overflow left in them:
// once the short tail has died away the output falls silent instead of staying at the guard.
TEST (AuralithDSP, AnOverflowingDampingBandRecovers)
{
    ReverbTestBench bench;
    bench.change ([] (auto& s) {
        s.earlyLvl = 0.0f;
        s.lateLvl = 1.0f;
        s.decay = 0.1f;
    });
    constexpr int n = ReverbTestBench::blockSize;
    for (int b = 0; b < 8; ++b)
    {
        for (int i = 0; i < n; ++i)
        {
            const float v = ((b * n + i) / 32) % 2 == 0 ? 3.0e38f : -3.0e38f; // 750 Hz
            bench.input.setSample (0, i, v);
            bench.input.setSample (1, i, -v);
        }
        bench.dsp.process (bench.input, bench.output, n);
        ASSERT_TRUE (dsptest::allFinite (bench.output)) << "block " << b;
    }
    bench.runBlocks (200, 0.0f);
    EXPECT_EQ (dsptest::peakOf (bench.output), 0.0f);
}

TEST (AuralithDSP, StaysFiniteAndAudibleAtEverySampleRate)
{
    for (auto sampleRate : { 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        ReverbTestBench bench (sampleRate);
        bench.change ([] (auto& s) {
            s.dampingHiFreq = 20000.0f;
            s.dampingLoFreq = 1000.0f;
            s.decay = 6.0f;
            s.roomSize = 1.0f;
        });
        auto finite = true;
        for (int b = 0; b < 40; ++b)
        {
            bench.run (b < 20 ? 0.5f : 0.0f);
            finite = finite && dsptest::allFinite (bench.output);
        }
        EXPECT_TRUE (finite) << sampleRate;
        EXPECT_GT (bench.rms(), 1.0e-4f) << sampleRate << ": a tail follows the input";
        EXPECT_LE (dsptest::peakOf (bench.output), AuralithDSP::outputLimit) << sampleRate;
    }
}

TEST (AuralithDSP, ProducesSilenceBeforePreparation)
{
    AuralithDSP dsp;
    juce::AudioBuffer<float> in (2, 64), out (2, 64);
    in.clear();
    in.setSample (0, 0, 1.0f);
    out.setSample (0, 3, 5.0f);
    dsp.process (in, out, 64);
    EXPECT_EQ (dsptest::peakOf (out), 0.0f);
}
} // namespace
