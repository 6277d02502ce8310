#pragma once

#include "dsp/FilterHelpers.h"
#include "dsp/LaneFilter.h"
#include "dsp/LinearSmoother.h"
#include "dsp/RoomSettings.h"

#include "fv3/earlyref_f.h"
#include "fv3/progenitor2_f.h"

#include <JuceHeader.h>

#include <array>
#include <atomic>

/** The reverb wrapper: turns `settings` into settings of the early-reflection and late-reverb
    engines and runs them on the wet signal.

    Every `process` (or the `startBlock` before it) first applies `settings` if they changed since
    the last application, then works in chunks of at most 1024 samples: early reflections, a damped
    send into the late reverb, a two-band damping of the late output, and the early/late mix,
    bounded only by a guard against runaway.

    Applying settings re-sizes the engines (which allocates and thins the running tail) only when
    the room size changed; every other setting reaches the running engines without clearing them,
    so turning a knob never cuts the reverb. */
class AuralithDSP
{
public:
    /** Most samples handled per chunk; bounds the scratch buffers. */
    static constexpr int maxChunk = 1024;
    /** Largest magnitude of a wet output sample: a guard against runaway, not a limiter. The output
        carries the input through both engines' dry paths besides the reverberation, so a room
        answers a full-scale input with peaks of several times full scale (about 7 for a steady sine
        in the brightest small room); even at the highest input gain (+24 dB, ×15.85) a full-scale
        input stays well below this, so no ordinary signal is ever limited here. */
    static constexpr float outputLimit = 256.0f;
    /** Output level below which, with silent input, the reverb has died away: −400 dBFS, inaudible
        after any gain the later stages can add (at most +36 dB), yet far above the range where
        rounding keeps sections cycling. */
    static constexpr float silenceFloor = 1.0e-20f;
    /** How long input and output must stay silent before the engines are cleared, seconds: longer
        than any path through the engines (pre-delay and reflections included) can carry sound
        without it reaching the output. */
    static constexpr double silenceHoldSeconds = 2.0;

    AuralithDSP();

    /** Sets the sample rate (re-sizing both engines), restarts the level smoothers, clears the
        damping filters, clears every state of both engines and redesigns the damping filters from `settings`.
        Applied settings stay applied. Allocates. */
    void prepare (double newSampleRate);

    /** Optionally starts the next block of `numSamples` samples before `process`, for a loop that
        runs before it: takes the pending mute and settings and moves the first chunk's once-per-chunk
        values as `process` would, and returns the late reverb's modulation frames of the block's
        first pass (see fv3::progenitor2_f::modulationAhead), which that loop can form beside its own
        work (they read no audio) and then hands to `process`. Allocates as `process` does. */
    fv3::progenitor2_f::modulationFrames startBlock (int numSamples) noexcept;

    /** Runs `numSamples` samples of channels 0 and 1 of `wetInput` through the reverb into
        channels 0 and 1 of `wetOutput` (a mono input feeds both sides); `formed`: the frames of
        startBlock, run, when it was called. Runs with denormals flushed to zero. Allocates only in a
        block that applies a new room size or pre-delay. */
    void process (const juce::AudioBuffer<float>& wetInput, juce::AudioBuffer<float>& wetOutput, int numSamples,
                  const fv3::progenitor2_f::modulationFrames& formed = {}) noexcept;

    /** Redesigns the damping filters and the two band gains from `settings` and the sample rate. */
    void updateFilters() noexcept;

    /** Asks the audio thread to mute both engines at the start of the next `process`; safe to call
        from any thread while blocks are being processed. */
    void requestMute() noexcept { muteRequested.store (true, std::memory_order_release); }

    /** Makes the next `process` apply `settings` even if they did not change (after a preset
        load, for instance); safe to call from any thread. */
    void requestReapply() noexcept { reapplyRequested.store (true, std::memory_order_release); }

    /** Linear gain of the late output above the high damping corner. */
    float getHighBandGain() const noexcept { return highBandGain; }

    /** Linear gain of the late output below the low damping corner. */
    float getLowBandGain() const noexcept { return lowBandGain; }

    /** An upper bound of the time the output of `room` takes to fall by 90 dB once its input
        stops, in seconds: pre-delay, early reflections and the late reverb's measured decay.
        At most maxTailSeconds, which also stands for settings whose late reverb never dies away. */
    static double tailSeconds (const RoomSettings& room) noexcept;
    /** Longest tail tailSeconds reports. */
    static constexpr double maxTailSeconds = 60.0;

    /** The settings last pushed into the engines. */
    const RoomSettings& getAppliedSettings() const noexcept { return appliedSettings; }

    /** The settings to apply; written before every `process`. */
    RoomSettings settings;
    /** Early-reflection engine. */
    fv3::earlyref_f earlyReflections;
    /** Modulated late-reverb engine. */
    fv3::progenitor2_f lateReverb;

private:
    using Chunk = std::array<float, maxChunk>;
    enum Side
    {
        left,
        right,
        numSides
    };

    /** Takes a pending mute and applies `settings` when they changed (or on request). */
    void takeRequests() noexcept;
    /** The once-per-chunk values: the modulation rate and the cross-mix. */
    void moveChunkValues() noexcept;
    void applySettings (const RoomSettings& next);
    void designDamping (const RoomSettings& source) noexcept;
    /** Loads the damping coefficient sets into the lane filters. */
    void takeCoefficients() noexcept;
    /** A chunk of the block; `valuesMoved`: startBlock moved its once-per-chunk values. */
    void processChunk (juce::AudioBuffer<float>& wetOutput, int offset, int n, bool valuesMoved) noexcept;
    /** Counts the silent chunks after sound stopped and clears the engines once the tail has died
        away: rounding can keep a few recursive sections of the engines cycling forever at a level
        around 1e-36 (normal numbers, so flushing does not end it), and the output would never
        become exactly 0. */
    void endDecayedTail (const juce::AudioBuffer<float>& wetOutput, int offset, int n) noexcept;

    // The damping filters, left and right in lanes 0 and 1: the send low-pass, and the late output's
    // high band (lanes 0, 1) and low band (lanes 2, 3), which see the same input.
    auralith::filtering::LaneSection<1> lateInputFilter, lateBands;
    juce::dsp::IIR::Coefficients<float>::Ptr lowPassCoefficients, highPassCoefficients;
    float highBandGain = 1.0f;
    float lowBandGain = 1.0f;

    std::array<Chunk, numSides> earlyBuffer {}, lateBuffer {}, inputChunk {}, sendChunk {};

    double sampleRate = 48000.0;
    RoomSettings appliedSettings;

    LinearSmoother earlySendSmoother, earlyLevelSmoother, lateLevelSmoother, crossmixSmoother, modRateSmoother;

    int silentSamples = 0;
    int silenceHoldSamples = 0;
    bool prepared = false;
    bool appliedOnce = false;
    bool resizePending = false;
    bool blockStarted = false; // by startBlock, for the next process
    float appliedPreDelayMs = -1.0f;
    std::atomic<bool> muteRequested { false };
    std::atomic<bool> reapplyRequested { false };
};
