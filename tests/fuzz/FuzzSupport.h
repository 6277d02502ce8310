// Shared pieces of the fuzz targets: the JUCE runtime, a reader for the fuzzer's bytes, test signals
// and the checks every processed block must pass. A failed check prints what happened and aborts,
// which libFuzzer reports as a crash together with the input that caused it.
#pragma once

#include "../plugin/OutputBound.h"
#include "PluginProcessor.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>

namespace fuzzing
{
/** Largest output magnitude for input within ±1 (full scale). */
inline const float outputBound = proctest::outputBound (1.0f);

/** Starts the JUCE runtime (message manager) once for the whole process. */
void initialiseJuce();

/** Prints a description of a failed check and aborts. */
[[noreturn]] void fail (const juce::String& what);

/** Reads the fuzzer's bytes front to back; past the end every read gives 0 and `exhausted` is true. */
class ByteReader
{
public:
    ByteReader (const std::uint8_t* data, std::size_t size) noexcept : bytes (data),
                                                                       remaining (size) {}

    /** The next byte. */
    std::uint8_t byte() noexcept;
    /** The next two bytes as a little-endian number, 0 … 65535. */
    std::uint16_t word() noexcept;
    /** The next two bytes mapped onto 0 … 1, both ends included. */
    float unit() noexcept;
    /** True once a read went past the end. */
    bool exhausted() const noexcept { return ranOut; }

private:
    const std::uint8_t* bytes;
    std::size_t remaining;
    bool ranOut = false;
};

/** Every parameter's value in its own units, by ID. */
std::map<juce::String, float> parameterValues (AuralithAudioProcessor& processor);

/** Processes `block` and checks the output: finite and within `outputBound` when `ordinaryInput`
    (every input sample finite and within full scale); `describe` names the step in a failure. */
void processAndCheck (AuralithAudioProcessor& processor, juce::AudioBuffer<float>& block, bool ordinaryInput,
                      const std::function<juce::String()>& describe);

/** Fills `block` with deterministic white noise of the given amplitude. */
void fillNoise (juce::AudioBuffer<float>& block, float amplitude, int seed);
} // namespace fuzzing
