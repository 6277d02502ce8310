#include "dsp/AuralithDSP.h"

#include <algorithm>
#include <cmath>

namespace
{
using namespace auralith::filtering;

constexpr double levelGlideSeconds = 0.01;
constexpr double modRateGlideSeconds = 0.02;

constexpr float maxPreDelayMs = 250.0f;
constexpr float minDecaySeconds = 0.1f;
constexpr float maxDecaySeconds = 10.0f;
constexpr float minModRate = 0.05f;
constexpr float maxModRate = 5.0f;
constexpr float diffusionScale = 0.95f;
constexpr float bassAllpassHz = 200.0f;
constexpr float bassAllpassOctaves = 0.7f;
constexpr float highDampingRangeDb = -20.0f;
constexpr float lowDampingRangeDb = -10.0f;

// The late reverb's room-size factor spans 0.25 … 0.95; the early reflections' 0.12 … 1.0.
constexpr float lateFactorMin = 0.25f;
constexpr float lateFactorSpan = 0.7f;
constexpr float earlyFactorMin = 0.12f;
constexpr float earlyFactorSpan = 0.88f;

// LFO jitter in thousandths: 25 at the slowest modulation rate down to 2 at the fastest; the
// feedback jitter follows it by the golden ratio.
constexpr float maxJitter = 25.0f;
constexpr float minJitter = 2.0f;
constexpr float jitterScale = 0.001f;
constexpr float feedbackJitterRatio = 1.618f;

/** Limits x to lo … hi; a NaN gives lo. */
float clampOrLow (float x, float lo, float hi) noexcept
{
    return std::isnan (x) ? lo : juce::jlimit (lo, hi, x);
}
} // namespace

AuralithDSP::AuralithDSP()
    : lowPassCoefficients (makeCoefficientStorage (1)),
      highPassCoefficients (makeCoefficientStorage (1))
{
    takeCoefficients();
}

void AuralithDSP::takeCoefficients() noexcept
{
    const auto* lowPass = lowPassCoefficients->coefficients.begin();
    const auto* highPass = highPassCoefficients->coefficients.begin();
    for (int lane = 0; lane < 4; ++lane)
    {
        lateInputFilter.setLane (lane, lowPass);
        lateBands.setLane (lane, lane < numSides ? highPass : lowPass);
    }
}

void AuralithDSP::prepare (double newSampleRate)
{
    // The engines ignore a rate that is not above 0; so does the wrapper.
    if (newSampleRate > 0.0 && std::isfinite (newSampleRate))
        sampleRate = newSampleRate;

    earlyReflections.setSampleRate ((float) newSampleRate);
    lateReverb.setSampleRate ((float) newSampleRate);
    resizePending = false; // both engines are now sized for their room-size factors

    const auto levelSteps = (int) std::floor (levelGlideSeconds * sampleRate);
    for (auto* smoother : { &earlySendSmoother, &earlyLevelSmoother, &lateLevelSmoother, &crossmixSmoother })
        smoother->reset (levelSteps);
    modRateSmoother.reset ((int) std::floor (modRateGlideSeconds * sampleRate));

    lateInputFilter.s[0] = {};
    lateBands.s[0] = {};

    earlyReflections.mute();
    lateReverb.mute();
    muteRequested.store (false, std::memory_order_relaxed);

    updateFilters();

    // The new rate re-sized the engines; the pre-delay goes out again with the next settings.
    appliedPreDelayMs = -1.0f;
    prepared = true;
}

void AuralithDSP::process (const juce::AudioBuffer<float>& wetInput, juce::AudioBuffer<float>& wetOutput,
                           int numSamples) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    const auto total = juce::jmax (0, juce::jmin (numSamples, wetInput.getNumSamples(), wetOutput.getNumSamples()));

    if (! prepared)
    {
        for (int ch = 0; ch < juce::jmin (2, wetOutput.getNumChannels()); ++ch)
            wetOutput.clear (ch, 0, total);
        return;
    }

    if (muteRequested.exchange (false, std::memory_order_acq_rel))
    {
        earlyReflections.mute();
        lateReverb.mute();
    }

    const auto next = settings;
    const auto forced = reapplyRequested.exchange (false, std::memory_order_acq_rel);

    if (forced || ! appliedOnce || resizePending || ! next.sameBytes (appliedSettings))
    {
        try
        {
            applySettings (next);
        }
        catch (...)
        {
            // An engine could not grow its delay lines. It stays usable at its old sizes; the
            // next block tries again.
            resizePending = true;
        }
    }

    // The engines write every sample of a chunk before it is read, so the chunk buffers need no clearing.

    const auto numInputs = wetInput.getNumChannels();

    for (int p = 0; p < total; p += maxChunk)
    {
        const auto n = juce::jmin (maxChunk, total - p);

        // Non-finite input is silence to the engines: a NaN must not settle in their delay lines.
        for (int side = 0; side < numSides; ++side)
        {
            auto& chunk = inputChunk[(size_t) side];

            if (numInputs == 0)
            {
                std::fill (chunk.begin(), chunk.begin() + n, 0.0f);
                continue;
            }

            const auto* source = wetInput.getReadPointer (juce::jmin (side, numInputs - 1), p);
            for (int i = 0; i < n; ++i)
                chunk[(size_t) i] = finiteOrZero (source[i]);
        }

        processChunk (wetOutput, p, n);
    }
}

void AuralithDSP::processChunk (juce::AudioBuffer<float>& wetOutput, int offset, int n) noexcept
{
    using fv3::float4;
    auto& inL = inputChunk[left];
    auto& inR = inputChunk[right];
    auto& earlyL = earlyBuffer[left];
    auto& earlyR = earlyBuffer[right];
    auto& sendL = sendChunk[left];
    auto& sendR = sendChunk[right];

    earlyReflections.processreplace (inL.data(), inR.data(), earlyL.data(), earlyR.data(), n);

    // The send: early reflections times the send level plus the input, then the damping low-pass with
    // left and right side by side. A smoother that is not ramping gives its target at every step.
    if (! earlySendSmoother.isSmoothing())
    {
        const auto send = earlySendSmoother.getTarget();
        for (int i = 0; i < n; ++i)
        {
            sendL[(size_t) i] = earlyL[(size_t) i] * send + inL[(size_t) i];
            sendR[(size_t) i] = earlyR[(size_t) i] * send + inR[(size_t) i];
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            const auto send = earlySendSmoother.next();
            sendL[(size_t) i] = earlyL[(size_t) i] * send + inL[(size_t) i];
            sendR[(size_t) i] = earlyR[(size_t) i] * send + inR[(size_t) i];
        }
    }

    constexpr int stereoLanes = 0x3;
    fv3::mapStereo (sendL.data(), sendR.data(), sendL.data(), sendR.data(), n,
                    [this] (float4 x) { return lateInputFilter.guardedStep (x, stereoLanes); });

    // The modulation rate and the cross-mix move once per chunk.
    lateReverb.setlfofreq (modRateSmoother.next());
    lateReverb.setcrossmix (crossmixSmoother.next());

    auto& lateL = lateBuffer[left];
    auto& lateR = lateBuffer[right];
    lateReverb.processreplace (sendL.data(), sendR.data(), lateL.data(), lateR.data(), n);

    // The two damping bands of the late output. Lanes: high band left and right, low band left and
    // right, all from the same input; the result replaces the late output.
    const float4 bandGains (highBandGain, highBandGain, lowBandGain, lowBandGain);
    fv3::mapStereo (lateL.data(), lateR.data(), lateL.data(), lateR.data(), n, [&] (float4 x)
                    {
                        const auto bands = lateBands.guardedStep (float4::lowHalves (x, x)) * bandGains;
                        return bands + float4::highHalves (bands, bands);
                    });

    // The early/late mix, limited to ±1.1 (NaN gives 0).
    const auto numOutputs = juce::jmin ((int) numSides, wetOutput.getNumChannels());
    const float4 upper (outputLimit), lower (-outputLimit);
    auto mix = [&] (int side, float* out, int i, float earlyLevel, float lateLevel) noexcept
    {
        const auto& early = earlyBuffer[(size_t) side];
        const auto& late = lateBuffer[(size_t) side];
        if (i + 4 <= n)
        {
            const auto mixed = float4::load (early.data() + i) * float4 (earlyLevel) + float4::load (late.data() + i) * float4 (lateLevel);
            float4::min (float4::max (mixed.nanToZero(), lower), upper).store (out + i);
            return 4;
        }
        const auto mixed = early[(size_t) i] * earlyLevel + late[(size_t) i] * lateLevel;
        out[i] = std::isnan (mixed) ? 0.0f : juce::jlimit (-outputLimit, outputLimit, mixed);
        return 1;
    };

    if (! earlyLevelSmoother.isSmoothing() && ! lateLevelSmoother.isSmoothing())
    {
        const auto e = earlyLevelSmoother.getTarget(), l = lateLevelSmoother.getTarget();
        for (int side = 0; side < numOutputs; ++side)
            for (int i = 0; i < n;)
                i += mix (side, wetOutput.getWritePointer (side, offset), i, e, l);
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        const auto e = earlyLevelSmoother.next();
        const auto l = lateLevelSmoother.next();
        for (int side = 0; side < numOutputs; ++side)
        {
            const auto mixed = earlyBuffer[(size_t) side][(size_t) i] * e + lateBuffer[(size_t) side][(size_t) i] * l;
            wetOutput.setSample (side, offset + i, std::isnan (mixed) ? 0.0f : juce::jlimit (-outputLimit, outputLimit, mixed));
        }
    }
}

void AuralithDSP::applySettings (const RoomSettings& next)
{
    earlySendSmoother.setTarget (clampOrLow (next.earlySend, 0.0f, 1.0f));
    earlyLevelSmoother.setTarget (clampOrLow (next.earlyLvl, 0.0f, 1.0f));
    lateLevelSmoother.setTarget (clampOrLow (next.lateLvl, 0.0f, 1.0f));
    crossmixSmoother.setTarget (1.0f - clampOrLow (next.width, 0.0f, 1.0f));

    // Re-sizing clears the early reflections and the late allpasses, so it happens only for a new
    // room size (a new sample rate re-sizes in prepare).
    const auto lateFactor = next.roomSize * lateFactorSpan + lateFactorMin;
    const auto earlyFactor = (lateFactor - lateFactorMin) * earlyFactorSpan / lateFactorSpan + earlyFactorMin;

    if (resizePending || earlyFactor != earlyReflections.getRSFactor() || lateFactor != lateReverb.getRSFactor())
    {
        resizePending = true;
        earlyReflections.setRSFactor (earlyFactor);
        lateReverb.setRSFactor (lateFactor);
        resizePending = false;
        // The re-size recomputed the pre-delay from its rounded sample count; send the exact value again.
        appliedPreDelayMs = -1.0f;
    }

    // The pre-delay line is re-allocated on every call, so only a new value is passed on.
    const auto preDelayMs = clampOrLow (next.preDelay, 0.0f, maxPreDelayMs);
    if (preDelayMs != appliedPreDelayMs)
    {
        earlyReflections.setPreDelay (preDelayMs);
        appliedPreDelayMs = preDelayMs;
    }

    const auto diffusion = finiteOrZero (next.diffusion) * diffusionScale;
    lateReverb.setidiffusion1 (diffusion);
    lateReverb.setcrossdiffusion (diffusion);

    lateReverb.setdecaytime (clampOrLow (next.decay, minDecaySeconds, maxDecaySeconds));
    lateReverb.resetdecay();

    const auto modRate = clampOrLow (next.modRate, minModRate, maxModRate);
    modRateSmoother.setTarget (modRate);
    const auto jitter = juce::jlimit (minJitter, maxJitter,
                                      maxJitter - (maxJitter - minJitter) * (modRate - minModRate) / (maxModRate - minModRate));
    lateReverb.setlfojitter (jitter * jitterScale);
    lateReverb.setfeedbackjitter (jitter * jitterScale * feedbackJitterRatio);

    lateReverb.setbassallpass (bassAllpassHz, bassAllpassOctaves);
    lateReverb.setlfodepth (finiteOrZero (next.modDepth));

    if (next.dampingHiFreq != appliedSettings.dampingHiFreq || next.dampingLoFreq != appliedSettings.dampingLoFreq
        || next.dampingHiMult != appliedSettings.dampingHiMult || next.dampingLoMult != appliedSettings.dampingLoMult)
        designDamping (next);

    appliedSettings = next;
    appliedOnce = true;
}

void AuralithDSP::updateFilters() noexcept
{
    designDamping (settings);
}

void AuralithDSP::designDamping (const RoomSettings& source) noexcept
{
    const auto fs = (float) sampleRate;

    // First-order bilinear low-pass at the high corner and high-pass at the low corner, both kept
    // below half the sample rate.
    const auto q = std::tan (juce::MathConstants<float>::pi * limitDesignFrequency (source.dampingHiFreq, fs) / fs);
    writeCoefficients (*lowPassCoefficients, std::array<float, 4> { q, q, q + 1.0f, q - 1.0f });

    const auto k = std::tan (juce::MathConstants<float>::pi * limitDesignFrequency (source.dampingLoFreq, fs) / fs);
    writeCoefficients (*highPassCoefficients, std::array<float, 4> { 1.0f, -1.0f, k + 1.0f, k - 1.0f });

    takeCoefficients();
    lateInputFilter.s[0] = {};

    highBandGain = decibelsToGain (highDampingRangeDb * source.dampingHiMult);
    lowBandGain = decibelsToGain (lowDampingRangeDb * source.dampingLoMult);
}
