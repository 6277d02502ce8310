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

void FocusDucker::setParameters (float strengthPercent, float recoveryMs) noexcept
{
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
}

int FocusDucker::detectedChannels (const juce::AudioBuffer<float>& wet, const juce::AudioBuffer<float>& dry) const noexcept
{
    return std::min ({ wet.getNumChannels(), dry.getNumChannels(), (int) channels.size() });
}

float FocusDucker::smoothedGain (float target) const noexcept
{
    return auralith::filtering::flush (gain * gainSmoothing + target * (1.0f - gainSmoothing));
}

void FocusDucker::computeGain (float level) noexcept
{
    auto target = 1.0f;

    if (level > thresholdGain)
    {
        const auto levelDb = std::max (20.0f * std::log10 (level), floorDb);
        const auto reduction = reductionDb (levelDb - thresholdDb, ratio);
        target = reduction < -floorDb ? std::pow (10.0f, -reduction / 20.0f) : 0.0f;
    }

    gain = smoothedGain (target);
}

std::optional<FocusDucker::StereoDucking> FocusDucker::stereoDucking (juce::AudioBuffer<float>& wet,
                                                                      const juce::AudioBuffer<float>& dry,
                                                                      float strengthPercent, float recoveryMs) noexcept
{
    setParameters (strengthPercent, recoveryMs);

    if (detectedChannels (wet, dry) == 2 && wet.getNumChannels() == 2 && dry.getNumSamples() >= wet.getNumSamples())
        return std::optional<StereoDucking> (std::in_place, *this, wet, dry);
    return std::nullopt;
}

SIMD_HOT_LOOP void FocusDucker::process (juce::AudioBuffer<float>& wet, const juce::AudioBuffer<float>& dry,
                                         float strengthPercent, float recoveryMs) noexcept
{
    // The unguarded followers rely on flush-to-zero (see follow).
    const simd::ScopedFlushToZero flushToZero;

    if (auto ducking = stereoDucking (wet, dry, strengthPercent, recoveryMs))
    {
        auralith::filtering::runCompanion (*ducking, wet.getNumSamples(), StereoDucking::maxPiece);
        return;
    }

    // The gain acts on every wet channel.
    const auto numWetChannels = wet.getNumChannels();
    const auto numDetected = detectedChannels (wet, dry);
    const auto numSamples = wet.getNumSamples();
    const auto numDrySamples = dry.getNumSamples();

    for (int j = 0; j < numSamples; ++j)
    {
        auto level = 0.0f;

        for (int ch = 0; ch < numDetected; ++ch)
        {
            auto& follower = channels[(size_t) ch];
            const auto x = j < numDrySamples ? std::abs (dry.getSample (ch, j)) : 0.0f;
            level = std::max (level, follow (follower.envelope, x, follower.attackFactor, follower.releaseFactor));
        }

        computeGain (level);

        for (int ch = 0; ch < numWetChannels; ++ch)
            wet.getWritePointer (ch)[j] *= gain;
    }
}

FocusDucker::StereoDucking::StereoDucking (FocusDucker& ducker, juce::AudioBuffer<float>& wetBlock,
                                           const juce::AudioBuffer<float>& dryBlock) noexcept
    : owner (&ducker),
      wet (&wetBlock),
      dry (&dryBlock),
      envelope (ducker.channels[0].envelope, ducker.channels[1].envelope, 0.0f, 0.0f),
      attack (ducker.channels[0].attackFactor, ducker.channels[1].attackFactor, 0.0f, 0.0f),
      release (ducker.channels[0].releaseFactor, ducker.channels[1].releaseFactor, 0.0f, 0.0f)
{
}

FocusDucker::StereoDucking::~StereoDucking()
{
    alignas (16) float e[4];
    envelope.store (e);
    owner->channels[0].envelope = e[0];
    owner->channels[1].envelope = e[1];
}

FocusDucker::StereoDucking::Steps FocusDucker::StereoDucking::piece (int start, int length) noexcept
{
    jassert (length <= maxPiece);
    return { envelope, attack, release, dry->getReadPointer (0, start), dry->getReadPointer (1, start), lefts, rights, start, length };
}

SIMD_HOT_LOOP void FocusDucker::StereoDucking::finishPiece (const Steps& steps) noexcept
{
    using simd::float4;
    const auto n = steps.length;
    auto* wetL = wet->getWritePointer (0, steps.start);
    auto* wetR = wet->getWritePointer (1, steps.start);

    // A piece whose followers came out non-finite is followed again with the flush, from the
    // envelope it started with (the same result: see follow).
    if (steps.envelope.finiteLanes() == 0xf)
        envelope = steps.envelope;
    else
        simd::mapStereo (steps.dryL, steps.dryR, lefts, rights, n,
                         [this] (float4 x) { return follow (envelope, x.magnitude(), attack, release); });

    // level = max(max(0, left), right), as std::max computes it (max(a, b) here is a > b ? a : b).
    const float4 zero, threshold (owner->thresholdGain);
    auto overThreshold = float4();
    int j = 0;
    for (; j + 4 <= n; j += 4)
    {
        const auto level = float4::max (float4::load (rights + j), float4::max (float4::load (lefts + j), zero));
        level.store (lefts + j);
        overThreshold = float4::either (overThreshold, float4::greater (level, threshold));
    }
    auto anyOver = float4::maskBits (overThreshold) != 0;
    for (; j < n; ++j)
    {
        lefts[j] = std::max (std::max (0.0f, lefts[j]), rights[j]);
        anyOver = anyOver || lefts[j] > owner->thresholdGain;
    }

    // The gains of the piece, into `rights`. Below the threshold all piece long, a gain that the
    // smoothing towards 1 leaves as it is stays for the whole piece.
    auto* gains = rights;
    if (! anyOver && owner->smoothedGain (1.0f) == owner->gain)
        std::fill (gains, gains + n, owner->gain);
    else
        for (int i = 0; i < n; ++i)
        {
            owner->computeGain (lefts[i]);
            gains[i] = owner->gain;
        }

    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const auto g = float4::load (gains + i);
        (float4::load (wetL + i) * g).store (wetL + i);
        (float4::load (wetR + i) * g).store (wetR + i);
    }
    for (; i < n; ++i)
    {
        wetL[i] *= gains[i];
        wetR[i] *= gains[i];
    }
}
