#include "dsp/FocusDucker.h"

#include "dsp/FilterHelpers.h"

#include "simd/FlushToZero.h"
#include "simd/Guarded.h"
#include "simd/float4.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr float attackSeconds = 0.001f;
constexpr float defaultReleaseSeconds = 0.150f;
constexpr float minReleaseSeconds = 0.005f;
constexpr float fixedRatio = 4.0f;
constexpr float kneeWidthDb = 6.0f;
constexpr float gainSmoothing = 0.995f;
constexpr float thresholdRangeDb = -60.0f;
constexpr float floorDb = -100.0f;
// Samples per piece of the stereo path (bounds its scratch arrays).
constexpr int piece = 64;

/** One step of the envelope follower on samples of type T (float: one channel; float4: channels
    side by side): towards the rectified input x with the attack factor when x is above the
    envelope, else with the release factor. Guarded, the result is flushed so that a non-finite
    input does not freeze it and a decay does not linger in subnormal numbers; unguarded (with
    flush-to-zero on), a non-finite input leaves the envelope non-finite for good, which tells that
    the run must be repeated guarded. */
template <bool Guarded = true, class T>
T follow (T& envelope, T x, T attack, T release, T one) noexcept
{
    // envelope · k + x · (1 − k) for both factors, then the one that applies: the same values as
    // choosing k first, but the comparison no longer delays the arithmetic that carries the envelope.
    const T rising = envelope * attack + x * (one - attack);
    const T falling = envelope * release + x * (one - release);
    const T next = simd::selectGreater (x, envelope, rising, falling);
    envelope = Guarded ? simd::flush (next) : next;
    return envelope;
}

float smoothingFactor (float sampleRate, float seconds) noexcept
{
    return std::exp (-1.0f / (sampleRate * seconds));
}

/** Gain reduction in dB for a level `overDb` above the threshold. Below the knee width the
    excess is bent quadratically (over² / 4 × knee); the two branches deliberately do not meet,
    which is the sound the ducker is voiced with. */
float reductionDb (float overDb, float ratio) noexcept
{
    const auto effectiveOver = overDb < kneeWidthDb ? overDb * overDb / (4.0f * kneeWidthDb)
                                                    : overDb - kneeWidthDb * 0.5f;
    return effectiveOver * (1.0f - 1.0f / ratio);
}
} // namespace

void FocusDucker::prepare (double newSampleRate, int numChannels)
{
    sampleRate = (float) newSampleRate;
    channels.resize ((size_t) std::max (1, numChannels));

    for (auto& channel : channels)
    {
        channel.sampleRate = sampleRate;
        channel.attackFactor = smoothingFactor (sampleRate, attackSeconds);
        channel.releaseFactor = smoothingFactor (sampleRate, defaultReleaseSeconds);
        channel.envelope = 0.0f;
    }

    gain = 1.0f;
    // The followers now hold the default release: the next block sets the parameter's.
    designedRecoveryMs = std::numeric_limits<float>::quiet_NaN();
}

SIMD_HOT_LOOP void FocusDucker::process (juce::AudioBuffer<float>& wet, const juce::AudioBuffer<float>& dry,
                                         float strengthPercent, float recoveryMs) noexcept
{
    // The unguarded followers rely on flush-to-zero (see follow).
    const simd::ScopedFlushToZero flushToZero;

    // The threshold and the followers' factors are redesigned only when their parameter moved (a NaN
    // never compares equal, so it is passed on as before).
    if (! (strengthPercent == designedStrength))
    {
        designedStrength = strengthPercent;
        thresholdDb = strengthPercent * thresholdRangeDb / 100.0f;
        thresholdGain = std::pow (10.0f, thresholdDb / 20.0f);
    }
    ratio = fixedRatio;

    if (! (recoveryMs == designedRecoveryMs))
    {
        designedRecoveryMs = recoveryMs;
        const auto recoverySeconds = recoveryMs * 0.001f;
        const auto releaseSeconds = recoveryMs > minReleaseSeconds * 1000.0f ? recoverySeconds
                                                                             : minReleaseSeconds;

        for (auto& channel : channels)
        {
            channel.attackFactor = smoothingFactor (channel.sampleRate, attackSeconds);
            channel.releaseFactor = smoothingFactor (channel.sampleRate, releaseSeconds);
        }
    }

    // Only channels with a follower and a dry signal take part in the detection; the gain acts on
    // every wet channel.
    const auto numWetChannels = wet.getNumChannels();
    const auto numDetected = std::min ({ numWetChannels, dry.getNumChannels(), (int) channels.size() });
    const auto numSamples = wet.getNumSamples();
    const auto numDrySamples = dry.getNumSamples();

    // The gain one smoothing step towards `target` from the current gain.
    auto smoothedGain = [this] (float target) noexcept {
        return auralith::filtering::flush (gain * gainSmoothing + target * (1.0f - gainSmoothing));
    };

    auto computeGain = [this, &smoothedGain] (float level) noexcept {
        auto target = 1.0f;

        if (level > thresholdGain)
        {
            const auto levelDb = std::max (20.0f * std::log10 (level), floorDb);
            const auto reduction = reductionDb (levelDb - thresholdDb, ratio);
            target = reduction < -floorDb ? std::pow (10.0f, -reduction / 20.0f) : 0.0f;
        }

        gain = smoothedGain (target);
    };

    // The usual case, two detected and two ducked channels of a full dry block: in pieces, first
    // both envelope followers side by side in lanes 0 and 1 (the same arithmetic) giving the level
    // of every sample, then the gains, then the ducking of the wet samples.
    if (numDetected == 2 && numWetChannels == 2 && numDrySamples >= numSamples)
    {
        using simd::float4;
        const float4 attack (channels[0].attackFactor, channels[1].attackFactor, 0.0f, 0.0f);
        const float4 release (channels[0].releaseFactor, channels[1].releaseFactor, 0.0f, 0.0f);
        const float4 one (1.0f), zero, threshold (thresholdGain);
        auto envelope = float4 (channels[0].envelope, channels[1].envelope, 0.0f, 0.0f);

        const auto* dryL = dry.getReadPointer (0);
        const auto* dryR = dry.getReadPointer (1);
        auto* wetL = wet.getWritePointer (0);
        auto* wetR = wet.getWritePointer (1);
        alignas (16) float levels[piece], gains[piece];

        for (int start = 0; start < numSamples; start += piece)
        {
            const auto n = std::min (piece, numSamples - start);
            const auto* inL = dryL + start;
            const auto* inR = dryR + start;

            // Both followers over the piece (left envelopes into `levels`, right ones into `gains`),
            // then level = max(max(0, left), right), as std::max computes it (max(a, b) here is
            // a > b ? a : b).
            // The followers run without the flush, and again with it from the envelope they started
            // with when the envelope came out non-finite (the same result: see follow).
            simd::runUnguardedOrRerun (
                envelope,
                [&] (float4& e) SIMD_INLINE_LAMBDA {
                    simd::mapStereo (inL, inR, levels, gains, n, [&] (float4 x) { return follow<false> (e, x.magnitude(), attack, release, one); });
                },
                [] (float4 e) { return e.finiteLanes() == 0xf; },
                [&] (float4& e) SIMD_INLINE_LAMBDA {
                    simd::mapStereo (inL, inR, levels, gains, n, [&] (float4 x) { return follow (e, x.magnitude(), attack, release, one); });
                });
            auto overThreshold = float4();
            int j = 0;
            for (; j + 4 <= n; j += 4)
            {
                const auto level = float4::max (float4::load (gains + j), float4::max (float4::load (levels + j), zero));
                level.store (levels + j);
                overThreshold = float4::either (overThreshold, float4::greater (level, threshold));
            }
            auto anyOver = float4::maskBits (overThreshold) != 0;
            for (; j < n; ++j)
            {
                levels[j] = std::max (std::max (0.0f, levels[j]), gains[j]);
                anyOver = anyOver || levels[j] > thresholdGain;
            }

            // Below the threshold all piece long, a gain that the smoothing towards 1 leaves as it
            // is stays for the whole piece.
            if (! anyOver && smoothedGain (1.0f) == gain)
            {
                const float4 g (gain);
                int i = 0;
                for (; i + 4 <= n; i += 4)
                {
                    (float4::load (wetL + start + i) * g).store (wetL + start + i);
                    (float4::load (wetR + start + i) * g).store (wetR + start + i);
                }
                for (; i < n; ++i)
                {
                    wetL[start + i] *= gain;
                    wetR[start + i] *= gain;
                }
                continue;
            }

            for (int i = 0; i < n; ++i)
            {
                computeGain (levels[i]);
                gains[i] = gain;
            }
            int i = 0;
            for (; i + 4 <= n; i += 4)
            {
                const auto g = float4::load (gains + i);
                (float4::load (wetL + start + i) * g).store (wetL + start + i);
                (float4::load (wetR + start + i) * g).store (wetR + start + i);
            }
            for (; i < n; ++i)
            {
                wetL[start + i] *= gains[i];
                wetR[start + i] *= gains[i];
            }
        }

        alignas (16) float e[4];
        envelope.store (e);
        channels[0].envelope = e[0];
        channels[1].envelope = e[1];
        return;
    }

    for (int j = 0; j < numSamples; ++j)
    {
        auto level = 0.0f;

        for (int ch = 0; ch < numDetected; ++ch)
        {
            auto& follower = channels[(size_t) ch];
            const auto x = j < numDrySamples ? std::abs (dry.getSample (ch, j)) : 0.0f;
            level = std::max (level, follow (follower.envelope, x, follower.attackFactor, follower.releaseFactor, 1.0f));
        }

        computeGain (level);

        for (int ch = 0; ch < numWetChannels; ++ch)
            wet.getWritePointer (ch)[j] *= gain;
    }
}
