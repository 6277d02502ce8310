#pragma once

#include "OutputBound.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

// Reaches the processor's private signal-chain members for white-box checks.
struct ProcessorTestAccess
{
    static RoomSettings& settings (AuralithAudioProcessor& p) { return p.dsp.settings; }
    static AuralithDSP& reverb (AuralithAudioProcessor& p) { return p.dsp; }
    static CutEQ<float, false>& inHiCut (AuralithAudioProcessor& p) { return p.inHiCutFilter; }
    static CutEQ<float, true>& inLoCut (AuralithAudioProcessor& p) { return p.inLoCutFilter; }
    static CutEQ<float, false>& eqHiCut (AuralithAudioProcessor& p) { return p.eqHiCutFilter; }
    static CutEQ<float, true>& eqLoCut (AuralithAudioProcessor& p) { return p.eqLoCutFilter; }
    static const juce::AudioBuffer<float>& wetOutput (AuralithAudioProcessor& p) { return p.wetOutput; }
};

namespace proctest
{
/** A processor prepared like a host would, with helpers to drive it. */
class PreparedProcessor
{
public:
    explicit PreparedProcessor (double rate = 48000.0, int block = 512) : sampleRate (rate),
                                                                          blockSize (block)
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    /** Sets a parameter in its own units, as a host or the editor does. */
    void set (const char* id, float value)
    {
        auto* p = processor.valueTreeState.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    /** A parameter's current value in its own units. */
    float get (const char* id) const { return processor.valueTreeState.getRawParameterValue (id)->load(); }

    /** Processes `audio` in place in blocks of the prepared size. */
    void process (juce::AudioBuffer<float>& audio)
    {
        juce::MidiBuffer midi;
        for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        {
            const int n = juce::jmin (blockSize, audio.getNumSamples() - start);
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, n);
            processor.processBlock (block, midi);
        }
    }

    /** Processes `numSamples` of silence and returns the output. */
    juce::AudioBuffer<float> processSilence (int numSamples)
    {
        juce::AudioBuffer<float> audio (2, numSamples);
        audio.clear();
        process (audio);
        return audio;
    }

    /** Processes a unit impulse followed by silence and returns the output. */
    juce::AudioBuffer<float> processImpulse (int numSamples)
    {
        juce::AudioBuffer<float> audio (2, numSamples);
        audio.clear();
        audio.setSample (0, 0, 1.0f);
        audio.setSample (1, 0, 1.0f);
        process (audio);
        return audio;
    }

    double sampleRate;
    int blockSize;
    AuralithAudioProcessor processor;
};

/** Deterministic white noise in -amplitude .. amplitude on every channel. */
inline juce::AudioBuffer<float> noise (int channels, int numSamples, float amplitude = 0.5f, int seed = 1)
{
    juce::AudioBuffer<float> audio (channels, numSamples);
    juce::Random random (seed);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            audio.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    return audio;
}

/** RMS level of a range of samples over all channels. */
inline float rms (const juce::AudioBuffer<float>& audio, int start, int numSamples)
{
    double sum = 0.0;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = start; i < start + numSamples; ++i)
            sum += (double) audio.getSample (ch, i) * audio.getSample (ch, i);
    return (float) std::sqrt (sum / juce::jmax (1, audio.getNumChannels() * numSamples));
}

/** True when every sample is finite. */
inline bool allFinite (const juce::AudioBuffer<float>& audio)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (! std::isfinite (audio.getSample (ch, i)))
                return false;
    return true;
}
} // namespace proctest
