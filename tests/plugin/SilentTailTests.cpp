// On a host's audio thread, which may run without flush-to-zero, the processor still keeps
// subnormal numbers out of every stage, and once the tail has decayed silence in gives exact
// zeros out.
#include "AllocationCounter.h"
#include "FloatModeScope.h"
#include "ProcessorTestSupport.h"

namespace
{
using proctest::PreparedProcessor;


TEST (SilentTail, SilenceAfterSoundBecomesExactZerosOnAThreadWithoutFlushToZero)
{
    constexpr int blockSize = 256;
    constexpr int secondsOfSilence = 60;
    struct Case
    {
        int preset;
        float warmth, air;
    };
    // The default room, the longest one, warmth and air on.
    for (const auto& c : { Case { 1, 0.0f, 0.0f }, Case { 14, 0.0f, 0.0f }, Case { 1, 50.0f, 0.0f }, Case { 7, 50.0f, 60.0f } })
    {
        PreparedProcessor p (48000.0, blockSize);
        p.set ("verbAlgo", (float) c.preset);
        p.set ("colorWarmth", c.warmth);
        p.set ("colorAir", c.air);

        // Preparation may switch flushing on for its own thread; the host's audio thread is another.
        auralith::test::FloatModeScope hostThread (false);

        auto sound = proctest::noise (2, 48000, 0.25f);
        p.process (sound);

        juce::MidiBuffer midi;
        juce::AudioBuffer<float> block (2, blockSize);
        // Clearing the decayed tail happens on the audio thread too.
        auralith::test::ScopedAllocationCounter allocations;
        int lastNonZeroBlock = -1;
        const int numBlocks = secondsOfSilence * 48000 / blockSize;
        for (int b = 0; b < numBlocks; ++b)
        {
            // Zeros as a host writes them (not a block flagged silent).
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::clear (block.getWritePointer (ch), blockSize);
            p.processor.processBlock (block, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    if (block.getSample (ch, i) != 0.0f)
                        lastNonZeroBlock = b;
        }

        // The tail dies away to nothing well before the end, and stays there.
        EXPECT_LT (lastNonZeroBlock, numBlocks * 3 / 4)
            << "preset " << c.preset << ", warmth " << c.warmth << ": last non-zero output "
            << (double) (lastNonZeroBlock + 1) * blockSize / 48000.0 << " s into the silence";
        EXPECT_EQ (allocations.count(), 0u);
        // Whatever mode the processor uses inside, the host's thread gets its own back.
        EXPECT_FALSE (juce::FloatVectorOperations::areDenormalsDisabled());
    }
}

TEST (SilentTail, NoSubnormalNumberLeavesTheProcessorOnAThreadWithoutFlushToZero)
{
    // Subnormal input through the dry path and every wet stage (warmth and air on), at a block
    // size that leaves a remainder for the four-sample loops.
    for (float mix : { 0.0f, 50.0f })
    {
        PreparedProcessor p (48000.0, 250);
        p.set ("colorWarmth", 50.0f);
        p.set ("colorAir", 50.0f);
        p.set ("mix", mix);
        auralith::test::FloatModeScope hostThread (false);

        auto audio = proctest::noise (2, 250 * 8, 0.5f);
        audio.applyGain (1.0e-38f);
        p.process (audio);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_NE (std::fpclassify (audio.getSample (ch, i)), FP_SUBNORMAL) << "mix " << mix << ", sample " << i;
    }
}
} // namespace
