// Host-action fuzzer. The input bytes are a script of what a host may do to a processor, run on one
// thread against a processor prepared at 48 kHz with blocks of 512. Each action is an opcode byte
// (taken modulo the number of actions) followed by its operands; a script ends where its bytes end.
//
//   0 parameter   index (1 byte, modulo 27), normalised value (2 bytes onto 0 … 1)
//   1 block       length (2 bytes, modulo 8193), signal (1 byte, see Signal), signal operand (1 byte)
//   2 prepare     sample rate (2 bytes onto 22 050 … 192 000 Hz), largest block (2 bytes onto 1 … 8192)
//   3 preset      1 byte: below 128 the host picks choice (byte modulo 21) of "verbAlgo"; from 128
//                 loadPreset is called with (byte − 136), out-of-range indices included
//   4 save        getStateInformation into the state slot
//   5 restore     edit (1 byte), position (2 bytes), value (1 byte): the slot (saved now if empty) goes
//                 to setStateInformation as saved, cut at the position, or with one byte replaced
//   6 layout      1 byte: odd for a mono input bus, even for stereo; the processor is prepared again
//   7 load        length (2 bytes), then that many bytes (fewer where the script ends) go to
//                 setStateInformation as they are: a state file from anywhere, damaged or hostile
//
// Checked besides memory safety: every block of finite input within full scale comes out finite and
// within the output bound, whatever came before it (non-finite and huge blocks included), and so does
// a last block of noise after the script. Each script processes at most `frameBudget` frames,
// prepares at most `preparationBudget` times and restores at most `restoreBudget` times, so that no
// input takes long.
#include "FuzzSupport.h"

namespace
{
constexpr double initialRate = 48000.0;
constexpr int initialBlock = 512;
constexpr double minRate = 22050.0;
constexpr double maxRate = 192000.0;
constexpr int largestBlock = 8192;
constexpr int frameBudget = 2 * largestBlock;
constexpr int preparationBudget = 4;
constexpr int restoreBudget = 16;
constexpr int presetCount = 21;
constexpr int directPresetOffset = 136; // byte 128 → index −8, byte 255 → index 119

enum class Action
{
    parameter,
    block,
    prepare,
    preset,
    save,
    restore,
    layout,
    load,
    count
};

/** Test signals; the first five are ordinary input, the rest bad input. */
enum class Signal
{
    silence,
    noise,
    fullScale,
    impulse,
    subnormal,
    notANumber,
    infinity,
    huge,
    count
};

const char* signalName (Signal s)
{
    const char* names[] = { "silence", "noise", "full-scale square", "impulse", "subnormal noise",
                            "noise with NaNs", "noise with infinities", "noise with huge samples" };
    return names[(int) s];
}

class ScriptRunner
{
public:
    ScriptRunner (const std::uint8_t* data, std::size_t size) : script (data, size)
    {
        prepare (initialRate, initialBlock);
    }

    void run()
    {
        for (;;)
        {
            const auto op = script.byte();
            if (script.exhausted())
                break;
            ++step;

            switch ((Action) (op % (int) Action::count))
            {
                case Action::parameter:
                    setParameter();
                    break;
                // clang-format off
                case Action::block:     processBlock(); break;
                case Action::prepare:   prepareFromScript(); break;
                case Action::preset:    changePreset(); break;
                case Action::save:      processor.getStateInformation (slot); break;
                case Action::restore:   restore(); break;
                case Action::layout:    changeLayout(); break;
                case Action::load:      load(); break;
                case Action::count:     break;
                    // clang-format on
            }
        }

        // Whatever the script did, ordinary input gives ordinary output afterwards.
        juce::AudioBuffer<float> block (2, blockSize);
        fuzzing::fillNoise (block, 0.5f, step);
        fuzzing::processAndCheck (processor, block, true, [this] { return describe ("final block of noise"); });
    }

private:
    juce::String describe (const juce::String& what) const
    {
        return "after action " + juce::String (step) + ", " + what + " at " + juce::String (sampleRate) + " Hz";
    }

    void prepare (double rate, int block)
    {
        sampleRate = rate;
        blockSize = block;
        processor.setRateAndBufferSizeDetails (rate, block);
        processor.prepareToPlay (rate, block);
    }

    void setParameter()
    {
        auto& parameters = processor.getParameters();
        auto* parameter = parameters[script.byte() % parameters.size()];
        parameter->setValueNotifyingHost (script.unit());
    }

    void processBlock()
    {
        const int length = script.word() % (largestBlock + 1);
        const auto signal = (Signal) (script.byte() % (int) Signal::count);
        const auto operand = script.byte();
        if (framesUsed + length > frameBudget)
            return;
        framesUsed += length;

        juce::AudioBuffer<float> block (2, length);
        fill (block, signal, operand);
        fuzzing::processAndCheck (processor, block, signal < Signal::notANumber, [&] {
            return describe ("block of " + juce::String (length) + " samples of " + signalName (signal));
        });
    }

    void fill (juce::AudioBuffer<float>& block, Signal signal, std::uint8_t operand) const
    {
        const int length = block.getNumSamples();
        if (signal == Signal::silence)
        {
            block.clear(); // flagged silent, as hosts do
            return;
        }

        fuzzing::fillNoise (block, 0.5f, step);

        // Every `spacing`-th sample (from the operand) carries the special value.
        const int spacing = 1 + operand % 64;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
            {
                const bool marked = (i + ch) % spacing == 0;
                auto& x = block.getWritePointer (ch)[i];
                switch (signal)
                {
                    // clang-format off
                    case Signal::fullScale:  x = (i / spacing) % 2 == 0 ? 1.0f : -1.0f; break;
                    case Signal::impulse:    x = i == 0 ? 1.0f : 0.0f; break;
                    case Signal::subnormal:  x *= 1.0e-39f; break;
                    case Signal::notANumber: if (marked) x = std::numeric_limits<float>::quiet_NaN(); break;
                    case Signal::infinity:   if (marked) x = (i % 2 == 0 ? 1.0f : -1.0f) * std::numeric_limits<float>::infinity(); break;
                    case Signal::huge:       if (marked) x = (i % 2 == 0 ? 1.0f : -1.0f) * (operand >= 128 ? std::numeric_limits<float>::max() : 1.0e30f); break;
                    // clang-format on
                    case Signal::silence:
                    case Signal::noise:
                    case Signal::count:
                        break;
                }
            }
    }

    void prepareFromScript()
    {
        const auto rate = minRate + (maxRate - minRate) * (double) script.unit();
        const int block = 1 + script.word() % largestBlock;
        if (preparations++ >= preparationBudget)
            return;
        prepare (rate, block);
    }

    void changePreset()
    {
        const auto value = script.byte();
        if (value < 128)
        {
            auto* algorithm = processor.valueTreeState.getParameter ("verbAlgo");
            algorithm->setValueNotifyingHost (algorithm->convertTo0to1 ((float) (value % presetCount)));
        }
        else
        {
            processor.loadPreset ((int) value - directPresetOffset);
        }
    }

    void restore()
    {
        const auto edit = script.byte() % 3;
        const auto position = script.word();
        const auto value = script.byte();

        if (restores++ >= restoreBudget)
            return;
        if (slot.isEmpty())
            processor.getStateInformation (slot);

        juce::MemoryBlock block (slot);
        if (edit == 1)
            block.setSize (position % block.getSize());
        else if (edit == 2)
            static_cast<std::uint8_t*> (block.getData())[position % block.getSize()] = value;

        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    void load()
    {
        const auto length = script.word();
        std::vector<std::uint8_t> bytes;
        bytes.reserve (length);
        for (int i = 0; i < length; ++i)
        {
            const auto b = script.byte();
            if (script.exhausted())
                break;
            bytes.push_back (b);
        }
        if (restores++ >= restoreBudget)
            return;
        processor.setStateInformation (bytes.data(), (int) bytes.size());
    }

    void changeLayout()
    {
        const bool mono = (script.byte() & 1) != 0;
        if (preparations++ >= preparationBudget)
            return;

        auto layout = processor.getBusesLayout();
        layout.inputBuses.getReference (0) = mono ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        if (! processor.setBusesLayout (layout))
            fuzzing::fail (describe ("refused input layout " + juce::String (mono ? "mono" : "stereo")));
        prepare (sampleRate, blockSize);
    }

    fuzzing::ByteReader script;
    AuralithAudioProcessor processor;
    juce::MemoryBlock slot;
    double sampleRate = initialRate;
    int blockSize = initialBlock;
    int step = 0;
    int framesUsed = 0;
    int preparations = 0;
    int restores = 0;
};
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzing::initialiseJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    ScriptRunner runner (data, size);
    runner.run();
    return 0;
}
