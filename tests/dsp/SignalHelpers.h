#pragma once

#include <JuceHeader.h>

#include <cmath>
#include <functional>

/** Signal generators and level measurements shared by the signal-chain tests. */
namespace dsptest
{
/** A buffer of the given size, cleared. */
inline juce::AudioBuffer<float> silence (int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    buffer.clear();
    return buffer;
}

/** Writes a sine of `hz` into every channel, continuing at sample index `offset`. */
inline void fillSine (juce::AudioBuffer<float>& buffer, double hz, double sampleRate, float amplitude,
                      long offset = 0)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) (offset + i) / sampleRate));
}

/** Steady-state gain in dB of a block process at `hz`: a sine runs through `process` in blocks of
    `blockSize` for `seconds`, and the RMS of channel 0 over the second half is compared with the
    RMS of the input. */
inline double sineGainDb (const std::function<void (juce::AudioBuffer<float>&)>& process, double hz,
                          double sampleRate, int channels = 2, int blockSize = 512, double seconds = 1.0,
                          float amplitude = 0.25f)
{
    const auto total = (long) (seconds * sampleRate);
    const auto measureFrom = total / 2;
    auto sumOfSquares = 0.0;
    long count = 0;
    juce::AudioBuffer<float> block (channels, blockSize);

    for (long start = 0; start < total; start += blockSize)
    {
        fillSine (block, hz, sampleRate, amplitude, start);
        process (block);

        for (int i = 0; i < blockSize; ++i)
        {
            if (start + i < measureFrom)
                continue;
            const auto y = (double) block.getSample (0, i);
            sumOfSquares += y * y;
            ++count;
        }
    }

    const auto inputRms = (double) amplitude / std::sqrt (2.0);
    return 20.0 * std::log10 (std::sqrt (sumOfSquares / (double) count) / inputRms);
}

/** True when every sample of every channel is a finite number. */
inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}

/** Largest absolute sample of the buffer. */
inline float peakOf (const juce::AudioBuffer<float>& buffer)
{
    auto peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = std::max (peak, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));
    return peak;
}
} // namespace dsptest
