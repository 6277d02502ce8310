// Late reverb tank: two cross-coupled halves of modulated, nested and double-nested allpasses and
// delays, with decay gains from a decay time, damping, a bass branch, LFO modulation, output taps,
// LFO-modulated feed-forward combs and an output low-pass. Lengths are given at 34125 Hz.
//
// The tank (X is L or R; left sign s = +1, right s = −1; m is the smoothed tank LFO, tankMod):
//
//   fb ──┬──────────────────────────────────── (+) ─ × loopgain ─ (+) ─ damp ─ u
//        └─ [preBassX] ─ bassX ─ × bassgain ──┘                    │
//                                         tankInX ─ inputLowpassX ─┘
//
//   u ─ modX1 ─ delayX1 ─ modX2 ─ delayX2 ─ nestX ─ delayX3 ─ dnestX ─ delayX4 ─→ fb of the other half
//       (+s·m)            (−s·m)   taps      taps     taps      taps      taps
//   └─────────── front ──────────┘ └──────────────────── back ───────────────────┘
//
//   preBassX      biquad allpass before the bass low-pass (progenitor2_f only)
//   modX1, modX2  allpassm_f, modulated allpasses; feedback tankdiffusion1 + s·jitter, tankdiffusion2 − s·jitter
//   delayX1..4    delay_f, plain delays
//   nestX         allpass2_f, an allpass nested in an allpass
//   dnestX        allpass3_f, double-nested allpass whose innermost buffer is read at s·m
//   (lengths and depths: the constants at the top of progenitor_f.cpp)
//
// Feedback: the left half's output leaves delayL4 into the right half, the right half's output leaves
// delayR4 into the left half. The taps read the delays' and the allpass buffers' contents (tapRequests;
// tap1..11 here, tap12..30 in progenitor2_f) and are summed per side in processSamples; the sums pass
// the feed-forward combs (comb LFO), the output low-passes and the wet/dry mix (finishBlock).
//
// A pass (blockSize samples) fills, in order: tankMod and combMod (fillModulation, the two smoothers
// side by side in lanes 0, 1), the read offsets of every modulated element in one sweep (fillTracks),
// dryIn and tankIn (the input side, see progenitor2_f.h), then
// runTankBlock in chunks no longer than delayL4 (and delayR3 when the fronts pair), whose taps are read
// in place in the buffers (tapReads), then tapOut and the output. Lanes within the tank: frontPair runs
// the pre-bass allpasses and bass filters of both halves (pre-bass L, R at sample j + 1, bass L, R at
// sample j), both input low-passes and both dampings (L, R each) and the four modulated allpasses (modL1,
// modL2, modR1, modR2) side by side (when the fronts do not pair, the input low-passes run over the
// pass first); modulatedPair runs one half's two modulated allpasses in lanes 0, 1; the other elements run one
// at a time over a chunk.
#pragma once

#include "fv3/allpass2_f.h"
#include "fv3/allpass3_f.h"
#include "fv3/allpassm_f.h"
#include "fv3/comb_f.h"
#include "fv3/delay_f.h"
#include "fv3/filters.h"
#include "fv3/lfo_f.h"
#include "fv3/revbase_f.h"

#include <initializer_list>

namespace fv3
{

class progenitor_f : public revbase_f
{
public:
    progenitor_f();
    ~progenitor_f() override;

    /** Sizes the tank for rate × room size, sets the taps, decay gains, feedbacks and every filter and oscillator. */
    void setFsFactors() override;
    /** Clears all signal state: mix delays, filters, tank, oscillators and combs. */
    void mute() override;

    /** Recomputes the loop gain and the allpass decay gains from the decay settings and the room size. */
    void resetdecay();

    void setdecaytime (float v);
    void setloopdecay (float v);
    void setinnerdecay (float v);
    void setouterdecay (float v);
    void setsecondmoddecay (float v);
    void setdecayscale (float v);
    void settankdiffusion1 (float v);
    void settankdiffusion2 (float v);
    void settankdiffusion3 (float v);
    void settankdiffusion4 (float v);
    void setdcblockfreq (float v);
    void setinputlowpass (float v);
    void setloopdampfreq (float v);
    void setbassfreq (float v);
    void setbassbandwidth (float v);
    void setbassgain (float v);
    void setoutputlowpass (float v);
    void setoutputbandwidth (float v);
    void setlfofreq (float v);
    void setlfosmoothing (float v);
    void setlfodepth (float v);
    void setcombdelay (float v);
    void setcomblfofreq (float v);
    void setcomblfosmoothing (float v);
    void setcomblfodepth (float v);

    float getdecaytime() const noexcept { return decaytime; }
    float getloopdecay() const noexcept { return loopdecay; }
    float getinnerdecay() const noexcept { return innerdecay; }
    float getouterdecay() const noexcept { return outerdecay; }
    float getsecondmoddecay() const noexcept { return secondmoddecay; }
    float getdecayscale() const noexcept { return decayscale; }
    float gettankdiffusion1() const noexcept { return tankdiffusion1; }
    float gettankdiffusion2() const noexcept { return tankdiffusion2; }
    float gettankdiffusion3() const noexcept { return tankdiffusion3; }
    float gettankdiffusion4() const noexcept { return tankdiffusion4; }
    float getdcblockfreq() const noexcept { return dcblockfreq; }
    float getinputlowpass() const noexcept { return inputlowpass; }
    float getloopdampfreq() const noexcept { return loopdampfreq; }
    float getbassfreq() const noexcept { return bassfreq; }
    float getbassbandwidth() const noexcept { return bassbandwidth; }
    float getbassgain() const noexcept { return bassgain; }
    float getoutputlowpass() const noexcept { return outputlowpass; }
    float getoutputbandwidth() const noexcept { return outputbandwidth; }
    float getlfofreq() const noexcept { return lfofreq; }
    float getlfosmoothing() const noexcept { return lfosmoothing; }
    float getlfodepth() const noexcept { return lfodepth; }
    float getcombdelay() const noexcept { return combdelay; }
    float getcomblfofreq() const noexcept { return comblfofreq; }
    float getcomblfosmoothing() const noexcept { return comblfosmoothing; }
    float getcomblfodepth() const noexcept { return comblfodepth; }
    /** Gain of the signal fed back from the other half, from resetdecay(). */
    float getloopgain() const noexcept { return loopgain; }

    /** The tank and comb modulation one frame at a time, as fillModulation forms it with noise: the LFO
        pair, the tank's lane plus jitter · noise[i], times the depths, smoothed (lanes 0, 1: tank,
        comb), into tankMod[i] and combMod[i]. A loop of other work can run it beside its own (see
        progenitor2_f::modulationAhead). */
    struct modulationFrames
    {
        lfo_f::pairSteps lfo;
        firstorder<float4> smooth;
        float4 depths;
        const float* noise = nullptr;
        float jitter = 0.0f;
        float* tankMod = nullptr;
        float* combMod = nullptr;
        /** Frames from count on are not computed. */
        std::int64_t count = 0;

        /** Frame i from the oscillators' step s. */
        SIMD_INLINE void smoothed (std::int64_t i, float4 s) noexcept
        {
            // Adding −0 leaves the comb's lane as it is.
            const float jittered = jitter * noise[i];
            alignas (16) float v[4];
            smooth.process ((s + float4::interleaveLow (float4::load1 (&jittered), float4 (-0.0f))) * depths).store (v);
            tankMod[i] = v[0];
            combMod[i] = v[1];
        }

        /** Frame i, the oscillators' next step (frames run in order from 0). */
        SIMD_INLINE void operator() (std::int64_t i) noexcept
        {
            if (i < count)
                smoothed (i, lfo.next());
        }
    };

protected:
    /** The core's own processing (reverb type 30 of the modulated engine). In-place use is allowed. */
    void processSamples (float* inL, float* inR, float* outL, float* outR, std::int64_t count) noexcept override;

    /** Samples per pass: the per-sample control signals of a pass are computed ahead of it. */
    static constexpr std::int64_t blockSize = 256;

    /** Buffers a tap can read. */
    enum tapSource : int
    {
        fromDelayL2,
        fromDelayL3,
        fromDelayL4,
        fromDelayR2,
        fromDelayR3,
        fromDelayR4,
        fromNestLInner,
        fromNestLOuter,
        fromNestRInner,
        fromNestROuter,
        fromDnestL1,
        fromDnestL2,
        fromDnestL3,
        fromDnestR1,
        fromDnestR2,
        fromDnestR3,
    };

    /** An output tap: the buffer it reads and its offset field (buffer1 taps count from readIndex1). */
    struct tapRequest
    {
        tapSource source;
        const std::int64_t* offset;
    };

    /** Read offsets of sign × tankMod for one depth, recomputed only when the depth changes. */
    struct modTrack
    {
        float depth = -1.0f;
        modpointArrays<blockSize> points;
    };

    /** The offsets of sign × tankMod for the given depth over the n samples of the pass. */
    modpoints offsets (modTrack& track, float depth, float sign, std::int64_t n) noexcept;

    /** A track a pass will read, with the depth and sign it will ask for. */
    struct trackUse
    {
        modTrack& track;
        float depth;
        float sign;
    };
    /** Starts a pass's tracks: computes the tank's four tracks at the depths the tank reads them with and
        the `more` ones (at most four, all refilled every pass) in one sweep over the n samples of tankMod.
        A track asked for at another depth is computed again when asked. */
    void fillTracks (std::int64_t n, std::initializer_list<trackUse> more = {}) noexcept;

    /** Registers the next tap: its values appear at tapReads[number of taps registered before]. */
    void addTap (tapSource source, const std::int64_t* offset) noexcept;

    /** Runs the tank over the n samples of the pass from tankInL/R (the input before the input
        low-passes, which run here: in the fronts' loop when they pair, else over the pass first) with
        the modulation tankMod and the feedback jitter (zeros for none); the optional allpasses shape
        the feedback before the bass filters. Points tapReads at every registered tap's values over the
        pass. */
    void runTankBlock (std::int64_t n, const float* jitter, biquad_f* preBassL, biquad_f* preBassR) noexcept;

    /** The tank modulation of n samples into tankMod (the LFO plus jitter · noise[i] when noise is given,
        times its depth, smoothed) and the comb modulation into combMod. */
    void fillModulation (std::int64_t n, const float* noise, float jitter) noexcept;

    /** The frames of fillModulation with noise over the next count samples of a pass, from the
        oscillators and smoothers as they stand; keepModulation(frames, steps) takes back their state
        after `steps` plain oscillator steps (0 when the oscillators ran by themselves). */
    modulationFrames modulationOf (const float* noise, float jitter, std::int64_t count) noexcept;
    void keepModulation (const modulationFrames& frames, std::int64_t steps) noexcept;

    /** Passes of up to blockSize samples: prepare(in L, in R, n) fills tapOut and the dry input of the
        pass, then finishBlock forms its output, handing every frame on to `frames` (see noFrames). */
    template <class Prepare, class FrameSink>
    void runPasses (Prepare prepare, float* inL, float* inR, float* outL, float* outR, std::int64_t count,
                    FrameSink& frames) noexcept
    {
        for (std::int64_t done = 0; done < count; done += blockSize)
        {
            const std::int64_t n = std::min (count - done, blockSize);
            prepare (inL + done, inR + done, n);
            finishBlock (n, outL + done, outR + done, done, frames);
        }
    }

    /** A pass of the core's own processing up to tapOut (see runPasses). */
    void prepareCorePass (const float* inL, const float* inR, std::int64_t n) noexcept;

    /** Combs, output low-passes and the final mix for n samples: from tapOutL/R, combMod and dryInL/R into
        out; frame i also goes to the frame sink as frame first + i (see noFrames). */
    template <class FrameSink>
    void finishBlock (std::int64_t n, float* outL, float* outR, std::int64_t first, FrameSink& frames) noexcept;

    /** Limits every core tap to the buffer it reads, so an interrupted re-size never reads outside one. */
    void fitCoreTaps() noexcept;

    // Settings.
    float decaytime = 2.0f, loopdecay = 0.237f, dcblockfreq = 5.0f, inputlowpass = 20000.0f;
    float loopdampfreq = 9000.0f, bassfreq = 500.0f, outputlowpass = 10000.0f, outputbandwidth = 2.0f;
    float innerdecay = 0.938f, outerdecay = 0.844f, secondmoddecay = 0.906f, decayscale = 1.0f;
    float tankdiffusion1 = 0.375f, tankdiffusion2 = 0.312f, tankdiffusion3 = 0.406f, tankdiffusion4 = 0.25f;
    float lfofreq = 0.5f, lfosmoothing = 20.0f, lfodepth = 0.5f;
    float comblfofreq = 2.4f, combdelay = 22.0f, comblfosmoothing = 12.0f, comblfodepth = 0.3f;
    float bassbandwidth = 2.0f, bassgain = 0.1f;
    float loopgain = 0.0f;
    /** Largest change of the tank allpass feedbacks per sample (the derived engine's jitter). */
    float tankFeedbackJitter = 0.0f;

    // Filters.
    dcblock_f dcBlockL, dcBlockR;
    firstorder_f inputLowpassL, inputLowpassR, dampL, dampR;
    biquad_f bassL, bassR, outputLowpassL, outputLowpassR;

    // Tank.
    delay_f delayL1, delayL2, delayL3, delayL4, delayR3, delayR1, delayR2, delayR4;
    allpassm_f modL1, modL2, modR1, modR2;
    allpass2_f nestL, nestR;
    allpass3_f dnestL, dnestR;

    // Modulation and output combs.
    lfo_f tankLfo, combLfo;
    firstorder_f tankLfoSmoother, combLfoSmoother;
    /** Both smoothers side by side for lanes4: lanes 0 and 1 tank and comb (2 and 3 are not used). */
    firstorder_f* const lfoSmoothers[4] = { &tankLfoSmoother, &combLfoSmoother, &tankLfoSmoother, &combLfoSmoother };
    comb_f combL, combR;

    // Output taps (offsets into the tank buffers).
    std::int64_t tap1 = 0, tap2 = 0, tap3 = 0, tap4 = 0, tap5 = 0, tap6 = 0, tap7 = 0, tap8 = 0, tap9 = 0, tap10 = 0,
                 tap11 = 0;

    // Output taps of the tank.
    static constexpr int maxTaps = 30;
    tapRequest tapRequests[maxTaps] = {};
    int tapCount = 0;
    /** Tap t's values over the pass: tapReads[t][i] for sample i, in the buffer it reads. */
    const float* tapReads[maxTaps] = {};

    // Per-pass work arrays.
    float tankMod[blockSize] = {}; // tank modulation m
    float combMod[blockSize] = {}; // comb modulation n
    float dryInL[blockSize] = {}, dryInR[blockSize] = {}; // the input, non-finite values silenced
    float tankInL[blockSize] = {}, tankInR[blockSize] = {}; // the tank's input before its input low-passes
    float tapOutL[blockSize] = {}, tapOutR[blockSize] = {}; // the tap sums
    float combOutL[blockSize] = {}, combOutR[blockSize] = {}; // dry delay outputs

    modTrack tankPlus, tankMinus, dnestPlus, dnestMinus;
    float noJitter[blockSize] = {};

private:
    /** The elements of one half of the tank and how it is modulated (sign +1: left, −1: right). */
    struct tankHalf
    {
        firstorder_f& damp;
        allpassm_f& mod1;
        delay_f& delay1;
        allpassm_f& mod2;
        delay_f& delay2;
        allpass2_f& nest;
        delay_f& delay3;
        allpass3_f& dnest;
        biquad_f& bass;
        biquad_f* preBass;
        float sign;
        modTrack& dnestTrack;
    };

    /** first (offsets p1, jitter sign · jitter), then the plain delay `between`, then second (offsets p2,
        jitter −sign · jitter) over b samples of x in place; both allpasses must allow plain reads.
        Per sample i, with d the delay's length, both allpasses step together in lanes 0 and 1:
          a[i] = first (x[i]);  x[i] = second (i < d ? the delay's pending sample i : a[i − d]);
        the delay then takes a[0 … b) as its new input. */
    void modulatedPair (allpassm_f& first, delay_f& between, allpassm_f& second, float* x, modpoints p1,
                        modpoints p2, const float* jitter, float sign, std::int64_t b) noexcept;

    /** The start of a half over b samples: x[i] = damp((bass(preBass(fb[i])) · bassgain + fb[i]) · loopgain + in[i]). */
    void loopInput (const tankHalf& h, const float* fb, const float* in, float* x, std::int64_t b) noexcept;

    /** The front of one half (loop input, damping, the modulated allpasses and the delay between them)
        over b samples from pass position off: fb holds the feedback, in the half's input; the result in x. */
    void frontHalf (const tankHalf& h, const float* fb, const float* in, float* x, std::int64_t off, std::int64_t b,
                    std::int64_t n, const float* jitter) noexcept;
    /** The rest of one half over b samples from pass position off, in place in x: delay2, the nested
        allpass, delay3 and the double-nested allpass (the input of the last delay). */
    void backHalf (const tankHalf& h, float* x, std::int64_t off, std::int64_t b, std::int64_t n) noexcept;
    /** A half's double-nested allpass over b samples from pass position off, from in into out (the same,
        or not overlapping). */
    void dnestBlock (const tankHalf& h, const float* in, float* out, std::int64_t off, std::int64_t b, std::int64_t n) noexcept;
    /** True when frontPair() can run the two fronts side by side. */
    bool frontsPair (const tankHalf& left, const tankHalf& right) const noexcept;
    /** Both fronts over the m samples of a chunk at pass position off, from the feedbacks fbL, fbR into
        outL, outR. Per sample j, for X = L and R:
          u = dampX ((bassX (preBassX (fb[j])) · bassgain + fb[j]) · loopgain + inputLowpassX (tankInX[off + j]));
          a = modX1 (u);  outX[j] = modX2 (j < dX1 ? delayX1's pending sample j : a of sample j − dX1);
        in lanes: the biquads (preBassL, preBassR at j + 1, bassL, bassR at j), the input low-passes (L, R),
        the dampings (L, R) and the allpasses (modL1, modL2, modR1, modR2); delayX1 takes the a values in place, where modX2 reads them. */
    void frontPair (const tankHalf& left, const tankHalf& right, std::int64_t off, std::int64_t m, std::int64_t n,
                    const float* jitter, const float* fbL, const float* fbR, float* outL, float* outR) noexcept;
    /** Both halves over a chunk of b samples from pass position off (b no longer than delayL4 and delayR3),
        the fronts side by side. Per sample i of the chunk (each delay's output at i was written before
        the chunk, or within it at i − its length, as noted):
          fbR[i] = delayL4 out;  backR[i] = dnestR (delayR3 out);  fbL[i] = delayR4 (backR) out, which
          for i ≥ delayR4's length is backR[i − that length];
          frontL[i], frontR[i] = frontPair (fbL[i], fbR[i]);
          delayR3 takes nestR (delayR2 (frontR[i]));  delayL4 takes dnestL (delayL3 (nestL (delayL2 (frontL[i])))).
        Every element reads its input where the plain delay before it keeps it and writes its output
        where the plain delay after it takes it in (see delay_f::pending). */
    void runChunkPaired (const tankHalf& left, const tankHalf& right, std::int64_t off, std::int64_t b, std::int64_t n,
                         const float* jitter) noexcept;
    /** Where a tap reads the next samples in place (after its buffer's reserve() for them). */
    const float* tapOrigin (const tapRequest& tap) const noexcept;
    /** Starts the taps of a pass of n samples: makes room for the pass in every tapped buffer, so that
        nothing moves while it runs, and points tapReads at the taps' values in place. */
    void startTaps (std::int64_t n) noexcept;

    // Work arrays of the tank when the fronts do not pair.
    float halfL[blockSize] = {};
    float halfR[blockSize] = {};
    float feedbackIn[blockSize] = {};
    float pairFirst[blockSize] = {}, pairDelayed[blockSize] = {}; // work arrays of modulatedPair

    void applyDiffusion();
    void applyDCBlock();
    void applyInputLowpass();
    void applyDamping();
    void applyOutputLowpass();
    void applyTankLfo();
    void applyCombDelay();
    void applyCombLfo();
    void applyBass();
};

template <class FrameSink>
SIMD_HOT_LOOP void progenitor_f::finishBlock (std::int64_t n, float* outL, float* outR, std::int64_t first, FrameSink& sink) noexcept
{
    // Combs as feed-forward delays whose gain follows the comb LFO: y + n · comb(y) on the left,
    // y − n · comb(y) on the right.
    combL.forwardMix<false> (tapOutL, combMod, n);
    combR.forwardMix<true> (tapOutR, combMod, n);

    // Output low-passes, left and right side by side (lanes 2 and 3 are not used).
    biquad_f* const lowpasses[4] = { &outputLowpassL, &outputLowpassR, &outputLowpassL, &outputLowpassR };
    lanes4<biquad_f> lowpass (lowpasses);
    // The sink works on a copy, which the compiler keeps in registers through the loop.
    FrameSink frames = sink;
    // The final mix, one sample or four of a side at a time: dryr · dry + wet1 · own + wet2 · other.
    const auto mix = [dryLevel = dryr, ownWet = wet1, otherWet = wet2] (auto dryOut, auto own, auto other) SIMD_INLINE_LAMBDA {
        using T = decltype (own);
        return flush (T (dryLevel) * dryOut + T (ownWet) * own + T (otherWet) * other);
    };
    // Four samples of each side from i on (l, r), mixed, written and handed on.
    const auto mixFour = [&] (std::int64_t i, const float* dryOutL, const float* dryOutR, float4 l, float4 r) SIMD_INLINE_LAMBDA {
        const float4 mixedL = mix (float4::load (dryOutL + i), l, r), mixedR = mix (float4::load (dryOutR + i), r, l);
        mixedL.store (outL + i);
        mixedR.store (outR + i);
        frames.four (first + i, mixedL, mixedR);
    };
    const auto mixOne = [&] (std::int64_t i, const float* dryOutL, const float* dryOutR, float l, float r) SIMD_INLINE_LAMBDA {
        outL[i] = mix (dryOutL[i], l, r);
        outR[i] = mix (dryOutR[i], r, l);
        frames (first + i, float4::interleaveLow (float4::load1 (outL + i), float4::load1 (outR + i)));
    };
    const auto lowpassed = [&lowpass] (float4 y) SIMD_INLINE_LAMBDA { return lowpass.process (y); };
    std::int64_t i = 0;
    if (wetL.getsize() == 0 && wetR.getsize() == 0 && dryL.getsize() == 0 && dryR.getsize() == 0)
    {
        // Without mix delays the frames are mixed as they leave the low-passes, in their loop.
        for (; i + 4 <= n; i += 4)
        {
            mapStereoFour (float4::load (tapOutL + i), float4::load (tapOutR + i), tapOutL + i, tapOutR + i, lowpassed);
            mixFour (i, dryInL, dryInR, float4::load (tapOutL + i), float4::load (tapOutR + i));
        }
        for (; i < n; ++i)
        {
            mapStereoOne (tapOutL[i], tapOutR[i], tapOutL + i, tapOutR + i, lowpassed);
            mixOne (i, dryInL, dryInR, tapOutL[i], tapOutR[i]);
        }
    }
    else
    {
        // The low-passes, then the wet (pre-delay) and dry delays, then the mix.
        mapStereo (tapOutL, tapOutR, tapOutL, tapOutR, n, lowpassed);
        wetL.processBlock (tapOutL, n);
        wetR.processBlock (tapOutR, n);
        const float* dryOutL = dryInL;
        const float* dryOutR = dryInR;
        if (dryL.getsize() > 0 || dryR.getsize() > 0)
        {
            std::copy_n (dryInL, n, combOutL);
            std::copy_n (dryInR, n, combOutR);
            dryL.processBlock (combOutL, n);
            dryR.processBlock (combOutR, n);
            dryOutL = combOutL;
            dryOutR = combOutR;
        }
        for (; i + 4 <= n; i += 4)
            mixFour (i, dryOutL, dryOutR, float4::load (tapOutL + i), float4::load (tapOutR + i));
        for (; i < n; ++i)
            mixOne (i, dryOutL, dryOutR, tapOutL[i], tapOutR[i]);
    }
    lowpass.store();
    sink = frames;
    if (n > 0)
    {
        combL.setfeedback (combMod[n - 1]);
        combR.setfeedback (-combMod[n - 1]);
    }
}

} // namespace fv3
