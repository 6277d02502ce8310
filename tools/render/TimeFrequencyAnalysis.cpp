/*
 * Builds a dB spectrogram of a render's start: channels are averaged into one mid signal, cut into
 * Hann-windowed frames a quarter frame apart, turned into FFT magnitudes, then shifted so the
 * loudest cell is 0 dB.
 */
#include "TimeFrequencyAnalysis.h"

#include <algorithm>
#include <cmath>

namespace auralith::render
{
namespace
{
constexpr int hopsPerFrame = 4;
constexpr float silenceDb = -200.0f;
} // namespace

Spectrogram computeSpectrogram (const juce::AudioBuffer<float>& audio, double sampleRate, double seconds, int fftOrder)
{
    Spectrogram result;
    const int frameSize = 1 << fftOrder;
    const int hop = frameSize / hopsPerFrame;
    // The frames cover `seconds` even when the audio is shorter (silence after its end).
    const int span = (int) std::ceil (seconds * sampleRate);
    const int length = juce::jmin (audio.getNumSamples(), span);
    // At least 1 so the division below is defined; with no channels the mid signal stays all zero.
    const int channels = juce::jmax (1, audio.getNumChannels());

    std::vector<float> mid ((size_t) length, 0.0f);
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < length; ++i)
            mid[(size_t) i] += audio.getSample (ch, i) / (float) channels;

    result.numBins = frameSize / 2 + 1;
    // Enough frames to cover the span: with fftOrder 11 (2048-sample frames, 512 hop) and one
    // second at 48 kHz, (48000 + 511) / 512 gives 94.
    result.numFrames = span > 0 ? juce::jmax (1, (span + hop - 1) / hop) : 0;
    result.hopSeconds = hop / sampleRate;
    result.binHz = sampleRate / frameSize;
    result.levelsDb.assign ((size_t) (result.numFrames * result.numBins), silenceDb);

    juce::dsp::FFT fft (fftOrder);
    juce::dsp::WindowingFunction<float> window ((size_t) frameSize, juce::dsp::WindowingFunction<float>::hann, false);
    // Twice the frame size because the frequency-only transform works in place over 2 * frameSize
    // floats.
    std::vector<float> frame ((size_t) (2 * frameSize));
    float loudest = silenceDb;

    for (int f = 0; f < result.numFrames; ++f)
    {
        // Frames are centred on their time so the first one already shows the direct sound.
        std::fill (frame.begin(), frame.end(), 0.0f);
        // Frame 0 starts at -1024 with 2048-sample frames; samples before 0 or past the audio stay
        // zero.
        const int start = f * hop - frameSize / 2;
        for (int i = 0; i < frameSize; ++i)
            if (start + i >= 0 && start + i < length)
                frame[(size_t) i] = mid[(size_t) (start + i)];

        window.multiplyWithWindowingTable (frame.data(), (size_t) frameSize);
        fft.performFrequencyOnlyForwardTransform (frame.data());

        for (int b = 0; b < result.numBins; ++b)
        {
            const float magnitude = frame[(size_t) b];
            const float db = magnitude > 0.0f ? 20.0f * std::log10 (magnitude) : silenceDb;
            result.levelsDb[(size_t) (f * result.numBins + b)] = db;
            loudest = std::max (loudest, db);
        }
    }

    // If every cell is silent, loudest stays at silenceDb and every cell ends at 0 dB.
    for (auto& db : result.levelsDb)
        db -= loudest;
    return result;
}
} // namespace auralith::render
