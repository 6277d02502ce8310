#pragma once

#include "dsp/DuckerChannel.h"
#include "dsp/LaneFilter.h"

#include <JuceHeader.h>

#include <limits>
#include <optional>
#include <vector>

/** Feed-forward peak compressor that ducks the wet signal while the dry signal is loud.

    The detector follows the peak of every dry channel (1 ms attack, "focusRecovery" release) and
    takes the loudest; above a threshold set by "focusStrength" the wet signal is turned down
    with a ratio of 4 and a soft knee, through a per-sample gain smoother. */
class FocusDucker
{
public:
    /** Sizes one envelope follower per channel, clears them and sets the gain to 1. Allocates. */
    void prepare (double sampleRate, int numChannels);

    /** Ducks `wet` in place by the level of `dry`.
        @param strengthPercent  "focusStrength", 0 … 100 %: the threshold falls from 0 to −60 dBFS.
        @param recoveryMs       "focusRecovery", milliseconds: the detector's release (at least 5 ms). */
    void process (juce::AudioBuffer<float>& wet, const juce::AudioBuffer<float>& dry,
                  float strengthPercent, float recoveryMs) noexcept;

    class StereoDucking;

    /** Sets the parameters as process does and, when process would duck these buffers with its
        stereo path (two wet channels, two detected dry ones of a full block), returns that path as a
        companion of a filter cascade that writes `wet` (see auralith::filtering::NoCompanion): run
        over the block, under flush-to-zero, it ducks `wet` as process does. Else nothing. */
    std::optional<StereoDucking> stereoDucking (juce::AudioBuffer<float>& wet, const juce::AudioBuffer<float>& dry,
                                                float strengthPercent, float recoveryMs) noexcept;

    /** The ducking gain now applied to the wet signal, linear. */
    float getGain() const noexcept { return gain; }

private:
    /** One step of the envelope follower on samples of type T (float: one channel; float4: channels
        side by side): towards the rectified input x with the attack factor when x is above the
        envelope, else with the release factor. Guarded, the result is flushed so that a non-finite
        input does not freeze it and a decay does not linger in subnormal numbers; unguarded (with
        flush-to-zero on), a non-finite input leaves the envelope non-finite for good, which tells
        that the run must be repeated guarded. */
    template <bool Guarded = true, class T>
    static T follow (T& envelope, T x, T attack, T release) noexcept
    {
        // envelope · k + x · (1 − k) for both factors, then the one that applies: the same values as
        // choosing k first, but the comparison no longer delays the arithmetic that carries the envelope.
        const T one (1.0f);
        const T rising = envelope * attack + x * (one - attack);
        const T falling = envelope * release + x * (one - release);
        const T next = simd::selectGreater (x, envelope, rising, falling);
        envelope = Guarded ? simd::flush (next) : next;
        return envelope;
    }

    /** How many channels take part in the detection: those with a follower, a wet and a dry signal. */
    int detectedChannels (const juce::AudioBuffer<float>& wet, const juce::AudioBuffer<float>& dry) const noexcept;
    /** Redesigns the threshold and the followers' release when their parameter moved. */
    void setParameters (float strengthPercent, float recoveryMs) noexcept;
    /** The gain one smoothing step from the current one towards the target for `level`. */
    void computeGain (float level) noexcept;
    /** The gain one smoothing step from the current one towards `target`. */
    float smoothedGain (float target) const noexcept;

    std::vector<DuckerChannel> channels;
    float sampleRate = 44100.0f;
    float thresholdDb = 0.0f;
    float thresholdGain = 1.0f;
    float ratio = 4.0f;
    float gain = 1.0f;
    // The parameter values the threshold and the release factors were last computed from.
    float designedStrength = std::numeric_limits<float>::quiet_NaN();
    float designedRecoveryMs = std::numeric_limits<float>::quiet_NaN();
};

/** The ducker's stereo path over one block, piece by piece: both envelope followers side by side in
    lanes 0 and 1 frame by frame (Steps, unguarded: a piece that ends with a non-finite envelope is
    followed again, guarded, from the envelope it started with), then per piece the loudest level of
    every frame, the gains and the ducking of the wet piece (finishPiece). The envelopes are kept
    when it is destroyed. */
class FocusDucker::StereoDucking
{
public:
    /** Frames per piece at most (bounds the scratch arrays). */
    static constexpr int maxPiece = auralith::filtering::ChannelFilters<2>::cascadePiece;

    StereoDucking (FocusDucker& owner, juce::AudioBuffer<float>& wet, const juce::AudioBuffer<float>& dry) noexcept;
    ~StereoDucking();
    StereoDucking (const StereoDucking&) = delete;
    StereoDucking& operator= (const StereoDucking&) = delete;

    /** The followers' steps over one piece; they write the left envelopes to `lefts` and the right
        ones to `rights`, piece-relative. */
    struct Steps
    {
        template <int frames>
        SIMD_INLINE void run (int i) noexcept
        {
            auto step = [this] (simd::float4 x) noexcept { return follow<false> (envelope, x.magnitude(), attack, release); };
            if constexpr (frames == 4)
                simd::mapStereoFour (simd::float4::load (dryL + i), simd::float4::load (dryR + i), lefts + i, rights + i, step);
            else
                simd::mapStereoOne (dryL[i], dryR[i], lefts + i, rights + i, step);
        }

        simd::float4 envelope, attack, release;
        const float* dryL;
        const float* dryR;
        float* lefts;
        float* rights;
        int start, length;
    };

    Steps piece (int start, int length) noexcept;
    void finishPiece (const Steps& steps) noexcept;

private:
    FocusDucker* owner;
    juce::AudioBuffer<float>* wet;
    const juce::AudioBuffer<float>* dry;
    simd::float4 envelope, attack, release;
    alignas (16) float lefts[maxPiece], rights[maxPiece];
};
