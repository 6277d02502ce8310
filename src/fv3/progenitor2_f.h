// Modulated late reverb: the tank of progenitor_f fed through ten modulated allpasses per channel and a
// cross-feed of four allpasses per channel, with fractal noise jittering the modulation and the
// allpass feedback, an allpass before each bass filter and an output of thirty taps.
//
// A pass (preparePass, then finishBlock; blockSize samples), per side X (L, R):
//
//   in ─ flush ─ dcBlockX ─ inputX[0] … inputX[9] ─┬───────────────────────────── (+) ─ inputLowpassX ─ tank
//                                                  └─ crossX[0 … 3] ─ × crossmix ─→ (+) of the other side
//
// Control signals first: noise, tankMod and combMod (fillModulation, jittered by the noise, or formed
// ahead of the pass by another loop: modulationAhead), jitter.
// Lanes: the DC blockers and the input low-passes run L, R side by side; runInputLanes runs the
// twenty input allpasses' interpolation states across the allpasses (four lanes) and the signal
// through both chains across time (eight samples at a time); runCrossFeed runs the cross-feed chains
// and the cross-mix eight samples at a time. The input low-passes run in the tank's loop (see
// progenitor_f.h), which follows; the output mixes the thirty taps per side.
#pragma once

#include "fv3/allpass_f.h"
#include "fv3/allpassm_f.h"
#include "simd/float4.h"
#include "fv3/progenitor_f.h"
#include "fv3/slot_f.h"

#include <cstdint>

namespace fv3
{

class progenitor2_f : public progenitor_f
{
public:
    progenitor2_f();
    ~progenitor2_f() override;

    /** The core's sizing plus the input and cross-feed allpasses, the extra taps and the bass allpasses. */
    void setFsFactors() override;
    /** Clears everything of the core plus the bass allpasses, the noise (regenerated at the next sample)
        and the input and cross-feed allpasses. */
    void mute() override;

    /** Feedback magnitude of the twenty input allpasses (stored negated in them). */
    void setidiffusion1 (float v);
    float getidiffusion1() const noexcept { return idiffusion1; }
    /** Noise added to the tank LFO before its depth. */
    void setlfojitter (float v) noexcept { lfojitter = v; }
    float getlfojitter() const noexcept { return lfojitter; }
    /** Noise added to the feedback of every modulated allpass. */
    void setfeedbackjitter (float v);
    float getfeedbackjitter() const noexcept { return feedbackjitter; }
    /** Feedback of the eight cross-feed allpasses. */
    void setcrossdiffusion (float v);
    float getcrossdiffusion() const noexcept { return crossdiffusion; }
    /** Gain of the cross-feed from each channel into the other. */
    void setcrossmix (float v) noexcept { crossmix = v; }
    float getcrossmix() const noexcept { return crossmix; }
    /** Frequency (Hz) and bandwidth (octaves) of the allpasses before the bass filters. */
    void setbassallpass (float freq, float bandwidth);
    float getbassallpassfreq() const noexcept { return bassallpassfreq; }
    float getbassallpassbandwidth() const noexcept { return bassallpassbandwidth; }

    using revbase_f::processreplace;

    /** processreplace that also hands every output frame, in order, to `frames` (see noFrames; mostly
        four at a time) from the output low-passes' loop, before the final check. Returns false when the output came out
        non-finite and was silenced: the frames handed on are then not the output. */
    template <class FrameSink>
    bool processreplace (float* inL, float* inR, float* outL, float* outR, std::int64_t count, FrameSink& frames) noexcept
    {
        return processFrames (outL, outR, count, [&] { runTypePasses (inL, inR, outL, outR, count, frames); });
    }

    /** The modulation of the first pass of the next processreplace of `count` samples, formed ahead of
        it by a loop of other work beside its own: run the frames for i = 0, 1, … in order over at
        least that pass (min(count, blockSize) frames; the ones after do nothing), then hand them to
        useModulationAhead, and the pass takes its noise, tank and comb modulation as formed (the
        same values). Frames of count 0, which form nothing, when the pass must form them itself: the
        core's type, or oscillators out of step or renormalising within the pass. */
    modulationFrames modulationAhead (std::int64_t count) noexcept;
    void useModulationAhead (const modulationFrames& frames) noexcept;

protected:
    /** Processes count samples (reverb type 30: the core's own processing). In-place use is allowed. */
    void processSamples (float* inL, float* inR, float* outL, float* outR, std::int64_t count) noexcept override;

    static constexpr int inputStages = 10;
    static constexpr int crossStages = 4;
    /** The reverb type that runs the core's own processing. */
    static constexpr unsigned reverbTypeCore = 30;

    /** The passes of processSamples, the core's or the modulated engine's, with every output frame
        handed to `frames`. */
    template <class FrameSink>
    void runTypePasses (float* inL, float* inR, float* outL, float* outR, std::int64_t count, FrameSink& frames) noexcept
    {
        if (reverbType == reverbTypeCore)
            runPasses ([this] (const float* l, const float* r, std::int64_t n) { prepareCorePass (l, r, n); }, inL, inR,
                       outL, outR, count, frames);
        else
            runPasses ([this] (const float* l, const float* r, std::int64_t n) { preparePass (l, r, n); }, inL, inR, outL,
                       outR, count, frames);
    }

    /** A pass of the modulated engine up to tapOut (see runPasses). */
    void preparePass (const float* inL, const float* inR, std::int64_t n) noexcept;
    /** Points `noise` at the next n samples of noise, regenerating the table whenever it has been
        read through. */
    void fillNoise (std::int64_t n) noexcept;
    /** Writes a new fractal (midpoint displacement) noise table and restarts its read-out. */
    void regenerateNoise() noexcept;
    /** k steps of the engine's own generator, a 64-bit linear congruential generator (Knuth's MMIX
        constants) x → a · x + c (mod 2^64): x → a^k · x + c · (a^(k − 1) + … + a + 1). */
    struct generatorSteps
    {
        std::uint64_t a = 1, c = 0;
        static constexpr generatorSteps of (int k) noexcept
        {
            generatorSteps s;
            for (int i = 0; i < k; ++i)
                s = { s.a * 6364136223846793005ULL, s.c * 6364136223846793005ULL + 1442695040888963407ULL };
            return s;
        }
        constexpr std::uint64_t from (std::uint64_t x) const noexcept { return a * x + c; }
    };
    /** The uniform integer in [0, 2^31 − 1] of a generator state: its top 31 bits. */
    static std::int64_t randomOf (std::uint64_t state) noexcept { return static_cast<std::int64_t> (state >> 33); }
    /** Limits the extra taps to the buffers they read. */
    void fitOwnTaps() noexcept;
    /** Runs the DC blockers and both input chains over the n samples of the pass, from dryInL/R into
        tankInL/R: all twenty allpasses at once when they allow it (see runInputLanes), else one
        element at a time. */
    void runInputChains (std::int64_t n) noexcept;
    /** Whether the twenty input allpasses can run in lanes: they read plainly, undecayed, with one
        depth and one feedback. Their sizes and feedback change only in setFsFactors and
        setidiffusion1, which keep inputLanesFit, so a pass need not ask. */
    bool inputAllpassesAgree() const noexcept;
    /** The DC blockers and both input chains over windows in which no allpass reads what the window
        writes: first the twenty interpolation states (which the signal does not enter) in five groups
        of four lanes, then the signal through each chain, eight samples at a time. */
    void runInputLanes (std::int64_t n, modpoints plus, modpoints minus) noexcept;
    /** Cross-feed shaping and cross-mix of the n samples in tankInL/R, in place (the input low-passes
        follow in runTankBlock). */
    void runCrossFeed (std::int64_t n) noexcept;

    float idiffusion1 = 0.78f;
    float lfojitter = 0.09f;
    float feedbackjitter = 0.06f;
    float crossdiffusion = 0.78f;
    float crossmix = 0.4f;
    float bassallpassfreq = 150.0f;
    float bassallpassbandwidth = 4.0f;
    biquad_f bassAllpassL, bassAllpassR;
    float noiseroughness = 0.5f;
    std::int64_t noiselength = 32768;
    std::int64_t noisecounter = 0;
    slot_f noisetable;
    allpassm_f inputL[inputStages], inputR[inputStages];
    allpass_f crossL[crossStages], crossR[crossStages];
    std::int64_t tap12 = 0, tap13 = 0, tap14 = 0, tap15 = 0, tap16 = 0, tap17 = 0, tap18 = 0, tap19 = 0, tap20 = 0,
                 tap21 = 0, tap22 = 0, tap23 = 0, tap24 = 0, tap25 = 0, tap26 = 0, tap27 = 0, tap28 = 0, tap29 = 0,
                 tap30 = 0;

    std::uint64_t randomState = 0;

    /** Frames of the next pass whose noise and modulation were formed ahead (see modulationAhead). */
    std::int64_t modulatedAhead = 0;
    bool inputLanesFit = false; // inputAllpassesAgree(), kept by the setters that change it

    // Per-pass work arrays.
    const float* noise = noiseJoined; // the pass's noise: in the table, or joined from its end and a new table
    float noiseJoined[blockSize] = {};
    float jitter[blockSize] = {}; // noise × feedbackjitter
    modTrack inputPlus, inputMinus;
    // Per-pass data of runInputLanes.
    float inputStates[2 * inputStages][blockSize] = {}; // the interpolation states: left stages, then right
    float feedbackUp[blockSize] = {}, feedbackDown[blockSize] = {}; // feedback + jitter, feedback − jitter
};

} // namespace fv3
