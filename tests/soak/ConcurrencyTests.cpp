// The message thread loads presets, moves the cut frequencies and restores saved states while the
// audio thread processes blocks and applies host automation of its own, as hosts that deliver
// automation with the audio do. scripts/sanitizers.sh runs this under ThreadSanitizer too.
#include "../plugin/ProcessorTestSupport.h"

#include <thread>

namespace
{
using proctest::PreparedProcessor;

constexpr int blockSize = 256;
constexpr int rounds = 1200;
// Largest output magnitude for input within ±0.5.
const float outputBound = proctest::outputBound (0.5f);

const char* const cutIds[] = { "inHiCut", "inLoCut", "eqHiCut", "eqLoCut" };

void setValue (AuralithAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.valueTreeState.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

float valueOf (AuralithAudioProcessor& processor, const char* id)
{
    return processor.valueTreeState.getRawParameterValue (id)->load();
}

/** A saved state of another instance: preset `preset` with a few values edited afterwards. */
juce::MemoryBlock savedState (int preset, float variation)
{
    AuralithAudioProcessor source;
    setValue (source, "verbAlgo", (float) preset);
    setValue (source, "decay", 0.5f + variation);
    setValue (source, "inHiCut", 4000.0f + 1000.0f * variation);
    setValue (source, "eqLoCut", 300.0f + 100.0f * variation);
    setValue (source, "mix", 40.0f + 10.0f * variation);
    juce::MemoryBlock block;
    source.getStateInformation (block);
    return block;
}

TEST (Concurrency, PresetsCutsAndRestoresOnTheMessageThreadWhileTheAudioThreadProcessesAndAutomates)
{
    PreparedProcessor p (48000.0, blockSize);
    auto& processor = p.processor;
    const std::vector<juce::MemoryBlock> states { savedState (3, 0.0f), savedState (9, 1.0f), savedState (17, 2.0f) };

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<int> badBlocks { 0 };

    std::thread audio ([&] {
        juce::Random random (5);
        juce::AudioBuffer<float> storage (2, blockSize);
        juce::MidiBuffer midi;
        auto& parameters = processor.getParameters();
        while (running.load())
        {
            if (random.nextInt (4) == 0)
                parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());

            juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), 2, 1 + random.nextInt (blockSize));
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block.getNumSamples(); ++i)
                    block.setSample (ch, i, random.nextFloat() - 0.5f);
            processor.processBlock (block, midi);

            if (! proctest::allFinite (block) || block.getMagnitude (0, block.getNumSamples()) > outputBound)
                ++badBlocks;
            ++blocks;
        }
    });

    juce::Random random (8);
    for (int round = 0; round < rounds; ++round)
    {
        switch (round % 4)
        {
            case 0:
                setValue (processor, "verbAlgo", (float) random.nextInt (21));
                break;
            case 1:
                for (auto* id : cutIds)
                    setValue (processor, id, 20.0f + 19980.0f * random.nextFloat());
                break;
            case 2:
            {
                const auto& state = states[(size_t) random.nextInt ((int) states.size())];
                processor.setStateInformation (state.getData(), (int) state.getSize());
                break;
            }
            default:
            {
                processor.loadPreset (random.nextInt (23) - 1);
                juce::MemoryBlock saved;
                processor.getStateInformation (saved);
                break;
            }
        }

        // Let the audio thread run at least one block between two changes now and then, so that
        // changes land both between blocks and in the middle of one.
        if (round % 3 == 0)
            for (const int seen = blocks.load(); blocks.load() == seen;)
                std::this_thread::yield();
    }

    running = false;
    audio.join();
    EXPECT_EQ (badBlocks.load(), 0) << "of " << blocks.load() << " blocks had non-finite or out-of-bound output";
    EXPECT_GT (blocks.load(), rounds / 3);

    // With both threads at rest, one restore and one block leave nothing stale behind: the
    // parameters, the cut targets and the applied reverb settings all come from the restored state.
    AuralithAudioProcessor reference;
    reference.setStateInformation (states[1].getData(), (int) states[1].getSize());
    processor.setStateInformation (states[1].getData(), (int) states[1].getSize());
    p.processSilence (blockSize);

    for (auto* parameter : reference.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
        EXPECT_FLOAT_EQ (valueOf (processor, id.toRawUTF8()), valueOf (reference, id.toRawUTF8())) << id;
    }
    EXPECT_FLOAT_EQ (ProcessorTestAccess::inHiCut (processor).getTargetCutoff(), valueOf (reference, "inHiCut"));
    EXPECT_FLOAT_EQ (ProcessorTestAccess::inLoCut (processor).getTargetCutoff(), valueOf (reference, "inLoCut"));
    EXPECT_FLOAT_EQ (ProcessorTestAccess::eqHiCut (processor).getTargetCutoff(), valueOf (reference, "eqHiCut"));
    EXPECT_FLOAT_EQ (ProcessorTestAccess::eqLoCut (processor).getTargetCutoff(), valueOf (reference, "eqLoCut"));

    const auto& settings = ProcessorTestAccess::settings (processor);
    EXPECT_FLOAT_EQ (settings.decay, valueOf (reference, "decay"));
    EXPECT_FLOAT_EQ (settings.roomSize, valueOf (reference, "roomSize") * 0.01f);
    EXPECT_TRUE (ProcessorTestAccess::reverb (processor).getAppliedSettings().sameBytes (settings))
        << "the block after the restore did not apply its settings";
}
} // namespace
