#include "fv3/progenitor2_f.h"

#include <cmath>
#include <iterator>

namespace fv3
{

namespace
{

constexpr float baseRate = 34125.0f;

// Input allpass lengths at the base rate, in processing order, and their modulation depth.
constexpr std::int64_t iAllpassLCo[] = { 617, 535, 434, 347, 218, 162, 144, 122, 109, 74 };
constexpr std::int64_t iAllpassRCo[] = { 603, 547, 416, 364, 236, 162, 140, 131, 111, 79 };
constexpr std::int64_t inputModDepth = 10;

// Cross-feed allpass lengths at the base rate, in processing order.
constexpr std::int64_t crossLCo[] = { 430, 341, 264, 174 };
constexpr std::int64_t crossRCo[] = { 447, 324, 247, 191 };

// Offsets of tap12 … tap30 at the base rate.
constexpr std::int64_t extraTapOffsets[] = { 110, 790, 189, 121, 10, 480, 359, 103, 30, 26,
                                             10, 780, 109, 1200, 1310, 780, 10, 310, 800 };

constexpr std::uint64_t randomSeed = 0x2545f4914f6cdd1dULL;
constexpr unsigned reverbTypeCore = 30;

} // namespace

progenitor2_f::progenitor2_f()
{
    addTap (fromDelayR2, &tap12);
    addTap (fromDelayL2, &tap13);
    addTap (fromDelayL3, &tap14);
    addTap (fromNestLInner, &tap15);
    addTap (fromNestRInner, &tap16);
    addTap (fromNestLOuter, &tap17);
    addTap (fromNestROuter, &tap18);
    addTap (fromNestROuter, &tap19);
    addTap (fromNestLOuter, &tap20);
    addTap (fromDnestL1, &tap21);
    addTap (fromDnestR1, &tap22);
    addTap (fromDnestL2, &tap23);
    addTap (fromDnestR2, &tap24);
    addTap (fromDnestL3, &tap25);
    addTap (fromDnestR3, &tap26);
    addTap (fromDelayL4, &tap27);
    addTap (fromDelayR4, &tap28);
    addTap (fromDnestR2, &tap29);
    addTap (fromDnestL2, &tap30);
    noisetable.alloc (noiselength, 1);
    noisecounter = 0;
    randomState = randomSeed;
    // The input allpasses run undecayed: their output is state - t * feedbackNow.
    for (int k = 0; k < inputStages; ++k)
    {
        inputL[k].setdecay (1.0f);
        inputR[k].setdecay (1.0f);
    }
    setidiffusion1 (0.78f);
    setcrossdiffusion (0.78f);
    // Sized at the default rate from the start, like the core.
    progenitor2_f::setFsFactors();
}

progenitor2_f::~progenitor2_f() = default;

void progenitor2_f::setFsFactors()
{
    progenitor_f::setFsFactors();
    const float factor = getTotalFactorFs() / baseRate;
    const float modFactor = getTotalSampleRate() / baseRate;
    try
    {
        const std::int64_t depth = p_ (inputModDepth, modFactor);
        for (int k = 0; k < inputStages; ++k)
        {
            inputL[k].setsize (p_ (iAllpassLCo[k], factor), depth);
            inputR[k].setsize (p_ (iAllpassRCo[k], factor), depth);
        }
    }
    catch (...)
    {
        fitOwnTaps();
        throw;
    }
    std::int64_t* const taps[] = { &tap12, &tap13, &tap14, &tap15, &tap16, &tap17, &tap18, &tap19, &tap20, &tap21,
                                   &tap22, &tap23, &tap24, &tap25, &tap26, &tap27, &tap28, &tap29, &tap30 };
    for (std::size_t i = 0; i < std::size (taps); ++i)
        *taps[i] = f_ (extraTapOffsets[i], factor);
    fitOwnTaps();
    for (int k = 0; k < crossStages; ++k)
    {
        crossL[k].setsize (p_ (crossLCo[k], factor));
        crossR[k].setsize (p_ (crossRCo[k], factor));
    }
    setidiffusion1 (idiffusion1);
    setcrossdiffusion (crossdiffusion);
    setbassallpass (bassallpassfreq, bassallpassbandwidth);
}

void progenitor2_f::fitOwnTaps() noexcept
{
    auto fit = [] (std::int64_t& tap, std::int64_t size) { tap = std::clamp<std::int64_t> (tap, 1, std::max<std::int64_t> (size, 1)); };
    fit (tap12, delayR2.getsize());
    fit (tap13, delayL2.getsize());
    fit (tap14, delayL3.getsize());
    fit (tap15, nestL.getinnersize());
    fit (tap16, nestR.getinnersize());
    fit (tap17, nestL.getoutersize());
    fit (tap18, nestR.getoutersize());
    fit (tap19, nestR.getoutersize());
    fit (tap20, nestL.getoutersize());
    fit (tap21, dnestL.getsize1());
    fit (tap22, dnestR.getsize1());
    fit (tap23, dnestL.getsize2());
    fit (tap24, dnestR.getsize2());
    fit (tap25, dnestL.getsize3());
    fit (tap26, dnestR.getsize3());
    fit (tap27, delayL4.getsize());
    fit (tap28, delayR4.getsize());
    fit (tap29, dnestR.getsize2());
    fit (tap30, dnestL.getsize2());
}

void progenitor2_f::setidiffusion1 (float v)
{
    idiffusion1 = v;
    for (int k = 0; k < inputStages; ++k)
    {
        inputL[k].setfeedback (-v);
        inputR[k].setfeedback (-v);
    }
}

void progenitor2_f::setfeedbackjitter (float v)
{
    feedbackjitter = v;
    // The noise lies within ±1, so the tank allpass feedbacks move by at most |v|; the loop gain limit
    // allows for that.
    tankFeedbackJitter = std::fabs (v);
    resetdecay();
}

void progenitor2_f::setcrossdiffusion (float v)
{
    crossdiffusion = v;
    for (int k = 0; k < crossStages; ++k)
    {
        crossL[k].setfeedback (v);
        crossR[k].setfeedback (v);
    }
}

void progenitor2_f::setbassallpass (float freq, float bandwidth)
{
    bassallpassfreq = freq;
    bassallpassbandwidth = bandwidth;
    bassAllpassL.setAPF_RBJ (freq, bandwidth, getTotalSampleRate());
    bassAllpassR.setAPF_RBJ (freq, bandwidth, getTotalSampleRate());
}

void progenitor2_f::mute()
{
    progenitor_f::mute();
    bassAllpassL.mute();
    bassAllpassR.mute();
    noisetable.mute();
    noisecounter = 0;
    randomState = randomSeed; // a muted engine replays the same noise, so renders are reproducible
    for (int k = 0; k < inputStages; ++k)
    {
        inputL[k].mute();
        inputR[k].mute();
    }
    for (int k = 0; k < crossStages; ++k)
    {
        crossL[k].mute();
        crossR[k].mute();
    }
}

SIMD_HOT_LOOP void progenitor2_f::regenerateNoise() noexcept
{
    const std::int64_t length = noiselength;
    float* const table = noisetable.L;
    noisecounter = length;
    if (table == nullptr)
        return;
    table[0] = 0.0f;
    if (length < 2)
        return;
    // Midpoint displacement: each pass halves the step and sets the midpoints between known points to
    // their mean plus a random offset whose amplitude shrinks by 2^roughness per pass.
    float amp = static_cast<float> (2.0 * noiseroughness * noiseroughness + 0.3);
    const float ratio = std::pow (2.0f, noiseroughness);
    constexpr std::int64_t half = std::int64_t { 1 } << 30;
    constexpr float toUnit = 1.0f / static_cast<float> (std::int64_t { 1 } << 31);
    // The midpoints of a pass read only points of earlier passes (steps are at least 2), so four of
    // them run side by side in lanes, each step of the arithmetic as the one-at-a-time form rounds
    // it. Their four generator states come straight from the current one (jumps of one to four
    // steps): the four multiplications overlap instead of waiting on one another.
    static constexpr generatorSteps jump1 = generatorSteps::of (1), jump2 = generatorSteps::of (2),
                                    jump3 = generatorSteps::of (3), jump4 = generatorSteps::of (4);
    const auto offsetOf = [] (std::uint64_t state) noexcept { return static_cast<float> (randomOf (state) - half); };
    const auto wrapped = [length] (std::int64_t i) noexcept { return i < length ? i : i - length; };
    const float4 halves (0.5f), lower (-1.0f), upper (1.0f);
    for (std::int64_t step = length;; step /= 2)
    {
        const float scale = 2.0f * amp * toUnit;
        std::int64_t i0 = 0;
        for (; i0 + 4 * step <= length; i0 += 4 * step)
        {
            const std::uint64_t x = randomState;
            randomState = jump4.from (x);
            const float4 offsets (offsetOf (jump1.from (x)), offsetOf (jump2.from (x)), offsetOf (jump3.from (x)),
                                  offsetOf (randomState));
            const float4 left (table[i0], table[i0 + step], table[i0 + 2 * step], table[i0 + 3 * step]);
            const float4 right (table[i0 + step], table[i0 + 2 * step], table[i0 + 3 * step], table[wrapped (i0 + 4 * step)]);
            // clampFloat per lane: max, then min (NaN gives the lower limit)
            const float4 v = float4::min (float4::max ((left + right) * halves + float4 (scale) * offsets, lower), upper);
            float* const to = table + i0 + step / 2;
            to[0] = v.lane0();
            to[step] = v.lane<1>();
            to[2 * step] = v.lane<2>();
            to[3 * step] = v.lane<3>();
        }
        for (; i0 + step <= length; i0 += step)
        {
            const float mean = (table[i0] + table[wrapped (i0 + step)]) * 0.5f;
            randomState = jump1.from (randomState);
            table[i0 + step / 2] = clampFloat (mean + scale * offsetOf (randomState), -1.0f, 1.0f);
        }
        amp = amp / ratio;
        if (step <= 3)
            break;
    }
}

void progenitor2_f::fillNoise (std::int64_t n) noexcept
{
    for (std::int64_t done = 0; done < n;)
    {
        if (noisecounter <= 0)
            regenerateNoise();
        const std::int64_t run = std::min (n - done, noisecounter);
        std::copy_n (noisetable.L + (noiselength - noisecounter), run, noise + done);
        noisecounter -= run;
        done += run;
    }
}

void progenitor2_f::runInputChains (std::int64_t n) noexcept
{
    // The left chain alternates the modulation sign (−, +, −, …) and the right chain the jitter sign.
    const float depth = inputL[0].getdepth();
    const float g = inputL[0].getfeedback();
    bool lanes = n >= 2;
    for (int k = 0; k < inputStages; ++k)
        for (const allpassm_f* e : { &inputL[k], &inputR[k] })
            lanes = lanes && e->plainReads() && e->getdepth() == depth && e->getfeedback() == g && e->getdecay() == 1.0f;
    if (lanes)
    {
        runInputLanes (n, offsets (inputPlus, depth, 1.0f, n), offsets (inputMinus, depth, -1.0f, n));
        return;
    }
    {
        // The DC blockers, left and right side by side.
        dcblock_f* const blockers[4] = { &dcBlockL, &dcBlockR, &dcBlockL, &dcBlockR };
        lanes4<dcblock_f> dc (blockers);
        mapStereo (dryInL, dryInR, tankInL, tankInR, n, [&dc] (float4 x) { return dc.process (x); });
        dc.store();
    }
    for (int k = 0; k < inputStages; ++k)
    {
        const float sign = (k % 2 == 0) ? -1.0f : 1.0f;
        const modpoint* const left = sign < 0.0f ? offsets (inputMinus, inputL[k].getdepth(), -1.0f, n)
                                                 : offsets (inputPlus, inputL[k].getdepth(), 1.0f, n);
        inputL[k].processBlock (tankInL, left, jitter, 1.0f, n);
        inputR[k].processBlock (tankInR, offsets (inputPlus, inputR[k].getdepth(), 1.0f, n), jitter, sign, n);
    }
}

SIMD_HOT_LOOP void progenitor2_f::runInputLanes (std::int64_t n, const modpoint* plus, const modpoint* minus) noexcept
{
    static_assert (inputStages % 2 == 0, "two stages per lane group");
    constexpr int groups = inputStages / 2;
    // The DC blockers (left and right side by side) fill the chain, alongside the data the groups share
    // per sample s: even stages read at −m with +jitter on the left and at +m with −jitter on the
    // right; odd stages, one sample behind, read at +m with +jitter on both. runOf counts the samples
    // at which any of a group's three whole offsets moves, so that a group's reads are contiguous over
    // steps i … i + 3 exactly when runOf[i] == runOf[i + 3]. (Both in one loop: the blockers' recursion
    // then runs while the rest is computed.)
    const float g = inputL[0].getfeedback();
    dcblock_f* const blockers[4] = { &dcBlockL, &dcBlockR, &dcBlockL, &dcBlockR };
    lanes4<dcblock_f> dc (blockers);
    dc.process (float4::interleaveLow (float4::load1 (dryInL), float4::load1 (dryInR))).store2 (chain);
    const float4 g4 (g), jitterSigns (1.0f, -1.0f, 1.0f, 1.0f);
    for (std::int64_t s = 1; s < n; ++s)
    {
        dc.process (float4::interleaveLow (float4::load1 (dryInL + s), float4::load1 (dryInR + s))).store2 (chain + 2 * s);
        const float4 restNow = float4::interleaveLow (float4::load1 (&minus[s].rest), float4::load1 (&plus[s].rest));
        laneRest[s] = float4::lowHalves (restNow, float4::shuffle<0, 0, 0, 0> (float4::load1 (&plus[s - 1].rest)));
        // (jitter[s − 1], jitter[s]) → (jitter[s], jitter[s], jitter[s − 1], jitter[s − 1])
        laneFeedback[s] = g4 + jitterSigns * float4::shuffle<1, 1, 0, 0> (float4::load2 (jitter + s - 1));
        const bool moves = s >= 2
                           && (minus[s].whole != minus[s - 1].whole || plus[s].whole != plus[s - 1].whole
                               || plus[s - 1].whole != plus[s - 2].whole);
        runOf[s] = (s >= 2 ? runOf[s - 1] : 0) + (moves ? 1 : 0);
    }
    dc.store();

    // Group j holds stages 2j and 2j + 1 of both channels: lanes (2j L, 2j R, 2j + 1 L, 2j + 1 R), the
    // odd stage one sample behind the even one. Each group's steps form one recursion, and group j's
    // step i needs what group j − 1 wrote at its step i + 1 (the chain's sample i). The groups take
    // turns four steps at a time, each `lag` steps behind the one before: then no group's four steps
    // wait on the four the group before has just taken, so the processor overlaps all five recursions
    // where one group alone would wait on its own.
    constexpr std::int64_t lag = 5;
    struct LaneGroup
    {
        allpassm_f* lane[4];
        float* write[4];
        const float* origin[4];
        float4 state, previous;
        std::int64_t next; // the next step: 0 (not started) … n − 1, n (to finish), n + 1 (done)
    };
    LaneGroup group[groups];
    bool fourAtOnce = true; // every lane reads at least four samples behind its write (see below)
    for (int j = 0; j < groups; ++j)
    {
        LaneGroup& q = group[j];
        q = { { &inputL[2 * j], &inputR[2 * j], &inputL[2 * j + 1], &inputR[2 * j + 1] }, {}, {}, {}, {}, 0 };
        for (allpassm_f* e : q.lane)
        {
            e->reserve (n);
            fourAtOnce = fourAtOnce && e->getsize() - 2 * e->getmodsize() >= 4;
        }
    }

    // Both stages of a group are one sample into the pass once it has started (see advance), so at
    // step i every lane writes at its cursor + i − 1 and reads the (older, newer) pair that starts at
    // its origin + i − 2 − whole (q.origin holds origin − 2). The stages run undecayed (decay 1: the
    // output is state − t · feedback, with no multiplication by 1).
    // One step of a group's four lanes from the (older, newer) samples they read; returns what they
    // write. The odd stage's output replaces its input in the chain.
    const auto step = [&] (float4& state, float4& previous, std::int64_t i, float4 older, float4 newer) SIMD_INLINE_LAMBDA {
        const float4 in = float4::lowHalves (float4::load2 (chain + 2 * i), previous);
        float4 t;
        previous = allpassmStep (in, older, newer, laneRest[i], laneFeedback[i], undecayed(), state, t);
        previous.storeHigh2 (chain + 2 * (i - 1));
        return t;
    };
    // Steps i … i + 3 of a group whose lanes read at least four samples behind their writes, with
    // offsets that stay put: the four steps read all their samples first (four contiguous samples per
    // lane, transposed into steps) and write afterwards (transposed back).
    const auto fourSteps = [&] (LaneGroup& q, std::int64_t i) SIMD_INLINE_LAMBDA {
        const float* const read0 = q.origin[0] + i - minus[i].whole;
        const float* const read1 = q.origin[1] + i - plus[i].whole;
        const float* const read2 = q.origin[2] + i - plus[i - 1].whole;
        const float* const read3 = q.origin[3] + i - plus[i - 1].whole;
        float4 o0 = float4::load (read0), o1 = float4::load (read1), o2 = float4::load (read2), o3 = float4::load (read3);
        float4::transpose (o0, o1, o2, o3);
        // The newer sample of a step is the older one of the next step.
        const float4 o4 = float4::lowHalves (float4::interleaveLow (float4::load1 (read0 + 4), float4::load1 (read1 + 4)),
                                             float4::interleaveLow (float4::load1 (read2 + 4), float4::load1 (read3 + 4)));
        // In locals while the group runs: the compiler cannot tell that the lanes' writes leave the
        // group alone.
        float4 state = q.state, previous = q.previous;
        float4 t0 = step (state, previous, i, o0, o1);
        float4 t1 = step (state, previous, i + 1, o1, o2);
        float4 t2 = step (state, previous, i + 2, o2, o3);
        float4 t3 = step (state, previous, i + 3, o3, o4);
        q.state = state;
        q.previous = previous;
        q.next = i + 4;
        float4::transpose (t0, t1, t2, t3);
        t0.store (q.write[0] + i);
        t1.store (q.write[1] + i);
        t2.store (q.write[2] + i);
        t3.store (q.write[3] + i);
    };
    const auto canTakeFour = [&] (std::int64_t i, std::int64_t to) noexcept {
        return fourAtOnce && i + 4 <= std::min (to, n) && runOf[i] == runOf[i + 3];
    };
    // Runs group q's steps up to (not including) step `to`, starting and finishing it on the way.
    const auto advance = [&] (LaneGroup& q, std::int64_t to) SIMD_INLINE_LAMBDA {
        to = std::min (to, n + 1);
        while (q.next < to)
        {
            const std::int64_t i = q.next;
            if (i == 0)
            {
                // Sample 0 of the even stage on its own.
                const float first[2] = { q.lane[0]->process (chain[0], minus[0], 1.0f * jitter[0]),
                                         q.lane[1]->process (chain[1], plus[0], -1.0f * jitter[0]) };
                for (int c = 0; c < 4; ++c)
                {
                    q.write[c] = q.lane[c]->writeCursor() - 1;
                    q.origin[c] = q.lane[c]->readOrigin() - 2;
                }
                q.state = float4 (q.lane[0]->interpolationState(), q.lane[1]->interpolationState(),
                                  q.lane[2]->interpolationState(), q.lane[3]->interpolationState());
                q.previous = float4::load2 (first);
                q.next = 1;
            }
            else if (i == n)
            {
                // Sample n − 1 of the odd stage on its own, from the even stage's last output.
                alignas (16) float st[4], gLast[4], out[4];
                q.state.store (st);
                laneFeedback[n - 1].store (gLast);
                q.previous.store (out);
                for (int c = 0; c < 4; ++c)
                {
                    q.lane[c]->interpolationState() = st[c];
                    q.lane[c]->setfeedbacknow (gLast[c]);
                    q.lane[c]->advance (n - 1);
                }
                chain[2 * (n - 1)] = q.lane[2]->process (out[0], plus[n - 1], 1.0f * jitter[n - 1]);
                chain[2 * (n - 1) + 1] = q.lane[3]->process (out[1], plus[n - 1], 1.0f * jitter[n - 1]);
                q.next = n + 1;
            }
            else if (canTakeFour (i, to))
                fourSteps (q, i);
            else
            {
                const float4 a = float4::interleaveLow (float4::load2 (q.origin[0] + i - minus[i].whole),
                                                        float4::load2 (q.origin[1] + i - plus[i].whole));
                const float4 b = float4::interleaveLow (float4::load2 (q.origin[2] + i - plus[i - 1].whole),
                                                        float4::load2 (q.origin[3] + i - plus[i - 1].whole));
                const float4 t = step (q.state, q.previous, i, float4::lowHalves (a, b), float4::highHalves (a, b));
                alignas (16) float w[4];
                t.store (w);
                for (int c = 0; c < 4; ++c)
                    q.write[c][i] = w[c];
                q.next = i + 1;
            }
        }
    };

    // Each turn takes four steps of every group, most of them as one fourSteps.
    for (std::int64_t t = 0; t < n + 1 + lag * (groups - 1); t += 4)
        for (int j = 0; j < groups; ++j)
        {
            LaneGroup& q = group[j];
            const std::int64_t i = t - lag * j;
            if (q.next == i && i >= 1 && canTakeFour (i, n))
                fourSteps (q, i);
            else
                advance (q, i + 4);
        }

    for (std::int64_t s = 0; s < n; ++s)
    {
        tankInL[s] = chain[2 * s];
        tankInR[s] = chain[2 * s + 1];
    }
}

SIMD_HOT_LOOP void progenitor2_f::runCrossFeed (std::int64_t n) noexcept
{
    firstorder_f* const lowpasses[4] = { &inputLowpassL, &inputLowpassR, &inputLowpassL, &inputLowpassR };
    lanes4<firstorder_f> lowpassLanes (lowpasses);
    const auto lowpass = [&lowpassLanes] (float4 x) SIMD_INLINE_LAMBDA { return lowpassLanes.process (x); };
    bool fourAtOnce = true; // four samples of each allpass read nothing the four write
    for (int k = 0; k < crossStages; ++k)
        fourAtOnce = fourAtOnce && crossL[k].getsize() >= 4 && crossR[k].getsize() >= 4;

    // In runs over which no allpass wraps, four samples at a time where the allpasses allow it: both
    // cross-feed chains, the cross-mix, then the low-pass (whose recursion runs while the next four are
    // shaped).
    float4 gL[crossStages], gR[crossStages];
    for (int k = 0; k < crossStages; ++k)
    {
        gL[k] = float4 (crossL[k].getfeedback());
        gR[k] = float4 (crossR[k].getfeedback());
    }
    const float4 mix4 (crossmix);
    for (std::int64_t done = 0; done < n;)
    {
        std::int64_t run = n - done;
        float* slotL[crossStages];
        float* slotR[crossStages];
        for (int k = 0; k < crossStages; ++k)
        {
            run = std::min ({ run, crossL[k].untilWrap(), crossR[k].untilWrap() });
            slotL[k] = crossL[k].slot();
            slotR[k] = crossR[k].slot();
        }
        float* const inL = tankInL + done;
        float* const inR = tankInR + done;
        std::int64_t i = 0;
        for (; fourAtOnce && i + 4 <= run; i += 4)
        {
            const float4 l = float4::load (inL + i), r = float4::load (inR + i);
            float4 shapedL = l, shapedR = r;
            for (int k = 0; k < crossStages; ++k)
            {
                float4 t;
                shapedL = allpassStep (shapedL, float4::load (slotL[k] + i), gL[k], t);
                t.store (slotL[k] + i);
                shapedR = allpassStep (shapedR, float4::load (slotR[k] + i), gR[k], t);
                t.store (slotR[k] + i);
            }
            mapStereoFour (l + mix4 * shapedR, r + mix4 * shapedL, inL + i, inR + i, lowpass);
        }
        for (; i < run; ++i)
        {
            float shapedL = inL[i], shapedR = inR[i];
            for (int k = 0; k < crossStages; ++k)
            {
                shapedL = allpassStep (shapedL, slotL[k][i], crossL[k].getfeedback(), slotL[k][i]);
                shapedR = allpassStep (shapedR, slotR[k][i], crossR[k].getfeedback(), slotR[k][i]);
            }
            mapStereoOne (inL[i] + crossmix * shapedR, inR[i] + crossmix * shapedL, inL + i, inR + i, lowpass);
        }
        for (int k = 0; k < crossStages; ++k)
        {
            crossL[k].advance (run);
            crossR[k].advance (run);
        }
        done += run;
    }
    lowpassLanes.store();
}

void progenitor2_f::processSamples (float* inL, float* inR, float* outL, float* outR, std::int64_t count) noexcept
{
    if (reverbType == reverbTypeCore)
        progenitor_f::processSamples (inL, inR, outL, outR, count);
    else
        processPasses (inL, inR, outL, outR, count);
}

SIMD_HOT_LOOP void progenitor2_f::processPasses (float* inL, float* inR, float* outL, float* outR, std::int64_t count) noexcept
{
    for (std::int64_t done = 0; done < count;)
    {
        const std::int64_t n = std::min (count - done, blockSize);

        // Control signals: noise, tank modulation (jittered by the noise), comb modulation and the read
        // offsets of every modulated element.
        fillNoise (n);
        fillModulation (n, noise, lfojitter);
        for (std::int64_t i = 0; i < n; ++i)
            jitter[i] = noise[i] * feedbackjitter;
        const float inputDepth = inputL[0].getdepth();
        fillTracks (n, { { inputPlus, inputDepth, 1.0f }, { inputMinus, inputDepth, -1.0f } });

        // Input, DC blockers and input chains.
        for (std::int64_t i = 0; i < n; ++i)
        {
            dryInL[i] = flush (inL[done + i]); // non-finite or subnormal input enters as silence
            dryInR[i] = flush (inR[done + i]);
        }
        runInputChains (n);

        runCrossFeed (n);

        // Tank and output taps (groups summed in float, weighted in double).
        runTankBlock (n, jitter, &bassAllpassL, &bassAllpassR);
        const auto tap = [this] (int number) { return tapValues[number - 1]; };
        for (std::int64_t i = 0; i < n; ++i)
        {
            const float nearL = tap (8)[i] - tap (10)[i] + tap (1)[i] - tap (12)[i] - tap (2)[i];
            const float deepL = tap (11)[i] + tap (15)[i] + tap (17)[i] - tap (19)[i] + tap (21)[i] + tap (23)[i] + tap (25)[i] - tap (29)[i];
            const float nearR = tap (2)[i] - tap (4)[i] + tap (6)[i] - tap (7)[i] - tap (13)[i] - tap (14)[i];
            const float deepR = tap (5)[i] + tap (16)[i] + tap (18)[i] - tap (20)[i] + tap (22)[i] + tap (24)[i] + tap (26)[i] - tap (30)[i];
            tapOutL[i] = static_cast<float> (0.219 * nearL + 0.469 * tap (9)[i] + 0.064 * deepL + 0.045 * tap (27)[i]);
            tapOutR[i] = static_cast<float> (0.219 * nearR + 0.469 * tap (3)[i] + 0.064 * deepR + 0.045 * tap (28)[i]);
        }

        finishBlock (n, outL + done, outR + done);
        done += n;
    }
}

} // namespace fv3
