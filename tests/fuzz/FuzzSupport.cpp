/*
 * Implements the helpers every fuzz target shares: a JUCE runtime started once and kept alive, a
 * reporter that prints and aborts, a byte reader that yields zeros once the input runs out, and a
 * block check. Processing runs through processAndCheck, which inspects every output sample only
 * when the caller marks the input as ordinary.
 */
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>

namespace fuzzing
{
void initialiseJuce()
{
    // The parameter-state object's timer needs a message manager. Never shut down: at exit JUCE's own
    // static registries, which a shutdown would walk, are already gone.
    static const auto* runtime = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (runtime);
}

void fail (const juce::String& what)
{
    std::fprintf (stderr, "\nFUZZ CHECK FAILED: %s\n", what.toRawUTF8());
    std::fflush (stderr);
    std::abort();
}

std::uint8_t ByteReader::byte() noexcept
{
    // Past the end the pointer stays put, so every later read also returns 0 and exhausted() stays
    // true.
    if (remaining == 0)
    {
        ranOut = true;
        return 0;
    }
    --remaining;
    return *bytes++;
}

std::uint16_t ByteReader::word() noexcept
{
    // The low byte is read in its own statement because the operands of | are unsequenced; bytes
    // 0x34 then 0x12 give 0x1234.
    const auto low = byte();
    return (std::uint16_t) (low | (byte() << 8));
}

float ByteReader::unit() noexcept
{
    // Bytes 0xFF 0xFF give 65535 and so exactly 1.0; two zero bytes give 0.0.
    return (float) word() / 65535.0f;
}

std::map<juce::String, float> parameterValues (AuralithAudioProcessor& processor)
{
    std::map<juce::String, float> values;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[ranged->getParameterID()] =
                processor.valueTreeState.getRawParameterValue (ranged->getParameterID())->load();
    return values;
}

void processAndCheck (AuralithAudioProcessor& processor, juce::AudioBuffer<float>& block, bool ordinaryInput,
                      const std::function<juce::String()>& describe)
{
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);

    // For NaN, infinite or huge input only a crash or memory error counts as a finding.
    if (! ordinaryInput)
        return;

    for (int ch = 0; ch < block.getNumChannels(); ++ch)
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            const auto y = block.getSample (ch, i);
            if (! std::isfinite (y) || std::abs (y) > outputBound)
                fail (describe() + ": output sample " + juce::String (i) + " of channel " + juce::String (ch)
                      + " is " + juce::String (y, 6) + " for input within full scale");
        }
}

void fillNoise (juce::AudioBuffer<float>& block, float amplitude, int seed)
{
    // A fixed seed gives the same noise on every run, so a failing input reproduces.
    juce::Random random (seed);
    for (int ch = 0; ch < block.getNumChannels(); ++ch)
        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
}
} // namespace fuzzing
