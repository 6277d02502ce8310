// Cost of the whole processor (processBlock) with the default preset at 48 kHz in host blocks of 256, 64
// and 16 frames, with "colorWarmth" at 0 (the stage off) and at 50 %. s_per_frame is the time per stereo
// frame. Probes for scripts/callgrind.sh: processor, processor-warmth50 (blocks of 256) and
// processor-block64, processor-warmth50-block64; the gap between the block sizes is the per-block cost.
//
// BM_RestoreState: setStateInformation of the plug-in's own state, and of about 1 MB of state text
// made up in different ways (the own state padded with one element of many attributes, with many
// elements, with one parameter repeated, or deeply nested elements), to show that restoring costs
// time linear in the size whatever the make-up.
#include "BenchSupport.h"

#include "ParameterIDs.h"
#include "PluginProcessor.h"

#include <JuceHeader.h>

#include <memory>
#include <tuple>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int largestBlock = 256;
constexpr std::size_t inputFrames = largestBlock * 64;

const bench::Noise& input()
{
    static const bench::Noise noise (inputFrames);
    return noise;
}

/** A prepared processor with the default preset, fed the looping noise block by block. */
class Processor : public bench::Workload
{
public:
    Processor (float warmthPercent, int hostBlock) : blockSize (hostBlock),
                                                     buffer (2, hostBlock)
    {
        if (auto* warmth = processor.valueTreeState.getParameter (auralith::ParamIDs::colorWarmth))
            warmth->setValueNotifyingHost (warmth->convertTo0to1 (warmthPercent));
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    void run (std::int64_t frames) override
    {
        for (std::int64_t done = 0; done < frames; done += blockSize)
        {
            const int n = static_cast<int> (std::min<std::int64_t> (blockSize, frames - done));
            buffer.setSize (2, n, false, false, true);
            buffer.copyFrom (0, 0, input().left.data() + position, n);
            buffer.copyFrom (1, 0, input().right.data() + position, n);
            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            position = (position + (std::size_t) blockSize) % inputFrames;
        }
    }

private:
    const int blockSize;
    AuralithAudioProcessor processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::size_t position = 0;
};

void BM_Processor (benchmark::State& state)
{
    const auto hostBlock = static_cast<int> (state.range (1));
    Processor processor (static_cast<float> (state.range (0)), hostBlock);
    bench::timeFrames (state, processor, hostBlock);
}

BENCHMARK (BM_Processor)->ArgNames ({ "warmth", "block" })->ArgsProduct ({ { 0, 50 }, { 256, 64, 16 } });

/** A saved-state block holding `text` as it stands. */
juce::MemoryBlock stateBlock (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356); // "VC2!"
    out.writeInt (static_cast<int> (text.getNumBytesAsUTF8()));
    out << text;
    out.writeByte (0);
    return out.getMemoryBlock();
}

/** `piece` repeated (with "#" numbered) until about 1 MB. */
juce::String megabyteOf (const juce::String& piece)
{
    juce::MemoryOutputStream out;
    for (int i = 0; out.getDataSize() < (1 << 20); ++i)
        out << piece.replace ("#", juce::String (i));
    return out.toString();
}

enum class StateMakeUp
{
    own,
    attributes,
    elements,
    repeatedParameter,
    nesting
};

juce::MemoryBlock restoreInput (StateMakeUp makeUp)
{
    AuralithAudioProcessor processor;
    juce::MemoryBlock own;
    processor.getStateInformation (own);
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (own.getData()) + 8, static_cast<int> (own.getSize()) - 9);
    const auto padded = [&] (const juce::String& extra) { return stateBlock (text.replace ("</PARAMS>", extra + "</PARAMS>")); };

    switch (makeUp)
    {
        case StateMakeUp::own:
            return own;
        case StateMakeUp::attributes:
            return padded ("<x" + megabyteOf (" a#=\"1\"") + "/>");
        case StateMakeUp::elements:
            return padded (megabyteOf ("<x y=\"1\"/>"));
        case StateMakeUp::repeatedParameter:
            return padded (megabyteOf ("<PARAM id=\"mix\" value=\"7\"/>"));
        case StateMakeUp::nesting:
            return padded (megabyteOf ("<a>") + megabyteOf ("</a>"));
    }
    return own;
}

void BM_RestoreState (benchmark::State& state)
{
    const auto input = restoreInput (static_cast<StateMakeUp> (state.range (0)));
    AuralithAudioProcessor processor;
    for (auto _ : state)
        processor.setStateInformation (input.getData(), static_cast<int> (input.getSize()));
    state.SetBytesProcessed (state.iterations() * static_cast<std::int64_t> (input.getSize()));
}

BENCHMARK (BM_RestoreState)->ArgName ("makeUp")->DenseRange (0, 4)->Unit (benchmark::kMillisecond);

const bool probesAdded = [] {
    for (const auto& [name, warmth, hostBlock] : { std::tuple { "processor", 0.0f, 256 },
                                                   std::tuple { "processor-warmth50", 50.0f, 256 },
                                                   std::tuple { "processor-block64", 0.0f, 64 },
                                                   std::tuple { "processor-warmth50-block64", 50.0f, 64 } })
        bench::addProbe (name, [warmth = warmth, hostBlock = hostBlock] { return std::make_unique<Processor> (warmth, hostBlock); });
    return true;
}();

} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    return bench::runMain (argc, argv);
}
