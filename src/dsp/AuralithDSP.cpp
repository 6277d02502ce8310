#include "dsp/AuralithDSP.h"
#include "simd/FlushToZero.h"
#include "simd/Guarded.h"
#include "simd/float4.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <utility>

namespace
{
using namespace auralith::filtering;

/** The two damping bands of a late frame (lanes 0, 1: left, right). The filter's lanes are the high
    band left and right and the low band left and right, all from the frame; weighted by bandGains,
    the bands of each side are summed into lanes 0, 1. */
SIMD_INLINE simd::float4 dampingBands (LaneSection<1>& filter, simd::float4 x, simd::float4 bandGains, bool guarded) noexcept
{
    const auto input = simd::float4::lowHalves (x, x);
    const auto y = (guarded ? filter.guardedStep (input) : filter.step (input)) * bandGains;
    return y + simd::float4::highHalves (y, y);
}

/** An early/late mix held within the runaway guard (NaN gives 0). */
SIMD_INLINE simd::float4 heldByTheGuard (simd::float4 mixed) noexcept
{
    return simd::float4::min (simd::float4::max (mixed.nanToZero(), simd::float4 (-AuralithDSP::outputLimit)),
                              simd::float4 (AuralithDSP::outputLimit));
}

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

// The late reverb's time to fall by 90 dB, divided by its room-size factor, against x = decay time
// / room-size factor: every decay gain of the tank is a power of factor / decay (so a function of
// x) and every delay scales with the factor. Measured with noise bursts through the whole chain at
// 48 kHz over room sizes 0 … 100 % and diffusions 0 … 100 % (the largest of each; the engine's
// decay is steeper than exponential in x as its inner allpass gains near 1, until from about 20 the
// tank's loop gain is held below 1 and the tail grows only slowly). The parameters reach x = 24;
// beyond the last point the longest tail is reported.
constexpr std::array<std::pair<float, float>, 15> lateTailPerFactor { {
    { 0.0f, 0.0f },
    { 1.0f, 1.75f },
    { 2.0f, 2.75f },
    { 4.0f, 5.45f },
    { 6.0f, 8.5f },
    { 8.0f, 12.5f },
    { 10.0f, 17.4f },
    { 12.0f, 24.0f },
    { 14.0f, 32.2f },
    { 16.0f, 41.7f },
    { 18.0f, 56.0f },
    { 20.0f, 86.0f },
    { 22.0f, 92.0f },
    { 24.0f, 100.5f },
    { 25.0f, 105.0f },
} };
// Headroom on the measured late tail, for settings between the measured ones.
constexpr double lateTailMargin = 1.15;
// The early reflections, the cut filters and the damping bands ring on after the late tank: a fixed
// part and one growing with the early reflections' room-size factor (measured at decay 0.1 s).
constexpr double earlyTailSeconds = 0.25;
constexpr double earlyTailPerFactor = 0.6;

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
    blockStarted = false;

    const auto levelSteps = (int) std::floor (levelGlideSeconds * sampleRate);
    for (auto* smoother : { &earlySendSmoother, &earlyLevelSmoother, &lateLevelSmoother, &crossmixSmoother })
        smoother->reset (levelSteps);
    modRateSmoother.reset ((int) std::floor (modRateGlideSeconds * sampleRate));
    silenceHoldSamples = (int) std::ceil (silenceHoldSeconds * sampleRate);
    silentSamples = 0;

    lateInputFilter.s[0] = {};
    lateBands.s[0] = {};

    // Everything is cleared, the early engine's output filters too (which a mute keeps): what the
    // engines held before preparation must not sound afterwards.
    earlyReflections.clearAll();
    lateReverb.clearAll();
    muteRequested.store (false, std::memory_order_relaxed);

    updateFilters();

    // The new rate re-sized the engines; the pre-delay goes out again with the next settings.
    appliedPreDelayMs = -1.0f;
    prepared = true;
}

void AuralithDSP::takeRequests() noexcept
{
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
}

void AuralithDSP::moveChunkValues() noexcept
{
    lateReverb.setlfofreq (modRateSmoother.next());
    lateReverb.setcrossmix (crossmixSmoother.next());
}

fv3::progenitor2_f::modulationFrames AuralithDSP::startBlock (int numSamples) noexcept
{
    if (! prepared || numSamples <= 0)
        return {};
    takeRequests();
    moveChunkValues();
    blockStarted = true;
    return lateReverb.modulationAhead (juce::jmin (numSamples, maxChunk));
}

void AuralithDSP::process (const juce::AudioBuffer<float>& wetInput, juce::AudioBuffer<float>& wetOutput,
                           int numSamples, const fv3::progenitor2_f::modulationFrames& formed) noexcept
{
    const simd::ScopedFlushToZero flushToZero;

    const auto total = juce::jmax (0, juce::jmin (numSamples, wetInput.getNumSamples(), wetOutput.getNumSamples()));

    if (! prepared)
    {
        for (int ch = 0; ch < juce::jmin (2, wetOutput.getNumChannels()); ++ch)
            wetOutput.clear (ch, 0, total);
        return;
    }

    const auto started = std::exchange (blockStarted, false);
    if (started)
        lateReverb.useModulationAhead (formed);
    else
        takeRequests();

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
            int i = 0;
            for (; i + 4 <= n; i += 4)
                simd::float4::load (source + i).finiteOrZero().store (chunk.data() + i);
            for (; i < n; ++i)
                chunk[(size_t) i] = finiteOrZero (source[i]);
        }

        processChunk (wetOutput, p, n, started && p == 0);
        endDecayedTail (wetOutput, p, n);
    }
}

void AuralithDSP::endDecayedTail (const juce::AudioBuffer<float>& wetOutput, int offset, int n) noexcept
{
    using simd::float4;
    auto quiet = [n] (const float* samples, float floor) noexcept {
        auto largest = float4();
        int i = 0;
        for (; i + 4 <= n; i += 4)
            largest = float4::max (largest, float4::load (samples + i).magnitude());
        alignas (16) float lanes[4];
        largest.store (lanes);
        auto peak = std::max (std::max (lanes[0], lanes[1]), std::max (lanes[2], lanes[3]));
        for (; i < n; ++i)
            peak = std::max (peak, std::abs (samples[i]));
        return peak <= floor;
    };

    auto silent = quiet (inputChunk[left].data(), 0.0f) && quiet (inputChunk[right].data(), 0.0f);
    for (int side = 0; silent && side < juce::jmin ((int) numSides, wetOutput.getNumChannels()); ++side)
        silent = quiet (wetOutput.getReadPointer (side, offset), silenceFloor);

    if (! silent)
    {
        silentSamples = 0;
        return;
    }

    // Cleared once, when the hold has just run out; the cleared engines then give exact zeros.
    const auto before = silentSamples;
    silentSamples = juce::jmin (silenceHoldSamples, silentSamples + n);
    if (before < silenceHoldSamples && silentSamples >= silenceHoldSamples)
    {
        earlyReflections.mute();
        lateReverb.mute();
        lateInputFilter.s[0] = {};
        lateBands.s[0] = {};
    }
}

SIMD_HOT_LOOP void AuralithDSP::processChunk (juce::AudioBuffer<float>& wetOutput, int offset, int n, bool valuesMoved) noexcept
{
    using simd::float4;
    auto& inL = inputChunk[left];
    auto& inR = inputChunk[right];
    auto& earlyL = earlyBuffer[left];
    auto& earlyR = earlyBuffer[right];
    auto& sendL = sendChunk[left];
    auto& sendR = sendChunk[right];

    // The send: early reflections times the send level plus the input, then the damping low-pass with
    // left and right side by side. A smoother that is not ramping gives its target at every step.
    constexpr int stereoLanes = 0x3;
    struct SendState
    {
        LinearSmoother level;
        LaneSection<1> filter;
    };
    SendState send { earlySendSmoother, lateInputFilter };

    auto makeSend = [&] (LinearSmoother& sendLevel) noexcept {
        if (! sendLevel.isSmoothing())
        {
            const auto level = sendLevel.getTarget();
            const float4 level4 (level);
            int i = 0;
            for (; i + 4 <= n; i += 4)
            {
                (float4::load (earlyL.data() + i) * level4 + float4::load (inL.data() + i)).store (sendL.data() + i);
                (float4::load (earlyR.data() + i) * level4 + float4::load (inR.data() + i)).store (sendR.data() + i);
            }
            for (; i < n; ++i)
            {
                sendL[(size_t) i] = earlyL[(size_t) i] * level + inL[(size_t) i];
                sendR[(size_t) i] = earlyR[(size_t) i] * level + inR[(size_t) i];
            }
            return;
        }

        for (int i = 0; i < n; ++i)
        {
            const auto level = sendLevel.next();
            sendL[(size_t) i] = earlyL[(size_t) i] * level + inL[(size_t) i];
            sendR[(size_t) i] = earlyR[(size_t) i] * level + inR[(size_t) i];
        }
    };

    // The low-pass runs without the non-finite guard, and again, guarded, from the saved state
    // (send level included) only when that leaves a non-finite state: the same result as the
    // guarded steps throughout. The filter works on a local copy: the compiler then keeps it in
    // registers while storing samples.
    auto sendAlone = [&] (SendState& state) SIMD_INLINE_LAMBDA {
        simd::runUnguardedOrRerun (
            state,
            [&] (SendState& s) SIMD_INLINE_LAMBDA {
                makeSend (s.level);
                auto& filter = s.filter;
                simd::mapStereo (sendL.data(), sendR.data(), sendL.data(), sendR.data(), n,
                                 [&filter] (float4 x) { return filter.step (x); });
            },
            [] (const SendState& s) noexcept { return (s.filter.s[0].finiteLanes() & stereoLanes) == stereoLanes; },
            [&] (SendState& s) SIMD_INLINE_LAMBDA {
                makeSend (s.level);
                auto& filter = s.filter;
                simd::mapStereo (sendL.data(), sendR.data(), sendL.data(), sendR.data(), n,
                                 [&filter] (float4 x) { return filter.guardedStep (x, stereoLanes); });
            });
    };

    if (! valuesMoved)
        moveChunkValues();

    // At a steady send level the send rides in the early reflections' output loop, frame by frame
    // (its low-pass recursion then overlaps theirs), without the non-finite guard. It stands when the
    // early output was kept and the low-pass came out finite; otherwise sendAlone runs it again from
    // the saved state on the early output as it stands.
    struct SendFrames
    {
        LaneSection<1> filter;
        float4 level;
        const float* inL;
        const float* inR;
        float* sendL;
        float* sendR;

        void operator() (std::int64_t i, float4 early) noexcept
        {
            alignas (16) float y[4];
            filter.step (early * level + float4::interleaveLow (float4::load1 (inL + i), float4::load1 (inR + i))).store (y);
            sendL[i] = y[0];
            sendR[i] = y[1];
        }
    };
    if (! send.level.isSmoothing())
    {
        SendFrames frames { send.filter, float4 (send.level.getTarget()), inL.data(), inR.data(), sendL.data(), sendR.data() };
        const bool kept = earlyReflections.processreplace (inL.data(), inR.data(), earlyL.data(), earlyR.data(), n, frames);
        if (kept && (frames.filter.s[0].finiteLanes() & stereoLanes) == stereoLanes)
            send.filter = frames.filter;
        else
            sendAlone (send);
    }
    else
    {
        earlyReflections.processreplace (inL.data(), inR.data(), earlyL.data(), earlyR.data(), n);
        sendAlone (send);
    }
    earlySendSmoother = send.level;
    lateInputFilter = send.filter;

    auto& lateL = lateBuffer[left];
    auto& lateR = lateBuffer[right];
    const float4 bandGains (highBandGain, highBandGain, lowBandGain, lowBandGain);

    const auto numOutputs = juce::jmin ((int) numSides, wetOutput.getNumChannels());
    auto limitOne = [] (float mixed) noexcept { return heldByTheGuard (float4 (mixed)).lane0(); };

    // The guarded bands, whose result replaces the late output, then the mix at steady or ramping levels.
    auto guardedBandsThenMix = [&] (LaneSection<1>& state) SIMD_INLINE_LAMBDA {
        auto filter = state;
        simd::mapStereo (lateL.data(), lateR.data(), lateL.data(), lateR.data(), n, [&] (float4 x) { return dampingBands (filter, x, bandGains, true); });
        state = filter;

        auto mix = [&] (int side, float* out, int i, float earlyLevel, float lateLevel) noexcept {
            const auto& early = earlyBuffer[(size_t) side];
            const auto& late = lateBuffer[(size_t) side];
            if (i + 4 <= n)
            {
                heldByTheGuard (float4::load (early.data() + i) * float4 (earlyLevel) + float4::load (late.data() + i) * float4 (lateLevel)).store (out + i);
                return 4;
            }
            out[i] = limitOne (early[(size_t) i] * earlyLevel + late[(size_t) i] * lateLevel);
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
                wetOutput.setSample (side, offset + i, limitOne (mixed));
            }
        }
    };

    // At steady levels with both outputs, the bands and the mix ride in the late reverb's output loop,
    // frame by frame (the bands' recursion then overlaps its output low-passes'), without the
    // non-finite guard. They stand when the late output was kept and the bands came out finite;
    // otherwise the guarded bands and the mix run again from the saved state on the late output as it
    // stands.
    struct BandFrames
    {
        LaneSection<1> filter;
        float4 bandGains, earlyLevel, lateLevel;
        const float* earlyL;
        const float* earlyR;
        float* outL;
        float* outR;

        void operator() (std::int64_t i, float4 late) noexcept
        {
            const auto early = float4::interleaveLow (float4::load1 (earlyL + i), float4::load1 (earlyR + i));
            const auto mixed = early * earlyLevel + dampingBands (filter, late, bandGains, false) * lateLevel;
            alignas (16) float y[4];
            heldByTheGuard (mixed).store (y);
            outL[i] = y[0];
            outR[i] = y[1];
        }

        void four (std::int64_t i, float4 lateL, float4 lateR) noexcept
        {
            // The bands frame by frame (their filters carry state) into the output, then the mix over it.
            const auto bands = [this] (float4 x) SIMD_INLINE_LAMBDA { return dampingBands (filter, x, bandGains, false); };
            simd::mapStereoFour (lateL, lateR, outL + i, outR + i, bands);
            heldByTheGuard (float4::load (earlyL + i) * earlyLevel + float4::load (outL + i) * lateLevel).store (outL + i);
            heldByTheGuard (float4::load (earlyR + i) * earlyLevel + float4::load (outR + i) * lateLevel).store (outR + i);
        }
    };
    if (numOutputs == numSides && ! earlyLevelSmoother.isSmoothing() && ! lateLevelSmoother.isSmoothing())
    {
        BandFrames frames { lateBands,
                            bandGains,
                            float4 (earlyLevelSmoother.getTarget()),
                            float4 (lateLevelSmoother.getTarget()),
                            earlyL.data(),
                            earlyR.data(),
                            wetOutput.getWritePointer (left, offset),
                            wetOutput.getWritePointer (right, offset) };
        const bool kept = lateReverb.processreplace (sendL.data(), sendR.data(), lateL.data(), lateR.data(), n, frames);
        if (kept && frames.filter.s[0].finiteLanes() == 0xf)
            lateBands = frames.filter;
        else
            guardedBandsThenMix (lateBands);
        return;
    }
    lateReverb.processreplace (sendL.data(), sendR.data(), lateL.data(), lateR.data(), n);
    guardedBandsThenMix (lateBands);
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

double AuralithDSP::tailSeconds (const RoomSettings& room) noexcept
{
    const auto lateFactor = clampOrLow (room.roomSize, 0.0f, 1.0f) * lateFactorSpan + lateFactorMin;
    const auto earlyFactor = (lateFactor - lateFactorMin) * earlyFactorSpan / lateFactorSpan + earlyFactorMin;
    const auto x = clampOrLow (room.decay, minDecaySeconds, maxDecaySeconds) / lateFactor;

    const auto& last = lateTailPerFactor.back();
    if (x >= last.first)
        return maxTailSeconds;

    // Linear between the measured points.
    const auto upper = std::find_if (lateTailPerFactor.begin(), lateTailPerFactor.end(),
                                     [x] (const auto& point) { return point.first > x; });
    const auto lower = std::prev (upper);
    const auto share = (x - lower->first) / (upper->first - lower->first);
    const auto late = lower->second + share * (upper->second - lower->second);

    const auto tail = clampOrLow (room.preDelay, 0.0f, maxPreDelayMs) * 0.001
                      + earlyTailSeconds + earlyTailPerFactor * earlyFactor
                      + lateTailMargin * lateFactor * late;
    return std::min (tail, maxTailSeconds);
}
