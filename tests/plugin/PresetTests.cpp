/*
 * Checks how the verbAlgo parameter loads room presets, using the PreparedProcessor helpers and
 * white-box access through ProcessorTestAccess. The value table lists, for each preset index, the
 * parameters in presetIds in the same order. The tests compare it with parameter values, the
 * reverb settings and the targets of the cut filters. Tail-level tests measure the output after a
 * noise burst. They show that a preset change stops a ringing tail, and so does an out-of-range
 * index passed straight to loadPreset, which also leaves all parameter state alone. One test
 * changes presets from a second thread while blocks run.
 */
#include "ProcessorTestSupport.h"
#include "RoomPresets.h"

#include <thread>

namespace
{
using proctest::PreparedProcessor;

// The 18 preset-controlled parameters, in parameter units, for every "verbAlgo" index.
const char* const presetIds[] = { "roomSize", "width", "decay", "diffusion", "preDelay", "modDepth",
                                  "modRate", "dampingHiMult", "dampingLoMult", "dampingLoFreq",
                                  "dampingHiFreq", "inHiCut", "inLoCut", "eqHiCut", "eqLoCut",
                                  "earlySend", "earlyLvl", "lateLvl" };
// There is one row per verbAlgo index from 0 to 20, matching the 21 choice names, with columns in
// presetIds order.
const float expectedPresetValues[21][18] = {
    { 33, 65, 0.8f, 60, 20, 30, 0.15f, 0.6f, 0, 200, 3000, 18000, 40, 17000, 80, 1, 1, 1 },
    { 45, 65, 1.2f, 65, 25, 35, 0.18f, 0.6f, 0, 200, 3000, 17500, 40, 16000, 80, 1, 1, 1 },
    { 60, 65, 1.8f, 70, 30, 40, 0.2f, 0.6f, 0, 200, 3000, 17000, 40, 15000, 80, 1, 1, 1 },
    { 30, 100, 0.7f, 75, 12, 40, 0.22f, 0.45f, 0, 160, 8000, 18000, 80, 16000, 120, 1, 1, 1 },
    { 40, 100, 1.1f, 75, 15, 45, 0.25f, 0.45f, 0, 160, 8000, 17500, 80, 15000, 120, 1, 1, 1 },
    { 52, 100, 1.75f, 75, 18, 50, 0.28f, 0.45f, 0, 160, 8000, 17000, 80, 14000, 120, 1, 1, 1 },
    { 30, 30, 0.9f, 55, 8, 25, 0.12f, 0.8f, 0.5f, 80, 1500, 10000, 60, 6500, 150, 1, 1, 1 },
    { 42, 30, 1.35f, 55, 10, 30, 0.15f, 0.8f, 0.5f, 80, 1500, 10000, 60, 6500, 150, 1, 1, 1 },
    { 55, 30, 2.0f, 55, 12, 35, 0.18f, 0.8f, 0.5f, 80, 1500, 10000, 60, 6500, 150, 1, 1, 1 },
    { 45, 65, 1.3f, 70, 16, 40, 0.25f, 0.55f, 0.3f, 200, 4500, 17000, 80, 15500, 120, 1, 1, 1 },
    { 57, 65, 1.85f, 70, 19, 45, 0.28f, 0.55f, 0.3f, 200, 4500, 16500, 80, 15000, 120, 1, 1, 1 },
    { 70, 65, 2.6f, 70, 22, 50, 0.3f, 0.55f, 0.3f, 200, 4500, 16000, 80, 14500, 120, 1, 1, 1 },
    { 45, 30, 1.4f, 60, 14, 45, 0.25f, 0.75f, 0.55f, 90, 1700, 9000, 60, 7000, 150, 1, 1, 1 },
    { 58, 30, 2.05f, 60, 17, 50, 0.28f, 0.75f, 0.55f, 90, 1700, 9000, 60, 7000, 150, 1, 1, 1 },
    { 70, 30, 2.8f, 60, 20, 55, 0.3f, 0.75f, 0.55f, 90, 1700, 9000, 60, 7000, 150, 1, 1, 1 },
    { 40, 65, 1.0f, 90, 10, 60, 0.3f, 0.55f, 0.25f, 250, 6000, 14000, 80, 10000, 120, 1, 1, 1 },
    { 52, 65, 1.45f, 90, 12, 65, 0.33f, 0.55f, 0.25f, 250, 6000, 13500, 80, 9500, 120, 1, 1, 1 },
    { 65, 65, 2.0f, 90, 14, 70, 0.35f, 0.55f, 0.25f, 250, 6000, 13000, 80, 9000, 120, 1, 1, 1 },
    { 25, 65, 0.6f, 70, 6, 35, 0.18f, 0.5f, 0.2f, 120, 6500, 14000, 100, 12000, 150, 1, 1, 1 },
    { 35, 65, 0.9f, 70, 8, 40, 0.2f, 0.5f, 0.2f, 120, 6500, 14000, 100, 12000, 150, 1, 1, 1 },
    { 45, 65, 1.2f, 70, 10, 45, 0.22f, 0.5f, 0.2f, 120, 6500, 14000, 100, 12000, 150, 1, 1, 1 },
};

// Parameters no preset touches, with a non-default value each test sets first.
const std::pair<const char*, float> untouchedByPresets[] = {
    { "focusStrength", 33 },
    { "focusRecovery", 500 },
    { "colorAir", 12 },
    { "colorWarmth", 40 },
    { "inputGain", -3 },
    { "mix", 55 },
    { "outputGain", 2 },
    { "pageNum", 1 },
};

// The tolerance is relative to the value and floored at 1. A value of 20000 allows 0.2, while
// values below 1 allow 1e-5.
float parameterTolerance (float value) { return 1e-5f * juce::jmax (1.0f, std::abs (value)); }

TEST (Presets, EveryIndexWritesItsRecordAndLeavesTheOtherParametersAlone)
{
    PreparedProcessor p;
    // These parameters are given non-default values first, so a load that reset them to their
    // defaults would show up as a failure.
    for (const auto& [id, value] : untouchedByPresets)
        p.set (id, value);

    // From the last preset down, so every step changes "verbAlgo".
    for (int index = 20; index >= 0; --index)
    {
        // Labels each failure with the preset's name.
        SCOPED_TRACE (juce::String (auralith::RoomPresets[(size_t) index].name.data()).toStdString());
        // The values are read back with no block processed, so the preset's parameters are written
        // during the set call itself.
        p.set ("verbAlgo", (float) index);
        EXPECT_EQ (p.get ("verbAlgo"), (float) index);
        for (int k = 0; k < 18; ++k)
            EXPECT_NEAR (p.get (presetIds[k]), expectedPresetValues[index][k], parameterTolerance (expectedPresetValues[index][k]))
                << presetIds[k];
        for (const auto& [id, value] : untouchedByPresets)
            EXPECT_NEAR (p.get (id), value, 1e-4f) << id;
    }
}

// Compares the choices entry by entry over the length of the preset table. The String is built
// with an explicit length, so the name needs no terminator.
TEST (Presets, PresetNamesMatchTheAlgorithmChoices)
{
    AuralithAudioProcessor processor;
    auto* algo = dynamic_cast<juce::AudioParameterChoice*> (processor.valueTreeState.getParameter ("verbAlgo"));
    ASSERT_NE (algo, nullptr);
    for (size_t i = 0; i < auralith::RoomPresets.size(); ++i)
        EXPECT_EQ (algo->choices[(int) i], juce::String (auralith::RoomPresets[i].name.data(), auralith::RoomPresets[i].name.size()));
}

// A fresh, unprepared instance already holds row 1, the verbAlgo default. The declared defaults
// still read back unchanged, for example roomSize 50 while row 1 holds 45.
TEST (Presets, FreshInstanceHoldsPresetOneWhileDefaultsStayDeclared)
{
    AuralithAudioProcessor processor;
    auto value = [&] (const char* id) { return processor.valueTreeState.getRawParameterValue (id)->load(); };
    for (int k = 0; k < 18; ++k)
        EXPECT_NEAR (value (presetIds[k]), expectedPresetValues[1][k], parameterTolerance (expectedPresetValues[1][k])) << presetIds[k];

    auto* roomSize = processor.valueTreeState.getParameter ("roomSize");
    auto* lateLvl = processor.valueTreeState.getParameter ("lateLvl");
    EXPECT_FLOAT_EQ (roomSize->convertFrom0to1 (roomSize->getDefaultValue()), 50.0f);
    EXPECT_FLOAT_EQ (lateLvl->convertFrom0to1 (lateLvl->getDefaultValue()), 0.9f);
}

// The output level 0.1 to 0.2 s after a burst of noise has stopped, with `between` run at the stop.
float tailLevelAfterBurst (PreparedProcessor& p, std::function<void()> between)
{
    // The burst is 24000 stereo samples of noise within ±0.5, which is half a second at the
    // default 48 kHz.
    auto burst = proctest::noise (2, 24000);
    p.process (burst);
    // `between` runs after the burst's last block and before the silence. Anything it changes is
    // therefore first seen at a block start.
    between();
    const auto after = p.processSilence (9600);
    return proctest::rms (after, 4800, 4800);
}

// A cleared room is at least 30 dB below the tail it replaced. (The early reflections' output
// filters keep their state through a mute, so a faint residue remains for a moment.)
constexpr float clearedRatio = 0.03f;

// Compares a reference instance that rings at decay 6, the range maximum, with an instance that
// calls loadPreset with indices the 0..20 parameter range cannot reach. The load must silence the
// tail, leave the serialised state byte for byte the same, and leave the settings version
// unchanged.
TEST (Presets, OutOfRangeIndicesOnlyClearTheTail)
{
    for (int index : { 21, -1, 1000 })
    {
        PreparedProcessor held;
        held.set ("decay", 6.0f);
        const auto heldLevel = tailLevelAfterBurst (held, [] {});

        PreparedProcessor p;
        p.set ("decay", 6.0f);
        // One block runs before the snapshot, so the decay change has had a block to be applied
        // before the state and version are captured.
        p.processSilence (512);
        juce::MemoryBlock before;
        p.processor.getStateInformation (before);
        const auto versionBefore = ProcessorTestAccess::settings (p.processor).version;

        const auto level = tailLevelAfterBurst (p, [&] { p.processor.loadPreset (index); });

        EXPECT_LT (level, clearedRatio * heldLevel) << "index " << index << " left the tail sounding";
        juce::MemoryBlock after;
        p.processor.getStateInformation (after);
        EXPECT_EQ (before, after) << "index " << index << " changed a parameter";
        // No settings change reached the reverb, so its version stays.
        EXPECT_EQ (ProcessorTestAccess::settings (p.processor).version, versionBefore) << "index " << index;
    }
}

TEST (Presets, EveryPresetChangeCutsTheSoundingTail)
{
    // The pairs run both ways between rows 14 and 0, whose decays are 2.8 and 0.8, plus the
    // neighbouring rows 5 and 6.
    for (const auto& [from, to] : { std::pair { 14, 0 }, std::pair { 0, 14 }, std::pair { 5, 6 } })
    {
        PreparedProcessor p;
        p.set ("verbAlgo", (float) from);
        const auto held = tailLevelAfterBurst (p, [] {});
        // The reference tail must be audible, or the 3% comparison below would prove nothing.
        ASSERT_GT (held, 1e-5f) << "preset " << from << " should ring";

        PreparedProcessor q;
        q.set ("verbAlgo", (float) from);
        // The lambda copies `to` into its own capture, because a structured binding cannot be
        // captured by name before C++20.
        const auto cut = tailLevelAfterBurst (q, [&q, target = to] { q.set ("verbAlgo", (float) target); });
        EXPECT_LT (cut, clearedRatio * held) << from << " -> " << to;
    }
}

// Row 6 sets the input cuts to 10000 and 60 Hz and the EQ cuts to 6500 and 150 Hz. The targets are
// checked with no block processed.
TEST (Presets, LoadRetargetsTheCutFilters)
{
    PreparedProcessor p;
    p.set ("verbAlgo", 6.0f); // "Dark Room S"
    EXPECT_FLOAT_EQ (ProcessorTestAccess::inHiCut (p.processor).getTargetCutoff(), 10000.0f);
    EXPECT_FLOAT_EQ (ProcessorTestAccess::inLoCut (p.processor).getTargetCutoff(), 60.0f);
    EXPECT_FLOAT_EQ (ProcessorTestAccess::eqHiCut (p.processor).getTargetCutoff(), 6500.0f);
    EXPECT_FLOAT_EQ (ProcessorTestAccess::eqLoCut (p.processor).getTargetCutoff(), 150.0f);
}

// A preset chosen on another thread while the audio thread runs reaches the engines at the start of
// a later block, never in the middle of one: the block that applies it starts from cleared engines.
TEST (Presets, ChangeFromAnotherThreadIsAppliedAtABlockStart)
{
    PreparedProcessor p (48000.0, 256);
    p.set ("verbAlgo", 14.0f);
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };

    // This thread processes noise within ±0.1, drawn fresh for every block, and counts each
    // finished block.
    std::thread audio ([&] {
        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (3);
        while (running.load())
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    block.setSample (ch, i, 0.2f * (random.nextFloat() - 0.5f));
            p.processor.processBlock (block, midi);
            ASSERT_TRUE (proctest::allFinite (block));
            ++blocks;
        }
    });

    // After each change, the main thread waits for two more finished blocks. Even if the first was
    // already running during the set, the second starts after it.
    for (int round = 0; round < 40; ++round)
    {
        const int seen = blocks.load();
        // Round 39, the last one, selects preset 18 and an inHiCut of 1000 + 400 × 39 = 16600 Hz.
        p.set ("verbAlgo", (float) (round % 21));
        p.set ("inHiCut", 1000.0f + 400.0f * (float) round);
        while (blocks.load() < seen + 2)
            std::this_thread::yield();
    }
    running = false;
    audio.join();

    // Once the audio thread has run a block after the last change, the settings carry its values.
    p.processSilence (256);
    // Once the thread is joined, the settings can be read without racing it.
    const auto& settings = ProcessorTestAccess::settings (p.processor);
    // 39 % 21 = 18, and column 2 is decay, so the settings must hold row 18's 0.6.
    EXPECT_NEAR (settings.decay, expectedPresetValues[39 % 21][2], 1e-5f);
    EXPECT_EQ (ProcessorTestAccess::inHiCut (p.processor).getTargetCutoff(), 1000.0f + 400.0f * 39.0f);
}
} // namespace
