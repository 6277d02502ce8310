#include "fv3/progenitor_f.h"
#include "simd/float4.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace fv3
{

namespace
{

/** Base rate of every tank length. */
constexpr float baseRate = 34125.0f;

// Tank lengths in samples at the base rate.
constexpr std::int64_t modL1Length = 239, modL2Length = 392, modR1Length = 205, modR2Length = 329;
constexpr std::int64_t modDepth = 32;
constexpr std::int64_t nestLInner = 1944, nestLOuter = 612, nestRInner = 2032, nestROuter = 368;
constexpr std::int64_t dnestL1 = 1212, dnestLDepth = 121, dnestL2 = 816, dnestL3 = 1264;
constexpr std::int64_t dnestR1 = 1452, dnestRDepth = 5, dnestR2 = 688, dnestR3 = 1340;
constexpr std::int64_t delayL1Length = 2, delayL2Length = 1055, delayL3Length = 344, delayL4Length = 1572;
constexpr std::int64_t delayR1Length = 1, delayR2Length = 1460, delayR3Length = 500, delayR4Length = 16;

// Output tap offsets at the base rate.
constexpr std::int64_t tapOffsets[] = { 276, 468, 625, 312, 8, 24, 36, 40, 1, 192, 1572 };

/** The most a signal may gain on its way through one half of the tank, back to where it is fed back. */
constexpr double maxHalfLoopGain = 0.999;

/** The largest gain over all frequencies of an allpass (d · z^-N − f) / (1 − f · z^-N) with decay d
    whose feedback f lies anywhere within ±jitter of the given one (|f| < 1). */
double decayedAllpassPeak (float decay, float feedback, float jitter) noexcept
{
    // The squared gain, (d² − 2 d f c + f²) / (1 − 2 f c + f²) with c = cos of the phase of z^-N, is a
    // ratio of two linear functions of c and so is largest at c = ±1: (d + |f|) / (1 + |f|) or
    // |d − |f|| / (1 − |f|). Each of these is largest at an end of the range of |f|. The same bound holds
    // for a nested allpass, whose inner part (gain at most 1) stands in for z^-N.
    const double d = std::fabs (decay);
    const auto peakAt = [d] (double f) { return std::max ((d + f) / (1.0 + f), std::fabs (d - f) / (1.0 - f)); };
    const double f = std::fabs (feedback), j = std::fabs (jitter);
    return std::max (peakAt (std::max (f - j, 0.0)), peakAt (std::min (f + j, 0.999999)));
}

/** The largest output low-pass frequency as a fraction of the rate: rate / 2.5. */
constexpr float outputLowpassRateDivisor = 2.5f;

} // namespace

progenitor_f::progenitor_f()
{
    // The output combs start undamped: feedback 0, all of the input and none of the state.
    combL.setdamp (0.0f);
    combR.setdamp (0.0f);
    addTap (fromDelayL3, &tap1);
    addTap (fromDelayR3, &tap2);
    addTap (fromDelayR2, &tap3);
    addTap (fromDelayL3, &tap4);
    addTap (fromDelayR4, &tap5);
    addTap (fromDelayR3, &tap6);
    addTap (fromDelayL4, &tap7);
    addTap (fromDelayL3, &tap8);
    addTap (fromDelayL2, &tap9);
    addTap (fromDelayR3, &tap10);
    addTap (fromDelayL4, &tap11);
    // Sized at the default rate from the start, so the engine processes sensibly before its first setSampleRate.
    progenitor_f::setFsFactors();
}

progenitor_f::~progenitor_f() = default;

void progenitor_f::setFsFactors()
{
    revbase_f::setFsFactors();
    const float factor = getTotalFactorFs() / baseRate;
    const float modFactor = getTotalSampleRate() / baseRate;
    try
    {
        const std::int64_t depth = p_ (modDepth, modFactor);
        modL1.setsize (p_ (modL1Length, factor), depth);
        modL2.setsize (p_ (modL2Length, factor), depth);
        modR1.setsize (p_ (modR1Length, factor), depth);
        modR2.setsize (p_ (modR2Length, factor), depth);
        nestL.setsize (p_ (nestLInner, factor), p_ (nestLOuter, factor));
        nestR.setsize (p_ (nestRInner, factor), p_ (nestROuter, factor));
        dnestL.setsize (p_ (dnestL1, factor), p_ (dnestLDepth, factor), p_ (dnestL2, factor), p_ (dnestL3, factor));
        dnestR.setsize (p_ (dnestR1, factor), p_ (dnestRDepth, factor), p_ (dnestR2, factor), p_ (dnestR3, factor));
        delayL1.setsize (p_ (delayL1Length, factor));
        delayL2.setsize (p_ (delayL2Length, factor));
        delayL3.setsize (p_ (delayL3Length, factor));
        delayL4.setsize (p_ (delayL4Length, factor));
        delayR1.setsize (p_ (delayR1Length, factor));
        delayR2.setsize (p_ (delayR2Length, factor));
        delayR3.setsize (p_ (delayR3Length, factor));
        delayR4.setsize (p_ (delayR4Length, factor));
    }
    catch (...)
    {
        fitCoreTaps();
        throw;
    }
    std::int64_t* const taps[] = { &tap1, &tap2, &tap3, &tap4, &tap5, &tap6, &tap7, &tap8, &tap9, &tap10, &tap11 };
    for (std::size_t i = 0; i < std::size (taps); ++i)
        *taps[i] = f_ (tapOffsets[i], factor);
    fitCoreTaps();
    resetdecay();
    applyDCBlock();
    applyDiffusion();
    applyInputLowpass();
    applyDamping();
    applyOutputLowpass();
    applyTankLfo();
    applyCombDelay();
    applyCombLfo();
    applyBass();
}

void progenitor_f::fitCoreTaps() noexcept
{
    auto fit = [] (std::int64_t& tap, std::int64_t size) { tap = std::clamp<std::int64_t> (tap, 1, std::max<std::int64_t> (size, 1)); };
    fit (tap1, delayL3.getsize());
    fit (tap2, delayR3.getsize());
    fit (tap3, delayR2.getsize());
    fit (tap4, delayL3.getsize());
    fit (tap5, delayR4.getsize());
    fit (tap6, delayR3.getsize());
    fit (tap7, delayL4.getsize());
    fit (tap8, delayL3.getsize());
    fit (tap9, delayL2.getsize());
    fit (tap10, delayR3.getsize());
    fit (tap11, delayL4.getsize());
}

void progenitor_f::resetdecay()
{
    const float a = flush (decaytime / getRSFactor());
    const float b = flush (decaytime * decayscale / getRSFactor());
    // Each base value is the gain for a decay time of 1 s at room-size factor 1: gain = base^(1 / a).
    loopgain = std::pow (10.0f, std::log10 (loopdecay) / a);
    const float g1 = std::pow (10.0f, std::log10 (innerdecay) / b);
    const float g2 = std::pow (10.0f, std::log10 (outerdecay) / b);
    const float g3 = std::pow (10.0f, std::log10 (secondmoddecay) / b);
    nestL.setinnerdecay (g1);
    nestR.setinnerdecay (g1);
    dnestL.setdecay1 (g1);
    dnestL.setdecay2 (g1);
    dnestR.setdecay1 (g1);
    dnestR.setdecay2 (g1);
    modL1.setdecay (g2);
    modR1.setdecay (g2);
    nestL.setouterdecay (g2);
    nestR.setouterdecay (g2);
    dnestL.setdecay3 (g2);
    dnestR.setdecay3 (g2);
    modL2.setdecay (g3);
    modR2.setdecay (g3);

    // Each half feeds the other through (1 + bassgain · bass filter) · loopgain, then the damping
    // low-pass (gain at most 1), the two modulated allpasses and the outer loops of the nested and
    // double-nested allpasses (inner decays below 1 keep the inner parts within gain 1). When the
    // product of their largest gains exceeds maxHalfLoopGain, as it does with short rooms and long
    // decays (the bass branch lifts the low end above the decay gain), loopgain is lowered to keep
    // the tank decaying at every frequency. Other settings keep their loop gain unchanged.
    const double bass = 1.0 + std::fabs (bassgain) * biquad_f::peakLPF_RBJ (limFs2 (bassfreq), bassbandwidth > 0.0f ? bassbandwidth : 1.0f, getTotalSampleRate());
    const double halfLoop = std::fabs (loopgain) * bass * decayedAllpassPeak (g2, tankdiffusion1, tankFeedbackJitter)
                            * decayedAllpassPeak (g3, tankdiffusion2, tankFeedbackJitter)
                            * decayedAllpassPeak (g2, tankdiffusion3, 0.0f) * decayedAllpassPeak (g2, tankdiffusion3, 0.0f);
    if (! (halfLoop <= maxHalfLoopGain))
        loopgain = std::isfinite (halfLoop) ? static_cast<float> (loopgain * (maxHalfLoopGain / halfLoop)) : 0.0f;
}

void progenitor_f::applyDiffusion()
{
    modL1.setfeedback (tankdiffusion1);
    modR1.setfeedback (tankdiffusion1);
    modL2.setfeedback (tankdiffusion2);
    modR2.setfeedback (tankdiffusion2);
    nestL.setouterfeedback (tankdiffusion3);
    nestR.setouterfeedback (tankdiffusion3);
    dnestL.setfeedback3 (tankdiffusion3);
    dnestR.setfeedback3 (tankdiffusion3);
    nestL.setinnerfeedback (tankdiffusion4);
    nestR.setinnerfeedback (tankdiffusion4);
    dnestL.setfeedback1 (tankdiffusion4);
    dnestL.setfeedback2 (tankdiffusion4);
    dnestR.setfeedback1 (tankdiffusion4);
    dnestR.setfeedback2 (tankdiffusion4);
}

void progenitor_f::applyDCBlock()
{
    const float f = limFs2 (dcblockfreq);
    dcBlockL.setCutoff (f, getTotalSampleRate());
    dcBlockR.setCutoff (f, getTotalSampleRate());
}

void progenitor_f::applyInputLowpass()
{
    const float f = limFs2 (inputlowpass);
    inputLowpassL.setLPF (f, getTotalSampleRate());
    inputLowpassR.setLPF (f, getTotalSampleRate());
}

void progenitor_f::applyDamping()
{
    const float f = limFs2 (loopdampfreq);
    dampL.setLPF (f, getTotalSampleRate());
    dampR.setLPF (f, getTotalSampleRate());
}

void progenitor_f::applyOutputLowpass()
{
    const float rate = getTotalSampleRate();
    const float f = limFs2 (std::min (outputlowpass, rate / outputLowpassRateDivisor));
    const float bw = std::max (outputbandwidth, 0.0f);
    outputLowpassL.setLPF_RBJ (f, bw, rate);
    outputLowpassR.setLPF_RBJ (f, bw, rate);
}

void progenitor_f::applyTankLfo()
{
    const float rate = getTotalSampleRate();
    tankLfo.setFraction (limFs2 (lfofreq) / rate);
    tankLfoSmoother.setLPF (limFs2 (lfosmoothing), rate);
    lfodepth = clampFloat (lfodepth, 0.0f, 1.0f);
}

void progenitor_f::applyCombDelay()
{
    // The comb delay follows the sample rate only, not the room size.
    const float ms = std::max (combdelay, 0.0f);
    const std::int64_t n = p_ (ms, getTotalSampleRate() * 0.001f);
    combL.setsize (n);
    combR.setsize (n);
}

void progenitor_f::applyCombLfo()
{
    const float rate = getTotalSampleRate();
    combLfo.setFraction (limFs2 (comblfofreq) / rate);
    combLfoSmoother.setLPF (limFs2 (comblfosmoothing), rate);
    comblfodepth = clampFloat (comblfodepth, 0.0f, 1.0f);
}

void progenitor_f::applyBass()
{
    const float f = limFs2 (bassfreq);
    const float bw = bassbandwidth > 0.0f ? bassbandwidth : 1.0f;
    bassL.setLPF_RBJ (f, bw, getTotalSampleRate());
    bassR.setLPF_RBJ (f, bw, getTotalSampleRate());
}

void progenitor_f::setdecaytime (float v)
{
    decaytime = v;
    resetdecay();
}
void progenitor_f::setloopdecay (float v)
{
    loopdecay = v;
    resetdecay();
}
void progenitor_f::setinnerdecay (float v)
{
    innerdecay = v;
    resetdecay();
}
void progenitor_f::setouterdecay (float v)
{
    outerdecay = v;
    resetdecay();
}
void progenitor_f::setsecondmoddecay (float v)
{
    secondmoddecay = v;
    resetdecay();
}
void progenitor_f::setdecayscale (float v)
{
    decayscale = v;
    resetdecay();
}
void progenitor_f::settankdiffusion1 (float v)
{
    tankdiffusion1 = v;
    applyDiffusion();
    resetdecay();
}
void progenitor_f::settankdiffusion2 (float v)
{
    tankdiffusion2 = v;
    applyDiffusion();
    resetdecay();
}
void progenitor_f::settankdiffusion3 (float v)
{
    tankdiffusion3 = v;
    applyDiffusion();
    resetdecay();
}
void progenitor_f::settankdiffusion4 (float v)
{
    tankdiffusion4 = v;
    applyDiffusion();
}
void progenitor_f::setdcblockfreq (float v)
{
    dcblockfreq = limFs2 (v);
    applyDCBlock();
}
void progenitor_f::setinputlowpass (float v)
{
    inputlowpass = limFs2 (v);
    applyInputLowpass();
}
void progenitor_f::setloopdampfreq (float v)
{
    loopdampfreq = limFs2 (v);
    applyDamping();
}
void progenitor_f::setbassfreq (float v)
{
    bassfreq = limFs2 (v);
    applyBass();
    resetdecay();
}
void progenitor_f::setbassbandwidth (float v)
{
    bassbandwidth = v > 0.0f ? v : 1.0f;
    applyBass();
    resetdecay();
}
void progenitor_f::setbassgain (float v)
{
    bassgain = v;
    resetdecay();
}

void progenitor_f::setoutputlowpass (float v)
{
    outputlowpass = limFs2 (std::min (v, getTotalSampleRate() / outputLowpassRateDivisor));
    applyOutputLowpass();
}

void progenitor_f::setoutputbandwidth (float v)
{
    outputbandwidth = std::max (v, 0.0f);
    applyOutputLowpass();
}
void progenitor_f::setlfofreq (float v)
{
    // Set once per chunk by the wrapper: the LFO step (cos, sin) and the smoother are redesigned only
    // for a new frequency.
    const float f = limFs2 (v);
    if (f == lfofreq)
        return;
    lfofreq = f;
    applyTankLfo();
}
void progenitor_f::setlfosmoothing (float v)
{
    lfosmoothing = limFs2 (v);
    applyTankLfo();
}
void progenitor_f::setlfodepth (float v) { lfodepth = clampFloat (v, 0.0f, 1.0f); }
void progenitor_f::setcombdelay (float v)
{
    combdelay = std::max (v, 0.0f);
    applyCombDelay();
}
void progenitor_f::setcomblfofreq (float v)
{
    comblfofreq = limFs2 (v);
    applyCombLfo();
}
void progenitor_f::setcomblfosmoothing (float v)
{
    comblfosmoothing = limFs2 (v);
    applyCombLfo();
}
void progenitor_f::setcomblfodepth (float v) { comblfodepth = clampFloat (v, 0.0f, 1.0f); }

void progenitor_f::mute()
{
    revbase_f::mute();
    dcBlockL.mute();
    dcBlockR.mute();
    inputLowpassL.mute();
    inputLowpassR.mute();
    dampL.mute();
    dampR.mute();
    bassL.mute();
    bassR.mute();
    outputLowpassL.mute();
    outputLowpassR.mute();
    for (delay_f* d : { &delayL1, &delayL2, &delayL3, &delayL4, &delayR1, &delayR2, &delayR3, &delayR4 })
        d->mute();
    modL1.mute();
    modL2.mute();
    modR1.mute();
    modR2.mute();
    nestL.mute();
    nestR.mute();
    dnestL.mute();
    dnestR.mute();
    tankLfo.mute();
    combLfo.mute();
    tankLfoSmoother.mute();
    combLfoSmoother.mute();
    combL.mute();
    combR.mute();
}

progenitor_f::modulationFrames progenitor_f::modulationOf (const float* noise, float jitter, std::int64_t count) noexcept
{
    const lanes4<firstorder_f> smooth (lfoSmoothers);
    return { lfo_f::pairSteps::of (tankLfo, combLfo),
             smooth,
             float4 (lfodepth, comblfodepth, lfodepth, comblfodepth),
             noise,
             jitter,
             tankMod,
             combMod,
             count };
}

void progenitor_f::keepModulation (const modulationFrames& frames, std::int64_t steps) noexcept
{
    lanes4<firstorder_f> smooth (lfoSmoothers);
    static_cast<firstorder<float4>&> (smooth) = frames.smooth;
    smooth.store();
    if (steps > 0)
        frames.lfo.storeTo (tankLfo, combLfo, steps);
}

SIMD_HOT_LOOP void progenitor_f::fillModulation (std::int64_t n, const float* noise, float jitter) noexcept
{
    if (noise != nullptr && lfo_f::inStep (tankLfo, combLfo))
    {
        // The oscillators step side by side (renormalising between runs); the sink works on a copy,
        // which the compiler keeps in registers through the loop.
        struct smoothedSteps
        {
            modulationFrames frames;
            void operator() (std::int64_t i, float4 s) noexcept { frames.smoothed (i, s); }
        };
        const auto ended = lfo_f::generatePairTo (tankLfo, combLfo, n, smoothedSteps { modulationOf (noise, jitter, n) });
        keepModulation (ended.frames, 0);
        return;
    }

    lanes4<firstorder_f> smooth (lfoSmoothers);
    if (! lfo_f::inStep (tankLfo, combLfo))
    {
        lfo_f::generatePair (tankLfo, combLfo, tankMod, combMod, n);
        for (std::int64_t i = 0; i < n; ++i)
        {
            tankMod[i] = (noise != nullptr ? jitter * noise[i] + tankMod[i] : tankMod[i]) * lfodepth;
            combMod[i] = combMod[i] * comblfodepth;
        }
        mapStereo (tankMod, combMod, tankMod, combMod, n, [&smooth] (float4 x) { return smooth.process (x); });
        smooth.store();
        return;
    }
    // Without noise: lane 0 the tank LFO · lfodepth; lane 1 the comb LFO · comblfodepth.
    const float4 depths (lfodepth, comblfodepth, lfodepth, comblfodepth);
    lfo_f::generatePairTo (tankLfo, combLfo, n, [&] (std::int64_t i, float4 s) {
        alignas (16) float v[4];
        smooth.process (s * depths).store (v);
        tankMod[i] = v[0];
        combMod[i] = v[1];
    });
    smooth.store();
}

void progenitor_f::addTap (tapSource source, const std::int64_t* offset) noexcept
{
    if (tapCount >= maxTaps)
        return;
    tapRequests[tapCount++] = { source, offset };
}

modpoints progenitor_f::offsets (modTrack& track, float depth, float sign, std::int64_t n) noexcept
{
    if (track.depth != depth)
    {
        const allpassm_f::modTarget target { depth, sign, track.points.out() };
        allpassm_f::modulateTracks (tankMod, n, &target, 1);
        track.depth = depth;
    }
    return track.points.in();
}

void progenitor_f::fillTracks (std::int64_t n, std::initializer_list<trackUse> more) noexcept
{
    // The tank reads its tracks at the first modulated allpass's depth (see frontsPair) and each
    // double-nested allpass's own; the targets go in sign order, so that each sign is widened once.
    const float tankDepth = modL1.getdepth();
    const trackUse tank[] = { { tankPlus, tankDepth, 1.0f }, { dnestPlus, dnestL.getdepth(), 1.0f }, { tankMinus, tankDepth, -1.0f }, { dnestMinus, dnestR.getdepth(), -1.0f } };
    allpassm_f::modTarget targets[allpassm_f::maxTargets];
    int count = 0;
    const auto add = [&targets, &count] (const trackUse& use, bool positive) {
        if ((use.sign > 0.0f) != positive)
            return;
        use.track.depth = -1.0f; // stale unless computed here
        if (count < allpassm_f::maxTargets)
        {
            use.track.depth = use.depth;
            targets[count++] = { use.depth, use.sign, use.track.points.out() };
        }
    };
    for (const bool positive : { true, false })
    {
        for (const trackUse& use : tank)
            add (use, positive);
        for (const trackUse& use : more)
            add (use, positive);
    }
    allpassm_f::modulateTracks (tankMod, n, targets, count);
}

const float* progenitor_f::tapOrigin (const tapRequest& tap) const noexcept
{
    const std::int64_t k = *tap.offset;
    switch (tap.source)
    {
        case fromDelayL2:
            return delayL2.tapOrigin (k);
        case fromDelayL3:
            return delayL3.tapOrigin (k);
        case fromDelayL4:
            return delayL4.tapOrigin (k);
        case fromDelayR2:
            return delayR2.tapOrigin (k);
        case fromDelayR3:
            return delayR3.tapOrigin (k);
        case fromDelayR4:
            return delayR4.tapOrigin (k);
        case fromNestLInner:
            return nestL.innerTapOrigin (k);
        case fromNestLOuter:
            return nestL.outerTapOrigin (k);
        case fromNestRInner:
            return nestR.innerTapOrigin (k);
        case fromNestROuter:
            return nestR.outerTapOrigin (k);
        case fromDnestL1:
            return dnestL.tap1Origin (k);
        case fromDnestL2:
            return dnestL.tap2Origin (k);
        case fromDnestL3:
            return dnestL.tap3Origin (k);
        case fromDnestR1:
            return dnestR.tap1Origin (k);
        case fromDnestR2:
            return dnestR.tap2Origin (k);
        case fromDnestR3:
            return dnestR.tap3Origin (k);
    }
    return nullptr;
}

void progenitor_f::startTaps (std::int64_t n) noexcept
{
    // The inputs of the pass land next to each buffer's history without moving it, so what a tap reads
    // over the pass lies in one run of its buffer.
    for (delay_f* d : { &delayL1, &delayL2, &delayL3, &delayL4, &delayR1, &delayR2, &delayR3, &delayR4 })
        d->reserve (n);
    for (allpass2_f* e : { &nestL, &nestR })
        e->reserve (n);
    for (allpass3_f* e : { &dnestL, &dnestR })
        e->reserve (n);
    for (int t = 0; t < tapCount; ++t)
        tapReads[t] = tapOrigin (tapRequests[t]);
}

SIMD_HOT_LOOP void progenitor_f::loopInput (const tankHalf& h, const float* fb, const float* in, float* x, std::int64_t b) noexcept
{
    firstorder_f damp = h.damp;
    const float gain = bassgain, loop = loopgain;
    const auto finish = [&] (std::int64_t i, float bass) { x[i] = damp.process ((bass * gain + fb[i]) * loop + in[i]); };
    if (h.preBass == nullptr)
    {
        biquad_f bass = h.bass;
        for (std::int64_t i = 0; i < b; ++i)
            finish (i, bass.process (fb[i]));
        h.bass = bass;
    }
    else if (b < 2)
    {
        for (std::int64_t i = 0; i < b; ++i)
            finish (i, h.bass.process (h.preBass->process (fb[i])));
    }
    else
    {
        // The pre-bass allpass and the bass filter side by side, the second one sample behind: lane 0
        // takes fb[i], lane 1 the allpass's previous output (lanes 2 and 3 are not used).
        const float start = h.preBass->process (fb[0]);
        biquad_f* const filters[4] = { h.preBass, &h.bass, h.preBass, &h.bass };
        lanes4<biquad_f> both (filters);
        float4 y = float4::load1 (&start); // lane 0: the allpass's latest output
        for (std::int64_t i = 1; i < b; ++i)
        {
            y = both.process (float4::interleaveLow (float4::load1 (fb + i), y));
            finish (i - 1, y.lane<1>());
        }
        both.store();
        finish (b - 1, h.bass.process (y.lane0()));
    }
    h.damp = damp;
}

SIMD_HOT_LOOP void progenitor_f::modulatedPair (allpassm_f& first, delay_f& between, allpassm_f& second, float* x, modpoints p1,
                                                modpoints p2, const float* jitter, float sign, std::int64_t b) noexcept
{
    // Both allpasses at the same sample, side by side in lanes 0 and 1: the second one's input is the
    // delay's output, the delay's pending samples first, then the first allpass's output d samples back.
    const std::int64_t d = between.getsize();
    const std::int64_t pending = std::min (d, b);
    between.peek (pairDelayed, pending);
    first.reserve (b);
    second.reserve (b);
    const float* const read1 = first.readOrigin() - 1;
    const float* const read2 = second.readOrigin() - 1;
    float* const write1 = first.writeCursor();
    float* const write2 = second.writeCursor();
    const float4 g (first.getfeedback(), second.getfeedback(), 0.0f, 0.0f);
    const float4 signs (sign, -sign, 0.0f, 0.0f);
    const float4 decays (first.getdecay(), second.getdecay(), 0.0f, 0.0f);
    float4 state (first.interpolationState(), second.interpolationState(), 0.0f, 0.0f);
    float4 gNow (first.getfeedbacknow(), second.getfeedbacknow(), 0.0f, 0.0f);
    auto step = [&] (std::int64_t i, const float* delayed) {
        const float4 in = float4::interleaveLow (float4::load1 (x + i), float4::load1 (delayed));
        const float4 a = float4::interleaveLow (float4::load2 (read1 + i - p1[i].whole), float4::load2 (read2 + i - p2[i].whole));
        const float4 rest = float4::interleaveLow (float4::load1 (p1.rest + i), float4::load1 (p2.rest + i));
        gNow = g + signs * float4 (jitter[i]);
        float4 t;
        const float4 y = allpassmStep (in, a, float4::highHalves (a, a), rest, gNow, decays, state, t); // lanes 0, 1 of a: older samples
        alignas (16) float written[4], out[4];
        t.store (written);
        write1[i] = written[0];
        write2[i] = written[1];
        y.store (out);
        pairFirst[i] = out[0];
        x[i] = out[1];
    };
    for (std::int64_t i = 0; i < pending; ++i)
        step (i, pairDelayed + i);
    for (std::int64_t i = pending; i < b; ++i)
        step (i, pairFirst + i - d);
    alignas (16) float s[4], gLast[4];
    state.store (s);
    gNow.store (gLast);
    first.interpolationState() = s[0];
    second.interpolationState() = s[1];
    first.setfeedbacknow (gLast[0]);
    second.setfeedbacknow (gLast[1]);
    first.advance (b);
    second.advance (b);
    between.processBlock (pairFirst, b); // the delay takes the first allpass's output; its outputs are used above
}

SIMD_HOT_LOOP void progenitor_f::frontHalf (const tankHalf& h, const float* fb, const float* in, float* x, std::int64_t off,
                                            std::int64_t b, std::int64_t n, const float* jitter) noexcept
{
    loopInput (h, fb, in, x, b);

    modTrack& withSign = h.sign > 0.0f ? tankPlus : tankMinus;
    modTrack& againstSign = h.sign > 0.0f ? tankMinus : tankPlus;
    const modpoints first = offsets (withSign, h.mod1.getdepth(), h.sign, n) + off;
    const modpoints second = offsets (againstSign, h.mod2.getdepth(), -h.sign, n) + off;
    if (h.mod1.plainReads() && h.mod2.plainReads() && h.delay1.getsize() >= 1)
    {
        modulatedPair (h.mod1, h.delay1, h.mod2, x, first, second, jitter + off, h.sign, b);
    }
    else
    {
        h.mod1.processBlock (x, first, jitter + off, h.sign, b);
        h.delay1.processBlock (x, b);
        h.mod2.processBlock (x, second, jitter + off, -h.sign, b);
    }
}

void progenitor_f::dnestBlock (const tankHalf& h, const float* in, float* out, std::int64_t off, std::int64_t b,
                               std::int64_t n) noexcept
{
    h.dnest.processBlock (in, out, offsets (h.dnestTrack, h.dnest.getdepth(), h.sign, n) + off, b);
}

SIMD_HOT_LOOP void progenitor_f::backHalf (const tankHalf& h, float* x, std::int64_t off, std::int64_t b, std::int64_t n) noexcept
{
    h.delay2.processBlock (x, b);
    h.nest.processBlock (x, b);
    h.delay3.processBlock (x, b);
    dnestBlock (h, x, x, off, b, n);
}

bool progenitor_f::frontsPair (const tankHalf& left, const tankHalf& right) const noexcept
{
    const float depth = left.mod1.getdepth();
    return left.preBass != nullptr && right.preBass != nullptr && left.delay1.getsize() >= 1 && right.delay1.getsize() >= 1 && left.mod1.plainReads() && left.mod2.plainReads() && right.mod1.plainReads() && right.mod2.plainReads() && left.mod2.getdepth() == depth && right.mod1.getdepth() == depth && right.mod2.getdepth() == depth;
}

namespace
{
/** Lanes 0 and 1 from *a and *b. */
inline float4 pairOf (const float* a, const float* b) noexcept
{
    return float4::interleaveLow (float4::load1 (a), float4::load1 (b));
}
} // namespace

SIMD_HOT_LOOP void progenitor_f::frontPair (const tankHalf& left, const tankHalf& right, std::int64_t off, std::int64_t m,
                                            std::int64_t n, const float* jitter, const float* fbL, const float* fbR, float* outL,
                                            float* outR) noexcept
{
    // The fronts of both halves side by side over the m samples of the chunk. Biquad lanes: pre-bass
    // allpass left, right (sample j + 1), bass filter left, right (sample j). Allpass lanes: modL1, modL2,
    // modR1, modR2; each second allpass takes its plain delay's output (streamX[j]): the delay's pending
    // sample j and, past the delay's length, the first allpass's output that the delay took in at
    // firstOutX.
    const float* const inL = tankInL + off;
    const float* const inR = tankInR + off;
    const float depth = left.mod1.getdepth();
    const modpoints plus = offsets (tankPlus, depth, 1.0f, n) + off;
    const modpoints minus = offsets (tankMinus, depth, -1.0f, n) + off;
    // Offsets: modL1 and modR2 read at +m, modL2 and modR1 at −m; all four take the same jitter.
    const float* const jit = jitter + off;

    const float* const streamL = left.delay1.pending();
    const float* const streamR = right.delay1.pending();

    allpassm_f* const mods[4] = { &left.mod1, &left.mod2, &right.mod1, &right.mod2 };
    for (allpassm_f* e : mods)
        e->reserve (m);
    const float* const read0 = mods[0]->readOrigin() - 1;
    const float* const read1 = mods[1]->readOrigin() - 1;
    const float* const read2 = mods[2]->readOrigin() - 1;
    const float* const read3 = mods[3]->readOrigin() - 1;
    float* const write0 = mods[0]->writeCursor();
    float* const write1 = mods[1]->writeCursor();
    float* const write2 = mods[2]->writeCursor();
    float* const write3 = mods[3]->writeCursor();
    const float4 g (mods[0]->getfeedback(), mods[1]->getfeedback(), mods[2]->getfeedback(), mods[3]->getfeedback());
    const float4 signs (left.sign, -left.sign, right.sign, -right.sign);
    const float4 decays (mods[0]->getdecay(), mods[1]->getdecay(), mods[2]->getdecay(), mods[3]->getdecay());
    float4 state (mods[0]->interpolationState(), mods[1]->interpolationState(), mods[2]->interpolationState(),
                  mods[3]->interpolationState());
    float4 gNow (mods[0]->getfeedbacknow(), mods[1]->getfeedbacknow(), mods[2]->getfeedbacknow(),
                 mods[3]->getfeedbacknow());
    float* const firstOutL = left.delay1.writeCursor();
    float* const firstOutR = right.delay1.writeCursor();

    const float preStart[2] = { left.preBass->process (fbL[0]), right.preBass->process (fbR[0]) };
    biquad_f* const biquads[4] = { left.preBass, right.preBass, &left.bass, &right.bass };
    lanes4<biquad_f> filters (biquads);
    firstorder_f* const damps[4] = { &left.damp, &right.damp, &left.damp, &right.damp };
    lanes4<firstorder_f> damp (damps);
    firstorder_f* const lowpasses[4] = { &inputLowpassL, &inputLowpassR, &inputLowpassL, &inputLowpassR };
    lanes4<firstorder_f> lowpass (lowpasses);
    const float4 gain (bassgain), loop (loopgain);

    // Sample j from the bass filters' outputs (lanes 0, 1) on. The input low-passes' recursion runs
    // here beside the others rather than setting the pace of a loop of its own.
    const auto rest = [&] (std::int64_t j, float4 bass) {
        const float4 u = (bass * gain + pairOf (fbL + j, fbR + j)) * loop + lowpass.process (pairOf (inL + j, inR + j));
        const float4 in = float4::interleaveLow (damp.process (u), pairOf (streamL + j, streamR + j));
        const std::int64_t up = plus[j].whole, down = minus[j].whole;
        const float4 a = float4::interleaveLow (float4::load2 (read0 + j - up), float4::load2 (read1 + j - down));
        const float4 b = float4::interleaveLow (float4::load2 (read2 + j - down), float4::load2 (read3 + j - up));
        const float4 weights = float4::shuffle<0, 1, 1, 0> (pairOf (plus.rest + j, minus.rest + j));
        gNow = g + signs * float4 (jit[j]);
        float4 t;
        const float4 y = allpassmStep (in, float4::lowHalves (a, b), float4::highHalves (a, b), weights, gNow, decays, state, t);
        alignas (16) float written[4], out[4];
        t.store (written);
        write0[j] = written[0];
        write1[j] = written[1];
        write2[j] = written[2];
        write3[j] = written[3];
        y.store (out);
        firstOutL[j] = out[0];
        outL[j] = out[1];
        firstOutR[j] = out[2];
        outR[j] = out[3];
    };

    float4 y = float4::load2 (preStart); // lanes 0, 1: the pre-bass allpasses' latest outputs
    for (std::int64_t j = 0; j + 1 < m; ++j)
    {
        y = filters.process (float4::lowHalves (pairOf (fbL + j + 1, fbR + j + 1), y));
        rest (j, float4::highHalves (y, y));
    }
    filters.store();
    alignas (16) float last[4];
    y.store (last);
    rest (m - 1, float4 (left.bass.process (last[0]), right.bass.process (last[1]), 0.0f, 0.0f));
    damp.store();
    lowpass.store();

    alignas (16) float s[4], gLast[4];
    state.store (s);
    gNow.store (gLast);
    for (int c = 0; c < 4; ++c)
    {
        mods[c]->interpolationState() = s[c];
        mods[c]->setfeedbacknow (gLast[c]);
        mods[c]->advance (m);
    }
    left.delay1.advance (m); // the delays have taken the first allpasses' outputs
    right.delay1.advance (m);
}

SIMD_HOT_LOOP void progenitor_f::runChunkPaired (const tankHalf& left, const tankHalf& right, std::int64_t off, std::int64_t b,
                                                 std::int64_t n, const float* jitter) noexcept
{
    // Over a chunk no longer than delayR3 the right half's double-nested allpass takes only delayR3's
    // pending samples, so it runs first; with delayR4 it gives the left half's whole feedback
    // (delayR4's pending samples, then from delayR4's length on the right output it took in). Both
    // fronts then run side by side over the whole chunk, then the rest of each half. The pointers into
    // the delays are taken before the elements that write there move them on.
    const float* const fbL = delayR4.pending();
    const float* const fbR = delayL4.pending();
    dnestBlock (right, right.delay3.pending(), delayR4.writeCursor(), off, b, n);
    delayR4.advance (b);

    const float* const frontL = left.delay2.pending();
    const float* const frontR = right.delay2.pending();
    frontPair (left, right, off, b, n, jitter, fbL, fbR, left.delay2.writeCursor(), right.delay2.writeCursor());
    left.delay2.advance (b);
    right.delay2.advance (b);

    right.nest.processBlock (frontR, right.delay3.writeCursor(), b);
    right.delay3.advance (b);

    const float* const backL = left.delay3.pending();
    left.nest.processBlock (frontL, left.delay3.writeCursor(), b);
    left.delay3.advance (b);
    dnestBlock (left, backL, delayL4.writeCursor(), off, b, n);
    delayL4.advance (b);
}

SIMD_HOT_LOOP void progenitor_f::runTankBlock (std::int64_t n, const float* jitter, biquad_f* preBassL, biquad_f* preBassR) noexcept
{
    const tankHalf left { dampL, modL1, delayL1, modL2, delayL2, nestL, delayL3, dnestL, bassL, preBassL, 1.0f, dnestPlus };
    const tankHalf right { dampR, modR1, delayR1, modR2, delayR2, nestR, delayR3, dnestR, bassR, preBassR, -1.0f, dnestMinus };
    startTaps (n);
    const bool paired = frontsPair (left, right);
    if (! paired)
    {
        firstorder_f* const lowpasses[4] = { &inputLowpassL, &inputLowpassR, &inputLowpassL, &inputLowpassR };
        lanes4<firstorder_f> lowpass (lowpasses);
        mapStereo (tankInL, tankInR, tankInL, tankInR, n, [&lowpass] (float4 x) { return lowpass.process (x); });
        lowpass.store();
    }
    // Each half feeds the other through its last delay. Within a chunk no longer than delayL4 the right
    // half reads its whole feedback before the left half writes any; the right half's output then passes
    // delayR4 and becomes the left half's feedback.
    for (std::int64_t off = 0; off < n;)
    {
        std::int64_t b = std::min (n - off, delayL4.getsize());
        if (paired)
            b = std::min (b, delayR3.getsize());
        if (paired)
        {
            runChunkPaired (left, right, off, b, n, jitter);
        }
        else
        {
            delayL4.peek (feedbackIn, b);
            frontHalf (right, feedbackIn, tankInR + off, halfR, off, b, n, jitter);
            backHalf (right, halfR, off, b, n);
            delayR4.processBlock (halfR, b);
            frontHalf (left, halfR, tankInL + off, halfL, off, b, n, jitter);
            backHalf (left, halfL, off, b, n);
            delayL4.processBlock (halfL, b);
        }
        off += b;
    }
}

void progenitor_f::processSamples (float* inL, float* inR, float* outL, float* outR, std::int64_t count) noexcept
{
    noFrames none;
    runPasses ([this] (const float* l, const float* r, std::int64_t n) { prepareCorePass (l, r, n); }, inL, inR, outL, outR,
               count, none);
}

namespace
{

/** The core's output taps' sums per side, differences in float and weighting in double (tap (k):
    tap[k − 1]); the sums' own pointers tell the compiler that they overlap no tap. */
void sumCoreTaps (const float* const* taps, float* __restrict sumL, float* __restrict sumR, std::int64_t n) noexcept
{
    const float* const t2 = taps[1];
    const float* const t3 = taps[2];
    const float* const t4 = taps[3];
    const float* const t5 = taps[4];
    const float* const t8 = taps[7];
    const float* const t9 = taps[8];
    const float* const t10 = taps[9];
    const float* const t11 = taps[10];
    for (std::int64_t i = 0; i < n; ++i)
    {
        sumL[i] = static_cast<float> (0.125 * t11[i] + 0.938 * t9[i] + 0.438 * (t8[i] - t10[i]));
        sumR[i] = static_cast<float> (0.125 * t5[i] + 0.938 * t3[i] + 0.438 * (t2[i] - t4[i]));
    }
}

} // namespace

void progenitor_f::prepareCorePass (const float* inL, const float* inR, std::int64_t n) noexcept
{
    fillModulation (n, nullptr, 0.0f);
    fillTracks (n);
    for (std::int64_t i = 0; i < n; ++i)
    {
        dryInL[i] = flush (inL[i]); // non-finite or subnormal input enters as silence
        dryInR[i] = flush (inR[i]);
        tankInL[i] = dcBlockL.process (dryInL[i]);
        tankInR[i] = dcBlockR.process (dryInR[i]);
    }
    runTankBlock (n, noJitter, nullptr, nullptr);
    sumCoreTaps (tapReads, tapOutL, tapOutR, n);
}

} // namespace fv3
