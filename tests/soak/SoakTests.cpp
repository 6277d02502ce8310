// Soak: a long stretch of audio at 48 kHz through the whole processor while a fixed-seed random host
// automates every parameter, changes the block size every block and picks a new room preset every
// few seconds. Then the input stops and the reverb must die away.
//
// The length is one minute; AURALITH_SOAK_SECONDS sets another (scripts/soak.sh runs ten minutes).
#include "AllocationCounter.h"
#include "../plugin/ProcessorTestSupport.h"

#include <cstdlib>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int largestBlock = 2048;
constexpr float inputPeak = 0.5f;
// Largest output magnitude for input within ±0.5.
const float outputBound = proctest::outputBound (inputPeak);
// −200 dBFS: the level the tail must fall below within `decaySeconds` after the input stops.
constexpr float silenceLevel = 1.0e-10f;
constexpr int decaySeconds = 30;
constexpr int defaultSoakSeconds = 60;

int soakSeconds()
{
    if (const auto* text = std::getenv ("AURALITH_SOAK_SECONDS"))
        return juce::jmax (1, std::atoi (text));
    return defaultSoakSeconds;
}

/** Programme-like input: noise whose level jumps between silence and full level every few blocks,
    with a sine on top, never above `inputPeak`. */
class TestSignal
{
public:
    explicit TestSignal (juce::Random& r) : random (r) {}

    void fill (juce::AudioBuffer<float>& block)
    {
        if (random.nextInt (8) == 0)
            level = random.nextInt (4) == 0 ? 0.0f : random.nextFloat();

        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            phase += 2.0 * juce::MathConstants<double>::pi * 220.0 / sampleRate;
            const auto tone = 0.5f * (float) std::sin (phase);
            for (int ch = 0; ch < block.getNumChannels(); ++ch)
                block.setSample (ch, i, inputPeak * level * 0.5f * (tone + (2.0f * random.nextFloat() - 1.0f)));
        }
    }

private:
    juce::Random& random;
    float level = 0.5f;
    double phase = 0.0;
};

/** The two parameters whose change re-sizes delay lines (the only ones allowed to allocate). */
struct SizingValues
{
    float roomSize, preDelay;
    bool operator== (const SizingValues& o) const { return roomSize == o.roomSize && preDelay == o.preDelay; }
};

TEST (Soak, RandomAutomationPresetsAndBlockSizesStayFiniteBoundedAllocationFreeAndDieAway)
{
    const auto seconds = soakSeconds();
    RecordProperty ("soak_seconds", seconds);

    AuralithAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, largestBlock);
    processor.prepareToPlay (sampleRate, largestBlock);

    auto& parameters = processor.getParameters();
    auto* algorithm = processor.valueTreeState.getParameter ("verbAlgo");
    auto sizing = [&] {
        return SizingValues { processor.valueTreeState.getRawParameterValue ("roomSize")->load(),
                              processor.valueTreeState.getRawParameterValue ("preDelay")->load() };
    };

    juce::Random random (20240611);
    TestSignal signal (random);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> storage (2, largestBlock);

    long long frame = 0;
    long long nextPreset = 0;
    int blocks = 0, allocatingBlocks = 0, presetChanges = 0;
    auto lastSizing = sizing();

    // One block: random length (0 included), checked output, allocations counted unless the room
    // size or pre-delay changed since the previous block.
    auto runBlock = [&] (bool withInput) {
        const int length = random.nextInt (largestBlock + 1);
        juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), 2, length);
        if (withInput)
            signal.fill (block);
        else
            block.clear();

        const auto current = sizing();
        const bool mayAllocate = blocks == 0 || ! (current == lastSizing);
        lastSizing = current;

        std::size_t allocations = 0;
        {
            auralith::test::ScopedAllocationCounter counter;
            processor.processBlock (block, midi);
            allocations = counter.count();
        }
        if (allocations > 0)
            ++allocatingBlocks;
        EXPECT_TRUE (mayAllocate || allocations == 0)
            << allocations << " allocations in block " << blocks << " at " << frame / sampleRate << " s";

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
            {
                const auto y = block.getSample (ch, i);
                if (! std::isfinite (y) || std::abs (y) > outputBound)
                {
                    ADD_FAILURE() << "output " << y << " at " << (frame + i) / sampleRate << " s, channel " << ch;
                    return false;
                }
            }

        frame += length;
        ++blocks;
        return true;
    };

    const auto soakFrames = (long long) seconds * (long long) sampleRate;
    while (frame < soakFrames)
    {
        if (frame >= nextPreset)
        {
            algorithm->setValueNotifyingHost (algorithm->convertTo0to1 ((float) random.nextInt (21)));
            ++presetChanges;
            nextPreset = frame + (long long) ((2.0 + 3.0 * random.nextDouble()) * sampleRate);
        }

        // A few parameters move every block; over the run each one moves thousands of times.
        for (int n = random.nextInt (4); n > 0; --n)
            parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());

        ASSERT_TRUE (runBlock (true));
    }
    RecordProperty ("preset_changes", presetChanges);
    RecordProperty ("allocating_blocks", allocatingBlocks);

    // The input stops; the parameters stay where the automation left them. (The modulation's noise
    // jitter can lift a faint tail by several dB for a few seconds, so the fall is not a straight
    // line; at the slowest settings, "decay" 6 s without damping, it takes about 40 s.)
    const auto stopFrame = frame;
    const auto decayEnd = stopFrame + decaySeconds * (long long) sampleRate;
    long long lastLoudFrame = stopFrame;
    while (frame < decayEnd + (long long) sampleRate)
    {
        const auto blockStart = frame;
        ASSERT_TRUE (runBlock (false));
        const auto length = (int) (frame - blockStart);
        for (int i = 0; i < length; ++i)
            for (int ch = 0; ch < 2; ++ch)
                if (std::abs (storage.getSample (ch, i)) > silenceLevel)
                    lastLoudFrame = blockStart + i;
    }

    RecordProperty ("tail_seconds_above_minus_200_dBFS", juce::String ((lastLoudFrame - stopFrame) / sampleRate, 2).toStdString());
    EXPECT_LT (lastLoudFrame, decayEnd) << "the tail is still above -200 dBFS "
                                        << (lastLoudFrame - stopFrame) / sampleRate << " s after the input stopped";
}
} // namespace
