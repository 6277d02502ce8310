/*
 * Tests the block flow of a freshly prepared processor: how the dry signal, the wet path and the
 * input and output gains combine, how parameter changes reach the settings, and how the tail
 * behaves when a knob moves. Each test builds its own PreparedProcessor, sets parameters by id,
 * then processes buffers; ProcessorTestAccess reads the wet output and the settings after
 * processing. The last two tests share tailBlocks, which compares a tail left alone against one
 * whose knob moves at block 6.
 */
#include "ProcessorTestSupport.h"

namespace
{
using proctest::PreparedProcessor;

float dbToGain (float dB) { return std::pow (10.0f, dB / 20.0f); }

TEST (BlockFlow, MixZeroGivesTheGainedDrySignal)
{
    struct Case
    {
        float inputGainDb, outputGainDb;
    };
    for (const auto& c : { Case { 0, 0 }, Case { 6, 0 }, Case { -12, 3.5f }, Case { 24, -24 } })
    {
        PreparedProcessor p;
        p.set ("mix", 0.0f);
        p.set ("inputGain", c.inputGainDb);
        p.set ("outputGain", c.outputGainDb);
        const auto input = proctest::noise (2, 2048);
        auto audio = input;
        p.process (audio);

        // Both gains multiply, e.g. 6 dB in and 0 dB out give about 1.995; the tolerance scales
        // with it, keeping the check relative.
        const auto gain = dbToGain (c.inputGainDb) * dbToGain (c.outputGainDb);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_NEAR (audio.getSample (ch, i), input.getSample (ch, i) * gain, 1e-5f * gain)
                    << "in " << c.inputGainDb << " dB, out " << c.outputGainDb << " dB, sample " << i;
    }
}

TEST (BlockFlow, MixBlendsDryAndTheWetPath)
{
    for (float mix : { 100.0f, 50.0f, 25.0f })
    {
        // The buffer length equals the prepared block size, so the wet buffer read afterwards
        // covers all 1024 compared samples.
        PreparedProcessor p (48000.0, 1024);
        p.set ("mix", mix);
        p.set ("outputGain", 6.0f);
        const auto input = proctest::noise (2, 1024);
        auto audio = input;
        p.process (audio);

        const auto& wet = ProcessorTestAccess::wetOutput (p.processor);
        // With mix 50, m is 0.5, so each output sample is half dry plus half wet, all raised by 6
        // dB of output gain.
        const float m = mix * 0.01f, g = dbToGain (6.0f);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 1024; ++i)
                ASSERT_NEAR (audio.getSample (ch, i), (input.getSample (ch, i) * (1 - m) + wet.getSample (ch, i) * m) * g, 1e-5f)
                    << "mix " << mix << " sample " << i;
    }
}

TEST (BlockFlow, WetPathReverberatesAndIsLimitedBeforeTheTrim)
{
    PreparedProcessor p;
    p.set ("mix", 100.0f);
    auto impulse = p.processImpulse (48000 * 4);
    // The room answers for a good while after the impulse, and then dies away.
    const auto halfSecond = proctest::rms (impulse, 24000, 4800);
    EXPECT_GT (halfSecond, 1e-9f);
    // Three seconds in, the tail must be more than 40 dB below its half-second level.
    EXPECT_LT (proctest::rms (impulse, 48000 * 3, 4800), 0.01f * halfSecond);

    // However loud the input, the reverb core stays within its runaway guard and the trim takes it
    // down by 9 dB; the cut filters after the trim may overshoot that a little.
    p.set ("inputGain", 24.0f);
    auto loud = proctest::noise (2, 8192, 1.0e4f);
    p.process (loud);
    // The guard level is taken down by the 9 dB trim (about 0.355), and the check allows 1.6 times
    // that for the filters' overshoot.
    const float ceiling = AuralithDSP::outputLimit * dbToGain (-9.0f);
    EXPECT_LE (ProcessorTestAccess::wetOutput (p.processor).getMagnitude (0, 512), ceiling * 1.6f);
    EXPECT_TRUE (proctest::allFinite (loud));
}

TEST (BlockFlow, SettingsVersionAdvancesOncePerChangedBlockAndWraps)
{
    PreparedProcessor p;
    p.processSilence (1024);
    auto& settings = ProcessorTestAccess::settings (p.processor);
    const auto start = settings.version;

    p.processSilence (512);
    EXPECT_EQ (settings.version, start) << "a block without a change";

    p.set ("decay", 3.0f);
    p.set ("modDepth", 10.0f);
    p.processSilence (512);
    EXPECT_EQ (settings.version, start + 1) << "two changes in one block";
    p.processSilence (512);
    EXPECT_EQ (settings.version, start + 1);

    // After 99998 the counter wraps to 1 rather than going on to 99999.
    settings.version = 99998;
    p.set ("width", 10.0f);
    p.processSilence (512);
    EXPECT_EQ (settings.version, 99999u - 99998u) << "wraps to 1 after 99998";
}

TEST (BlockFlow, DepthIsLimitedByDiffusionAndRate)
{
    struct Case
    {
        float modDepth, diffusion, modRate, expected;
    };
    // In the bound, diffusion 100 enters as 0.95, so at rate 5 the depth is capped at 0.05 / 5 =
    // 0.01.
    const Case cases[] = {
        { 40, 60, 0.2f, 0.32f }, // below the bound
        { 100, 100, 5.0f, (1.0f - 0.95f) / 5.0f }, // bound by (1 - diffusion) / rate
        { 0, 0, 1.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        PreparedProcessor p;
        p.set ("modDepth", c.modDepth);
        p.set ("diffusion", c.diffusion);
        p.set ("modRate", c.modRate);
        // The new settings are only read back once a block has been processed.
        p.processSilence (64);
        EXPECT_NEAR (ProcessorTestAccess::settings (p.processor).modDepth, c.expected, 1e-6f) << c.modDepth;
    }
}

// Level of a held tail in consecutive blocks, with one knob moved at block `changeAt` (or none).
std::vector<float> tailBlocks (const char* id, float value, int changeAt)
{
    PreparedProcessor p (48000.0, 512);
    p.set ("decay", 4.0f);
    // 24576 samples are 48 blocks of 512, enough to build a held tail at decay 4.
    auto burst = proctest::noise (2, 24576);
    p.process (burst);

    std::vector<float> levels;
    for (int b = 0; b < 12; ++b)
    {
        // A changeAt of -1 or a null id leaves every block untouched, giving the reference levels.
        if (b == changeAt && id != nullptr)
            p.set (id, value);
        const auto block = p.processSilence (512);
        levels.push_back (proctest::rms (block, 0, 512));
    }
    return levels;
}

TEST (BlockFlow, TurningAKnobKeepsTheTailGoing)
{
    const auto untouched = tailBlocks (nullptr, 0.0f, -1);
    const std::pair<const char*, float> knobs[] = {
        { "decay", 2.0f },
        { "diffusion", 90.0f },
        { "width", 10.0f },
        { "dampingHiFreq", 2000.0f },
        { "dampingLoFreq", 400.0f },
        { "modRate", 3.0f },
        { "modDepth", 90.0f },
        { "lateLvl", 0.5f },
    };
    for (const auto& [id, value] : knobs)
    {
        const auto levels = tailBlocks (id, value, 6);
        // The reference must still be audible at block 6, or the ratios below would test nothing.
        ASSERT_GT (untouched[6], 1e-4f);
        // No drop-out where the change lands: the tail keeps most of the level it would have had.
        EXPECT_GT (levels[6], 0.5f * untouched[6]) << id;
        EXPECT_GT (levels[8], 0.3f * untouched[8]) << id;
    }
}

TEST (BlockFlow, RoomSizeChangeResizesTheEngines)
{
    const auto untouched = tailBlocks (nullptr, 0.0f, -1);
    const auto resized = tailBlocks ("roomSize", 80.0f, 6);
    // Re-sizing thins the running tail: the early reflections and allpasses restart.
    EXPECT_LT (resized[6], 0.9f * untouched[6]);
    for (auto level : resized)
        EXPECT_TRUE (std::isfinite (level));
}
} // namespace
