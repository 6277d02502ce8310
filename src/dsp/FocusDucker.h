#pragma once

#include "dsp/DuckerChannel.h"

#include <JuceHeader.h>

#include <limits>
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

    /** The ducking gain now applied to the wet signal, linear. */
    float getGain() const noexcept { return gain; }

private:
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
