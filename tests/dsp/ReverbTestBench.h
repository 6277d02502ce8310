#pragma once

#include "dsp/AuralithDSP.h"

#include <JuceHeader.h>

#include <cmath>
#include <functional>

namespace dsptest
{
/** An `AuralithDSP` with stereo work buffers of one chunk, fed with seeded noise or silence. */
struct ReverbTestBench
{
    static constexpr int blockSize = AuralithDSP::maxChunk;

    explicit ReverbTestBench (double sampleRate = 48000.0)
    {
        dsp.prepare (sampleRate);
    }

    /** Changes the settings the way block processing does: new values and a new version. */
    void change (const std::function<void (RoomSettings&)>& edit)
    {
        edit (dsp.settings);
        ++dsp.settings.version;
    }

    /** Processes one block of noise of the given amplitude (0 for silence); returns the output's RMS. */
    float run (float amplitude = 0.0f, int numSamples = blockSize)
    {
        input.setSize (2, numSamples, false, false, true);
        output.setSize (2, numSamples, false, false, true);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < numSamples; ++i)
                input.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));

        dsp.process (input, output, numSamples);
        return rms();
    }

    /** Runs `blocks` blocks of noise (or silence) in a row. */
    void runBlocks (int blocks, float amplitude = 0.0f)
    {
        for (int b = 0; b < blocks; ++b)
            run (amplitude);
    }

    /** RMS of both output channels. */
    float rms() const
    {
        const auto l = output.getRMSLevel (0, 0, output.getNumSamples());
        const auto r = output.getRMSLevel (1, 0, output.getNumSamples());
        return std::sqrt (0.5f * (l * l + r * r));
    }

    AuralithDSP dsp;
    juce::AudioBuffer<float> input { 2, blockSize };
    juce::AudioBuffer<float> output { 2, blockSize };
    juce::Random random { 1234 };
};
} // namespace dsptest
