#pragma once

#include <JuceHeader.h>

#include <functional>

namespace auralith::render
{
/** How a render runs. */
struct RenderSettings
{
    int blockSize = 512; ///< samples per processBlock call (1 .. 8192)
    double tailLimitSeconds = 30.0; ///< longest tail rendered after the input ends
    float tailThresholdDb = -90.0f; ///< the tail ends once the output stays below this level
    /** Silence processed before the input and left out of the output: the processor's level and
        width ramps start from zero when it is prepared, and would otherwise fade the output in. */
    double settleSeconds = 0.1;
};

/** Silence the processor needs at least before its output is what a running plug-in gives. */
inline constexpr double shortestSettleSeconds = 0.05;

/** The audio a render processes, handed over block by block. */
class RenderInput
{
public:
    virtual ~RenderInput() = default;
    virtual int getNumChannels() const = 0;
    /** The length the input announces, for progress; the render ends wherever `read` stops. */
    virtual juce::int64 getAnnouncedLength() const = 0;
    /** Fills `destination` from sample 0 with up to `numSamples` samples per channel and returns
        how many it filled; fewer than asked means the input has ended. */
    virtual int read (juce::AudioBuffer<float>& destination, int numSamples) = 0;
};

/** An input held in memory. */
class BufferInput final : public RenderInput
{
public:
    explicit BufferInput (const juce::AudioBuffer<float>& audio) : buffer (audio) {}
    int getNumChannels() const override { return buffer.getNumChannels(); }
    juce::int64 getAnnouncedLength() const override { return buffer.getNumSamples(); }
    int read (juce::AudioBuffer<float>& destination, int numSamples) override;

private:
    const juce::AudioBuffer<float>& buffer;
    int position = 0;
};

/** What a render did. */
struct RenderResult
{
    bool layoutRefused = false; ///< the processor refused the input's channel layout
    bool outputStopped = false; ///< the output refused a block; the render ended there
    juce::int64 inputSamples = 0;
    juce::int64 tailSamples = 0;
    bool tailCutAtLimit = false; ///< the tail was still above the threshold at the limit
};

/** Drives a processor as a host does: chooses the bus layout, prepares it, lets it settle on
    silence, hands it the input in blocks of a fixed size, goes on with silent blocks until the tail
    has died away, releases it. The output streams out block by block; only the stretch of quiet
    tail that may still turn out to be the end is held back, so memory does not grow with length. */
class OfflineRenderer
{
public:
    /** Called after every block with the samples rendered so far and the input's announced length. */
    using Progress = std::function<void (juce::int64 samplesDone, juce::int64 inputSamples)>;
    /** Takes the next `numSamples` stereo output samples; returns false to stop the render. */
    using Output = std::function<bool (const juce::AudioBuffer<float>& audio, int numSamples)>;

    explicit OfflineRenderer (juce::AudioProcessor& processorToDrive) : processor (processorToDrive) {}

    /** Processes `input` (1 or 2 channels; mono uses the mono-in / stereo-out layout) at
        `sampleRate`, passing the processed input and then the tail to `output`. */
    RenderResult render (RenderInput& input, double sampleRate, const RenderSettings& settings, const Output& output,
                         const Progress& progress = {});

    /** Renders a whole input held in memory and returns the output (empty when the processor
        refuses the layout). */
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, double sampleRate,
                                     const RenderSettings& settings, RenderResult* result = nullptr);

    /** The stereo response to a full-scale impulse on both input channels, up to where its tail
        falls below the settings' threshold. */
    juce::AudioBuffer<float> renderImpulseResponse (double sampleRate, const RenderSettings& settings);

private:
    juce::AudioProcessor& processor;
};
} // namespace auralith::render
