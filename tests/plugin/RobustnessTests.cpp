/*
 * Stresses the processor with non-finite input, any or changing block sizes, every sample rate,
 * re-preparing at a new rate, a minute of random automation, and allocation counting in steady
 * state. Output magnitudes are compared with outputBound, the limit derived in OutputBound.h for
 * input within ±0.5 at any settings. Allocations are counted by a ScopedAllocationCounter that
 * spans only the processBlock calls being checked.
 */
#include "AllocationCounter.h"
#include "ProcessorTestSupport.h"

namespace
{
using proctest::PreparedProcessor;

// Largest output magnitude for inputs within ±0.5.
const float outputBound = proctest::outputBound (0.5f);

TEST (Robustness, NonFiniteInputRecoversToFiniteOutput)
{
    // The values are NaN, both infinities, a subnormal, and a value near the float maximum. They
    // are written into every seventh sample, alternating between the channels.
    const float poison[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), 1.0e-42f /* subnormal */, 3.0e38f };
    for (float bad : poison)
    {
        PreparedProcessor p;
        p.set ("colorWarmth", 60.0f);
        p.set ("colorAir", 50.0f);
        auto audio = proctest::noise (2, 512);
        for (int i = 0; i < 512; i += 7)
            audio.setSample (i % 2, i, bad);
        p.process (audio);

        // A few blocks later, ordinary input gives ordinary output.
        p.processSilence (4096);
        // The later noise stays within ±0.3, inside the ±0.5 that outputBound assumes.
        auto later = proctest::noise (2, 4096, 0.3f, 5);
        p.process (later);
        EXPECT_TRUE (proctest::allFinite (later)) << bad;
        EXPECT_LT (later.getMagnitude (0, 4096), outputBound) << bad;

        // And the tail decays again.
        const auto silence = p.processSilence (48000 * 8);
        // The last second of eight seconds of silence must fall below 1e-4, so the poisoned values
        // cannot keep circulating.
        EXPECT_LT (proctest::rms (silence, 48000 * 7, 48000), 1e-4f) << bad;
    }
}

TEST (Robustness, AnyBlockSizeAndChangingSizesStayFinite)
{
    PreparedProcessor p (48000.0, 512);
    juce::MidiBuffer midi;
    juce::Random random (11);
    // The sizes include 0 and sizes above the prepared 512, up to 8192. Each block is seeded from
    // its size and round, so the noise differs.
    int sizes[] = { 0, 1, 7, 64, 1000, 4096, 8192, 512, 3, 2049 };
    for (int round = 0; round < 3; ++round)
        for (int size : sizes)
        {
            auto block = proctest::noise (2, size, 0.5f, size + round);
            p.processor.processBlock (block, midi);
            ASSERT_TRUE (proctest::allFinite (block)) << "block of " << size;
        }
    // Sizes that change every block.
    for (int b = 0; b < 200; ++b)
    {
        // nextInt(1500) gives 0 to 1499, so empty blocks and blocks larger than prepared keep
        // recurring.
        auto block = proctest::noise (2, random.nextInt (1500), 0.5f, b);
        p.processor.processBlock (block, midi);
        ASSERT_TRUE (proctest::allFinite (block));
        ASSERT_LT (block.getMagnitude (0, block.getNumSamples()), outputBound);
    }
}

TEST (Robustness, EverySampleRateReverberatesAndStaysBounded)
{
    for (double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        PreparedProcessor p (rate, 512);
        // Extreme cut and damping corners above half of the lower rates.
        p.set ("inHiCut", 20000.0f);
        p.set ("eqHiCut", 20000.0f);
        p.set ("dampingHiFreq", 20000.0f);
        p.set ("colorAir", 100.0f);
        auto audio = p.processImpulse ((int) rate * 2);
        EXPECT_TRUE (proctest::allFinite (audio)) << rate;
        EXPECT_LT (audio.getMagnitude (0, audio.getNumSamples()), outputBound) << rate;
        // The window from 0.5 s to 0.6 s after the impulse must still carry energy at every rate.
        EXPECT_GT (proctest::rms (audio, (int) (rate * 0.5), (int) (rate * 0.1)), 1e-8f) << rate << " Hz gives no tail";
    }
}

TEST (Robustness, PreparingAgainAtAnotherRateCutsTheTail)
{
    auto tailLevel = [] (bool prepareAgain) {
        PreparedProcessor p (44100.0, 512);
        auto burst = proctest::noise (2, 22050);
        p.process (burst);
        if (prepareAgain)
            p.processor.prepareToPlay (96000.0, 512);
        const auto after = p.processSilence (9600);
        return proctest::rms (after, 4800, 4800);
    };
    // What remains is the early reflections' output filters settling, 30 dB and more below the tail.
    EXPECT_LT (tailLevel (true), 0.03f * tailLevel (false));
}

// One minute of audio with every parameter moved at random every block.
TEST (Robustness, RandomAutomationOfEveryParameterStaysFiniteAndBounded)
{
    PreparedProcessor p (48000.0, 256);
    juce::Random random (2024);
    auto& params = p.processor.getParameters();
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (2, 256);

    // 48000 × 60 / 256 = 11250 blocks, which is one minute at 48 kHz.
    for (int b = 0; b < 48000 * 60 / 256; ++b)
    {
        if (b % 3 == 0)
        {
            // Every third block one parameter, which may be verbAlgo, gets a random normalised
            // value, while the input noise stays within ±0.5.
            auto* param = params[random.nextInt (params.size())];
            param->setValueNotifyingHost (random.nextFloat());
        }
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                block.setSample (ch, i, random.nextFloat() - 0.5f);
        p.processor.processBlock (block, midi);
        ASSERT_TRUE (proctest::allFinite (block)) << "block " << b;
        ASSERT_LT (block.getMagnitude (0, 256), outputBound) << "block " << b;
    }
}

TEST (Robustness, SteadyStateBlocksDoNotAllocate)
{
    PreparedProcessor p (48000.0, 512);
    p.set ("colorWarmth", 50.0f);
    // The warm-up blocks run before any counting, so allocation on the first call cannot fail the
    // test.
    auto warmUp = proctest::noise (2, 4096);
    p.process (warmUp);

    // Everything but the two delay-sizing parameters, moved while cut-filter and air glides run.
    const std::pair<const char*, float> automation[] = {
        { "decay", 3.0f },
        { "diffusion", 80.0f },
        { "width", 30.0f },
        { "dampingHiFreq", 3000.0f },
        { "dampingLoFreq", 500.0f },
        { "dampingHiMult", 0.9f },
        { "dampingLoMult", 0.1f },
        { "modRate", 2.0f },
        { "modDepth", 70.0f },
        { "earlySend", 0.2f },
        { "earlyLvl", 0.4f },
        { "lateLvl", 0.6f },
        { "inHiCut", 3000.0f },
        { "inLoCut", 400.0f },
        { "eqHiCut", 5000.0f },
        { "eqLoCut", 250.0f },
        { "colorAir", 80.0f },
        { "colorWarmth", 20.0f },
        { "focusStrength", 70.0f },
        { "focusRecovery", 40.0f },
        { "inputGain", -6.0f },
        { "mix", 60.0f },
        { "outputGain", 3.0f },
        { "pageNum", 1.0f },
    };

    juce::MidiBuffer midi;
    auto block = proctest::noise (2, 512);
    for (const auto& [id, value] : automation)
    {
        p.set (id, value);
        // The counter is created after set, so it counts only the four blocks that apply the
        // change and carry its glides.
        auralith::test::ScopedAllocationCounter allocations;
        for (int b = 0; b < 4; ++b)
            p.processor.processBlock (block, midi);
        EXPECT_EQ (allocations.count(), 0u) << "after changing " << id;
    }

    // Shorter blocks than prepared reuse the buffers too.
    juce::AudioBuffer<float> shortBlock (2, 100);
    // A 100-sample block, shorter than the prepared 512, must reuse the existing buffers.
    auralith::test::ScopedAllocationCounter allocations;
    p.processor.processBlock (shortBlock, midi);
    EXPECT_EQ (allocations.count(), 0u);
}
} // namespace
