/*
 * Builds sample-by-sample reference models of an early-reflection engine and a late-reverb engine
 * from the same fv3 primitives the engines use. Each constructor pairs its own members with the
 * engine's elements through eachElement: start copies sizes (or whole state for small filters and
 * oscillators), and takeSettings copies feedbacks, decays and coefficients. follow re-reads only
 * the settings and mix levels, so it can be called after a parameter change that keeps the
 * engine's sizes. process then runs one stereo frame. In the late model that means nextControl,
 * inputStage, tank, tapMix and finish, in that order, sharing one Control per frame. MixDelays
 * pre-delays either the wet or the dry path, depending on the sign of the engine's initial delay.
 */
#include "ReferenceEngines.h"

#include <stdexcept>

namespace reference
{

namespace
{

// A fresh element takes the size of its counterpart (and so starts silent, like a muted engine);
// filters and oscillators are small values and take its whole state.
void start (fv3::delay_f& mine, const fv3::delay_f& theirs)
{
    // setsize is skipped when the counterpart's size is not positive, so an unsized engine delay
    // leaves this one as constructed.
    if (theirs.getsize() > 0)
        mine.setsize (theirs.getsize());
}
void start (fv3::delayline_f& mine, const fv3::delayline_f& theirs) { mine.setsize (theirs.getsize()); }
void start (fv3::comb_f& mine, const fv3::comb_f& theirs) { mine.setsize (theirs.getsize()); }
void start (fv3::allpass_f& mine, const fv3::allpass_f& theirs) { mine.setsize (theirs.getsize()); }
void start (fv3::allpassm_f& mine, const fv3::allpassm_f& theirs)
{
    // getsize includes the modulation size (setsize (10, 3) reports 13), so the base length is
    // recovered by subtracting it before resizing.
    mine.setsize (theirs.getsize() - theirs.getmodsize(), theirs.getmodsize());
}
void start (fv3::allpass2_f& mine, const fv3::allpass2_f& theirs) { mine.setsize (theirs.getinnersize(), theirs.getoutersize()); }
void start (fv3::allpass3_f& mine, const fv3::allpass3_f& theirs)
{
    // The same applies to the first buffer. setsize (6, 2, …) reports getsize1 () == 8, so 8 − 2
    // gives back 6.
    mine.setsize (theirs.getsize1() - theirs.getmodsize(), theirs.getmodsize(), theirs.getsize2(), theirs.getsize3());
}
// These are copied whole, state included, so the reference continues from exactly where the
// engine's filter or oscillator stands.
void start (fv3::biquad_f& mine, const fv3::biquad_f& theirs) { mine = theirs; }
void start (fv3::firstorder_f& mine, const fv3::firstorder_f& theirs) { mine = theirs; }
void start (fv3::dcblock_f& mine, const fv3::dcblock_f& theirs) { mine = theirs; }
void start (fv3::lfo_f& mine, const fv3::lfo_f& theirs) { mine = theirs; }

// The settings an element keeps through a change that does not re-size the engine.
void takeSettings (fv3::delay_f&, const fv3::delay_f&) {}
void takeSettings (fv3::delayline_f&, const fv3::delayline_f&) {}
void takeSettings (fv3::comb_f&, const fv3::comb_f&) {} // used as a feed-forward delay only
void takeSettings (fv3::allpass_f& mine, const fv3::allpass_f& theirs) { mine.setfeedback (theirs.getfeedback()); }
void takeSettings (fv3::allpassm_f& mine, const fv3::allpassm_f& theirs)
{
    mine.setfeedback (theirs.getfeedback());
    mine.setdecay (theirs.getdecay());
}
void takeSettings (fv3::allpass2_f& mine, const fv3::allpass2_f& theirs)
{
    mine.setinnerfeedback (theirs.getinnerfeedback());
    mine.setouterfeedback (theirs.getouterfeedback());
    mine.setinnerdecay (theirs.getinnerdecay());
    mine.setouterdecay (theirs.getouterdecay());
}
void takeSettings (fv3::allpass3_f& mine, const fv3::allpass3_f& theirs)
{
    mine.setfeedback1 (theirs.getfeedback1());
    mine.setfeedback2 (theirs.getfeedback2());
    mine.setfeedback3 (theirs.getfeedback3());
    mine.setdecay1 (theirs.getdecay1());
    mine.setdecay2 (theirs.getdecay2());
    mine.setdecay3 (theirs.getdecay3());
}
// Only the coefficients are taken here. The filter's running state stays the reference's own,
// which start set when the reference was built.
void takeSettings (fv3::biquad_f& mine, const fv3::biquad_f& theirs)
{
    mine.b0 = theirs.b0;
    mine.b1 = theirs.b1;
    mine.b2 = theirs.b2;
    mine.a1 = theirs.a1;
    mine.a2 = theirs.a2;
}
void takeSettings (fv3::firstorder_f& mine, const fv3::firstorder_f& theirs)
{
    mine.a = theirs.a;
    mine.b0 = theirs.b0;
    mine.b1 = theirs.b1;
}
void takeSettings (fv3::dcblock_f& mine, const fv3::dcblock_f& theirs) { mine.r = theirs.r; }
// Only the fraction is taken, so the LFO keeps its own running phase.
void takeSettings (fv3::lfo_f& mine, const fv3::lfo_f& theirs) { mine.setFraction (theirs.getFraction()); }

// Constructors use this: size first, then settings, because a resize could otherwise discard what
// settings depend on. follow uses onlyTakeSettings, which leaves buffers and their contents alone.
const auto startAndTakeSettings = [] (auto& mine, const auto& theirs) {
    start (mine, theirs);
    takeSettings (mine, theirs);
};
const auto onlyTakeSettings = [] (auto& mine, const auto& theirs) { takeSettings (mine, theirs); };

/** progenitor2_f's reverb type for the core's own processing (progenitor_f::processSamples). */
constexpr unsigned coreType = 30;

} // namespace

// A positive initial delay pre-delays the wet path and a negative one the dry path by its
// magnitude. Zero sizes neither. For example, −240 gives dryL and dryR 240 samples each.
MixDelays::MixDelays (std::int64_t initialDelay)
{
    if (initialDelay > 0)
    {
        wetL.setsize (initialDelay);
        wetR.setsize (initialDelay);
    }
    else if (initialDelay < 0)
    {
        dryL.setsize (-initialDelay);
        dryR.setsize (-initialDelay);
    }
}

// ---------------------------------------------------------------------------------------------------
// Early reflections

template <class Visit>
void EarlyReference::eachElement (const EarlyEngine& engine, Visit visit)
{
    // Each line pairs a reference member with the engine element in the same role. The same list
    // serves both the construction visit and the follow visit.
    visit (left.line, engine.tapLineL);
    visit (right.line, engine.tapLineR);
    visit (left.cross, engine.crossDelayL);
    visit (right.cross, engine.crossDelayR);
    visit (left.crossAllpass, engine.crossAllpassL);
    visit (right.crossAllpass, engine.crossAllpassR);
    visit (left.mixAllpass, engine.mixAllpassL);
    visit (right.mixAllpass, engine.mixAllpassR);
    visit (left.highpass, engine.highpassL);
    visit (right.highpass, engine.highpassR);
    visit (left.lowpass, engine.lowpassL);
    visit (right.lowpass, engine.lowpassR);
}

// delays is built in the initializer from the engine's initial delay, before any element is sized.
EarlyReference::EarlyReference (const EarlyEngine& engine) : delays (engine.getInitialDelay())
{
    eachElement (engine, startAndTakeSettings);
    // Gains and tap offsets are copied only here. follow does not refresh them, so a changed tap
    // layout needs a new reference.
    left.gain = engine.gainL;
    left.offset = engine.tapOffsetL;
    right.gain = engine.gainR;
    right.offset = engine.tapOffsetR;
    follow (engine);
}

void EarlyReference::follow (const EarlyEngine& engine)
{
    eachElement (engine, onlyTakeSettings);
    // The dry level and both wet gains are re-read on every follow.
    dryLevel = engine.getdryr();
    ownWet = engine.wet1;
    otherWet = engine.wet2;
}

float EarlyReference::Side::reflect (float x)
{
    // The input is written before the taps are read, so offsets count from the sample just stored.
    // Offset 0 returns x itself, as delayline_f's tap (0) returns the newest input.
    line.process (x);
    float sum = 0.0f;
    for (std::size_t k = 0; k < gain.size(); ++k)
        sum += gain[k] * line.tap (offset[k]);
    return sum;
}

Frame EarlyReference::process (Frame in)
{
    // Non-finite or subnormal input enters as silence.
    const float inL = fv3::flush (in.left), inR = fv3::flush (in.right);
    // The dry signal is taken after flushing and passes through the dry pre-delay before scaling.
    const float dryL = dryLevel * delays.dryL.processOrPass (inL);
    const float dryR = dryLevel * delays.dryR.processOrPass (inR);

    // Each side's reflections, pre-delayed.
    const float wetL = delays.wetL.processOrPass (left.reflect (inL));
    // wetL and wetR already include the wet pre-delay, and the cross-feed below uses them in that
    // delayed form.
    const float wetR = delays.wetR.processOrPass (right.reflect (inR));

    // Each side's cross-feed: the other side's input and reflections, delayed, through the cross allpass.
    const float crossL = left.crossAllpass.process (left.cross.processOrPass (inR + wetR));
    const float crossR = right.crossAllpass.process (right.cross.processOrPass (inL + wetL));

    // The side's own reflections and its cross-feed through the mix allpass, the high-pass and the
    // low-pass, added to the dry signal.
    const auto shaped = [this] (Side& side, float own, float cross) {
        // The own reflections and the cross-feed are weighted by ownWet and otherWet before the
        // three filters, so the filters shape the mixed wet signal and not the dry one.
        return side.lowpass.process (side.highpass.process (side.mixAllpass.process (ownWet * own + otherWet * cross)));
    };
    return { dryL + shaped (left, wetL, crossL), dryR + shaped (right, wetR, crossR) };
}

// ---------------------------------------------------------------------------------------------------
// Late reverb

/** The engine's own noise generator, in an engine of its own: it hands out the noise the engine
    reads, one value at a time. */
struct LateReference::Noise : fv3::progenitor2_f
{
    float next()
    {
        // One value is generated per call and read from the first slot, so successive calls walk
        // the same sequence the engine draws.
        fillNoise (1);
        return noise[0];
    }
    // This exposes the generator's state so the constructor can compare a fresh generator with the
    // engine's.
    std::uint64_t generatorState() const { return randomState; }
};

template <class Visit>
void LateReference::eachElement (const LateEngine& engine, Visit visit)
{
    visit (tankLfo, engine.tankLfo);
    visit (combLfo, engine.combLfo);
    visit (tankSmoother, engine.tankLfoSmoother);
    visit (combSmoother, engine.combLfoSmoother);
    visit (dcBlockL, engine.dcBlockL);
    visit (dcBlockR, engine.dcBlockR);
    // Input and cross stages are visited in index order on both sides, pairing stage k of the
    // reference with stage k of the engine.
    for (int k = 0; k < LateEngine::inputStages; ++k)
    {
        visit (inputL[k], engine.inputL[k]);
        visit (inputR[k], engine.inputR[k]);
    }
    for (int k = 0; k < LateEngine::crossStages; ++k)
    {
        visit (crossL[k], engine.crossL[k]);
        visit (crossR[k], engine.crossR[k]);
    }
    visit (inputLowpassL, engine.inputLowpassL);
    visit (inputLowpassR, engine.inputLowpassR);

    // Groups one half's eleven elements so the left and right tank halves are paired by the same
    // code with their own engine members.
    const auto half = [&visit] (Half& h, const auto& preBass, const auto& bass, const auto& damp, const auto& mod1,
                                const auto& delay1, const auto& mod2, const auto& delay2, const auto& nest,
                                const auto& delay3, const auto& dnest, const auto& delay4) {
        visit (h.preBass, preBass);
        visit (h.bass, bass);
        visit (h.damp, damp);
        visit (h.mod1, mod1);
        visit (h.delay1, delay1);
        visit (h.mod2, mod2);
        visit (h.delay2, delay2);
        visit (h.nest, nest);
        visit (h.delay3, delay3);
        visit (h.dnest, dnest);
        visit (h.delay4, delay4);
    };
    half (left, engine.bassAllpassL, engine.bassL, engine.dampL, engine.modL1, engine.delayL1, engine.modL2, engine.delayL2,
          engine.nestL, engine.delayL3, engine.dnestL, engine.delayL4);
    half (right, engine.bassAllpassR, engine.bassR, engine.dampR, engine.modR1, engine.delayR1, engine.modR2, engine.delayR2,
          engine.nestR, engine.delayR3, engine.dnestR, engine.delayR4);

    visit (combL, engine.combL);
    visit (combR, engine.combR);
    visit (outputLowpassL, engine.outputLowpassL);
    visit (outputLowpassR, engine.outputLowpassR);
}

// noiseSource is a freshly constructed generator, and its sequence is the one the engine starts
// from.
LateReference::LateReference (const LateEngine& engine) : noiseSource (std::make_unique<Noise>()),
                                                          delays (engine.getInitialDelay())
{
    // The reference can only follow an engine whose noise has not been drawn yet. A non-zero noise
    // counter, or a random state differing from a fresh generator's, means the sequences would no
    // longer line up, so construction fails.
    if (engine.noisecounter != 0 || engine.randomState != noiseSource->generatorState())
        throw std::logic_error ("the late engine has processed since it was sized or muted");
    eachElement (engine, startAndTakeSettings);
    // The halves take opposite modulation and jitter signs, and Half::run applies sign to both of
    // its modulated allpasses.
    left.sign = 1.0f;
    right.sign = -1.0f;
    for (int t = 0; t < engine.tapCount; ++t)
        taps.push_back ({ engine.tapRequests[t].source, *engine.tapRequests[t].offset });
    // One slot per tap, filled by tank on each frame and read by tapMix.
    tapValues.assign (taps.size(), 0.0f);
    follow (engine);
}

LateReference::~LateReference() = default;

void LateReference::follow (const LateEngine& engine)
{
    eachElement (engine, onlyTakeSettings);
    // In core processing the noise, the input allpass chains, the cross-feed and the pre-bass
    // filter are all bypassed, as the steps below check.
    coreProcessing = engine.getReverbType() == coreType;
    lfoDepth = engine.getlfodepth();
    combLfoDepth = engine.getcomblfodepth();
    lfoJitter = engine.getlfojitter();
    feedbackJitter = engine.getfeedbackjitter();
    crossMix = engine.getcrossmix();
    bassGain = engine.getbassgain();
    loopGain = engine.getloopgain();
    dryLevel = engine.getdryr();
    ownWet = engine.wet1;
    otherWet = engine.wet2;
}

Frame LateReference::process (Frame in)
{
    // The control values are drawn first, once per frame, so every stage of this frame sees the
    // same modulation and jitter.
    const Control c = nextControl();
    // Non-finite or subnormal input enters as silence.
    const Frame dry { fv3::flush (in.left), fv3::flush (in.right) };
    tank (inputStage (dry, c), c);
    return finish (tapMix(), dry, c);
}

LateReference::Control LateReference::nextControl()
{
    // The noise jitters the tank LFO and the modulated allpasses' feedback (progenitor2_f's own
    // processing only). Both LFOs are scaled by their depths and smoothed.
    Control c;
    // The generator advances only outside core processing. In core mode the noise sequence stays
    // where it was.
    const float noise = coreProcessing ? 0.0f : noiseSource->next();
    const float tankStep = tankLfo.step();
    const float combStep = combLfo.step();
    // With lfoJitter 0.5, noise 0.2, tankStep 0.1 and lfoDepth 10, the smoother receives (0.1 +
    // 0.1) × 10 = 2.
    c.tankMod = tankSmoother.process ((coreProcessing ? tankStep : lfoJitter * noise + tankStep) * lfoDepth);
    c.combMod = combSmoother.process (combStep * combLfoDepth);
    // Feedback jitter is the same noise value scaled by its own amount, so it moves together with
    // the tank LFO's jitter.
    c.jitter = coreProcessing ? 0.0f : noise * feedbackJitter;
    return c;
}

Frame LateReference::inputStage (Frame dry, const Control& c)
{
    float l = dcBlockL.process (dry.left);
    float r = dcBlockR.process (dry.right);
    if (! coreProcessing)
    {
        // Ten modulated allpasses per side: the left chain alternates the modulation sign (−, +, …),
        // the right chain the jitter sign.
        for (int k = 0; k < LateEngine::inputStages; ++k)
        {
            // k = 0 gives −1 and k = 1 gives +1. The left chain flips the modulation and the right
            // chain flips the jitter.
            const float sign = k % 2 == 0 ? -1.0f : 1.0f;
            l = inputL[k].process (l, inputL[k].modulate (sign * c.tankMod), c.jitter);
            r = inputR[k].process (r, inputR[k].modulate (c.tankMod), sign * c.jitter);
        }
        // Each side adds the other side's signal through four allpasses, times the cross-mix.
        float fromL = l, fromR = r;
        for (int k = 0; k < LateEngine::crossStages; ++k)
        {
            fromL = crossL[k].process (fromL);
            fromR = crossR[k].process (fromR);
        }
        // Both cross chains were fed with the values before mixing, so each side adds the other
        // side's unmixed signal.
        const float mixedL = l + crossMix * fromR;
        r = r + crossMix * fromL;
        l = mixedL;
    }
    // The low-pass runs on every path, including core processing, where l and r are only
    // DC-blocked.
    return { inputLowpassL.process (l), inputLowpassR.process (r) };
}

float LateReference::Half::run (float feedback, float input, const Control& c, bool preBassOn, float bassGainNow,
                                float loopGainNow)
{
    // The loop input: the feedback plus its bass band, times the loop gain, plus the input, damped.
    const float bassBand = bass.process (preBassOn ? preBass.process (feedback) : feedback);
    // With feedback 1, bassBand 0.5, bassGainNow 2, loopGainNow 0.5 and input 0.1, damp receives
    // (0.5·2 + 1)·0.5 + 0.1 = 1.1.
    float x = damp.process ((bassBand * bassGainNow + feedback) * loopGainNow + input);
    // The modulated allpasses, the first one with this half's modulation sign and the second one against it.
    x = mod1.process (x, mod1.modulate (sign * c.tankMod), sign * c.jitter);
    x = delay1.process (x);
    x = mod2.process (x, mod2.modulate (-sign * c.tankMod), -sign * c.jitter);
    x = delay2.process (x);
    x = nest.process (x);
    x = delay3.process (x);
    // The double-nested allpass takes this half's sign but no jitter argument, unlike mod1 and
    // mod2.
    return dnest.process (x, dnest.modulate (sign * c.tankMod));
}

void LateReference::tank (Frame in, const Control& c)
{
    // Each half feeds the other through its last delay: the right half takes what leaves delayL4 now,
    // the left half the right half's output through delayR4.
    const bool preBassOn = ! coreProcessing;
    // tap (getsize ()) reads the sample leaving delayL4 on this frame before left's new value is
    // written. That is why the right half, run first, gets the left half's output from the
    // previous pass.
    const float fromLeft = left.delay4.tap (left.delay4.getsize());
    const float fromRight = right.delay4.process (right.run (fromLeft, in.right, c, preBassOn, bassGain, loopGain));
    // The value process returns here is not used, because it was already read through the tap
    // above.
    left.delay4.process (left.run (fromRight, in.left, c, preBassOn, bassGain, loopGain));
    // Taps are read after both halves have run and written their delays, so they see this frame's
    // contents.
    for (std::size_t t = 0; t < taps.size(); ++t)
        tapValues[t] = tapValue (taps[t]);
}

float LateReference::tapValue (const Tap& t) const
{
    const std::int64_t k = t.offset;
    // Each source names one delay or nested-allpass buffer. A source outside this list ends the
    // run with an exception instead of reading a wrong buffer.
    switch (t.source)
    {
        case LateEngine::fromDelayL2:
            return left.delay2.tap (k);
        case LateEngine::fromDelayL3:
            return left.delay3.tap (k);
        case LateEngine::fromDelayL4:
            return left.delay4.tap (k);
        case LateEngine::fromDelayR2:
            return right.delay2.tap (k);
        case LateEngine::fromDelayR3:
            return right.delay3.tap (k);
        case LateEngine::fromDelayR4:
            return right.delay4.tap (k);
        case LateEngine::fromNestLInner:
            return left.nest.innerTap (k);
        case LateEngine::fromNestLOuter:
            return left.nest.outerTap (k);
        case LateEngine::fromNestRInner:
            return right.nest.innerTap (k);
        case LateEngine::fromNestROuter:
            return right.nest.outerTap (k);
        case LateEngine::fromDnestL1:
            return left.dnest.tap1 (k);
        case LateEngine::fromDnestL2:
            return left.dnest.tap2 (k);
        case LateEngine::fromDnestL3:
            return left.dnest.tap3 (k);
        case LateEngine::fromDnestR1:
            return right.dnest.tap1 (k);
        case LateEngine::fromDnestR2:
            return right.dnest.tap2 (k);
        case LateEngine::fromDnestR3:
            return right.dnest.tap3 (k);
        default:
            throw std::logic_error ("a tap reads an element the reference does not know");
    }
}

Frame LateReference::tapMix() const
{
    // Groups of taps summed in float, weighted in double; tap numbers count from 1.
    const auto tap = [this] (int number) { return tapValues[static_cast<std::size_t> (number - 1)]; };
    if (coreProcessing)
        return { static_cast<float> (0.125 * tap (11) + 0.938 * tap (9) + 0.438 * (tap (8) - tap (10))),
                 static_cast<float> (0.125 * tap (5) + 0.938 * tap (3) + 0.438 * (tap (2) - tap (4))) };
    // These sums are formed in float. Multiplying by the double constants then promotes them, and
    // the result is cast back to float at the end.
    const float nearL = tap (8) - tap (10) + tap (1) - tap (12) - tap (2);
    const float deepL = tap (11) + tap (15) + tap (17) - tap (19) + tap (21) + tap (23) + tap (25) - tap (29);
    const float nearR = tap (2) - tap (4) + tap (6) - tap (7) - tap (13) - tap (14);
    const float deepR = tap (5) + tap (16) + tap (18) - tap (20) + tap (22) + tap (24) + tap (26) - tap (30);
    return { static_cast<float> (0.219 * nearL + 0.469 * tap (9) + 0.064 * deepL + 0.045 * tap (27)),
             static_cast<float> (0.219 * nearR + 0.469 * tap (3) + 0.064 * deepR + 0.045 * tap (28)) };
}

Frame LateReference::finish (Frame wet, Frame dry, const Control& c)
{
    // The combs as feed-forward delays whose gain follows the comb LFO: added on the left, subtracted
    // on the right. Then the output low-pass, the pre-delay and the mix with the (delayed) dry input.
    float l = fv3::flush (wet.left + c.combMod * combL.processForward (wet.left));
    float r = fv3::flush (wet.right - c.combMod * combR.processForward (wet.right));
    // The output low-pass comes before the wet pre-delay, so the pre-delay carries the filtered
    // signal.
    l = delays.wetL.processOrPass (outputLowpassL.process (l));
    r = delays.wetR.processOrPass (outputLowpassR.process (r));
    const float dryL = delays.dryL.processOrPass (dry.left);
    const float dryR = delays.dryR.processOrPass (dry.right);
    // Each output is the dry level times the delayed dry input, plus its own wet times ownWet,
    // plus the other side's wet times otherWet, flushed once more.
    return { fv3::flush (dryLevel * dryL + ownWet * l + otherWet * r), fv3::flush (dryLevel * dryR + ownWet * r + otherWet * l) };
}

} // namespace reference
