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
    for (int side = 0; side < numSides; ++side)
    {
        lateInputFilter[(size_t) side].coefficients = lowPassCoefficients;
        lateLowBand[(size_t) side].coefficients = lowPassCoefficients;
        lateHighBand[(size_t) side].coefficients = highPassCoefficients;

        for (auto* filter : { &lateInputFilter[(size_t) side], &lateLowBand[(size_t) side], &lateHighBand[(size_t) side] })
            filter->reset();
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

    for (int side = 0; side < numSides; ++side)
        for (auto* filter : { &lateInputFilter[(size_t) side], &lateHighBand[(size_t) side], &lateLowBand[(size_t) side] })
            filter->reset();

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

    for (auto* chunks : { &earlyBuffer, &lateBuffer })
        for (auto& chunk : *chunks)
            chunk.fill (0.0f);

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
    auto& inL = inputChunk[left];
    auto& inR = inputChunk[right];

    earlyReflections.processreplace (inL.data(), inR.data(), earlyBuffer[left].data(), earlyBuffer[right].data(), n);

    for (int i = 0; i < n; ++i)
    {
        const auto send = earlySendSmoother.next();

        for (int side = 0; side < numSides; ++side)
        {
            const auto x = earlyBuffer[(size_t) side][(size_t) i] * send + inputChunk[(size_t) side][(size_t) i];
            sendChunk[(size_t) side][(size_t) i] = processSample (lateInputFilter[(size_t) side], x);
        }
    }

    // The modulation rate and the cross-mix move once per chunk.
    lateReverb.setlfofreq (modRateSmoother.next());
    lateReverb.setcrossmix (crossmixSmoother.next());

    lateReverb.processreplace (sendChunk[left].data(), sendChunk[right].data(),
                               lateBuffer[left].data(), lateBuffer[right].data(), n);

    const auto numOutputs = juce::jmin ((int) numSides, wetOutput.getNumChannels());

    for (int i = 0; i < n; ++i)
    {
        float out[numSides];

        for (int side = 0; side < numSides; ++side)
        {
            const auto x = lateBuffer[(size_t) side][(size_t) i];
            out[side] = processSample (lateHighBand[(size_t) side], x) * highBandGain
                      + processSample (lateLowBand[(size_t) side], x) * lowBandGain;
        }

        const auto earlyLevel = earlyLevelSmoother.next();
        const auto lateLevel = lateLevelSmoother.next();

        for (int side = 0; side < numOutputs; ++side)
        {
            const auto mixed = earlyBuffer[(size_t) side][(size_t) i] * earlyLevel + out[side] * lateLevel;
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

    for (auto& filter : lateInputFilter)
        filter.reset();

    highBandGain = decibelsToGain (highDampingRangeDb * source.dampingHiMult);
    lowBandGain = decibelsToGain (lowDampingRangeDb * source.dampingLoMult);
}
