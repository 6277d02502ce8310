#include "fv3/progenitor2_f.h"

#include "simd/float8.h"

#include <cmath>
#include <iterator>
#include <type_traits>
#include <utility>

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
        inputLanesFit = inputAllpassesAgree();
        throw;
    }
    inputLanesFit = inputAllpassesAgree();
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
    inputLanesFit = inputAllpassesAgree();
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
    modulatedAhead = 0;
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
    if (noisecounter <= 0)
        regenerateNoise();
    if (n <= noisecounter)
    {
        // Most passes lie within the table: they read it where it is.
        noise = noisetable.L + (noiselength - noisecounter);
        noisecounter -= n;
        return;
    }
    noise = noiseJoined;
    for (std::int64_t done = 0; done < n;)
    {
        if (noisecounter <= 0)
            regenerateNoise();
        const std::int64_t run = std::min (n - done, noisecounter);
        std::copy_n (noisetable.L + (noiselength - noisecounter), run, noiseJoined + done);
        noisecounter -= run;
        done += run;
    }
}

bool progenitor2_f::inputAllpassesAgree() const noexcept
{
    const float depth = inputL[0].getdepth();
    const float g = inputL[0].getfeedback();
    bool agree = true;
    for (int k = 0; k < inputStages; ++k)
        for (const allpassm_f* e : { &inputL[k], &inputR[k] })
            agree = agree && e->plainReads() && e->getdepth() == depth && e->getfeedback() == g && e->getdecay() == 1.0f;
    return agree;
}

void progenitor2_f::runInputChains (std::int64_t n) noexcept
{
    // The left chain alternates the modulation sign (−, +, −, …) and the right chain the jitter sign.
    const float depth = inputL[0].getdepth();
    if (inputLanesFit)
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
        const modpoints left = sign < 0.0f ? offsets (inputMinus, inputL[k].getdepth(), -1.0f, n)
                                           : offsets (inputPlus, inputL[k].getdepth(), 1.0f, n);
        inputL[k].processBlock (tankInL, left, jitter, 1.0f, n);
        inputR[k].processBlock (tankInR, offsets (inputPlus, inputR[k].getdepth(), 1.0f, n), jitter, sign, n);
    }
}

using simd::float8;

namespace
{

// Consecutive samples as one value of a sample type: one float, or eight side by side.
SIMD_INLINE float loadSamples (const float* p, float) noexcept { return *p; }
SIMD_INLINE float8 loadSamples (const float* p, float8) noexcept { return float8::load (p); }
SIMD_INLINE void storeSamples (float x, float* p) noexcept { *p = x; }
SIMD_INLINE void storeSamples (float8 x, float* p) noexcept { x.store (p); }

} // namespace

SIMD_HOT_LOOP void progenitor2_f::runInputLanes (std::int64_t n, modpoints plus, modpoints minus) noexcept
{
    // An input allpass's interpolation state follows a recursion of its own (see allpassm_f.h), fed
    // by samples that were written at least `reach` samples before the sample that reads them. In a
    // window of up to `reach` samples no allpass therefore reads what any allpass writes in it, and
    // the window runs in two passes: the twenty state recursions, independent of each other and of
    // the signal, across the allpasses (five groups of four lanes in one loop, so that their
    // recursions overlap); then the signal through each chain, across time (eight samples at a time),
    // each stage writing state · g + x into its delay and passing on state − written · g.
    if (n <= 0)
        return;
    constexpr int lanes = 2 * inputStages, groups = lanes / 4;
    // The allpasses in lanes, as rows of inputStates (row k: stage k of the left chain, row 10 + k:
    // of the right one): first the five that read at −m (the left chain's even stages), then the
    // fifteen that read at +m.
    static constexpr int laneRow[lanes] = { 0, 2, 4, 6, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 1, 3, 5, 7, 9 };
    constexpr int minusLanes = inputStages / 2;
    static_assert (inputStages == 10 && lanes % 4 == 0, "the lane table covers ten stages per chain");
    const auto element = [this] (int row) -> allpassm_f& { return row < inputStages ? inputL[row] : inputR[row - inputStages]; };

    std::int64_t reach = blockSize;
    float* write[lanes]; // by row: where sample i of the pass is written, write[row] + i
    const float* older[lanes]; // by lane: the older sample read at offset 0 for sample 0 of the pass
    float4 state[groups];
    for (int c = 0; c < lanes; ++c)
    {
        allpassm_f& e = element (laneRow[c]);
        e.reserve (n);
        write[laneRow[c]] = e.writeCursor();
        older[c] = e.readOrigin() - 1;
        reach = std::min (reach, e.readLag());
    }
    for (int j = 0; j < groups; ++j)
        state[j] = float4 (element (laneRow[4 * j]).interpolationState(), element (laneRow[4 * j + 1]).interpolationState(),
                           element (laneRow[4 * j + 2]).interpolationState(), element (laneRow[4 * j + 3]).interpolationState());

    // The DC blockers, left and right side by side, run along with the states (their recursion then
    // overlaps the states').
    dcblock_f* const blockers[4] = { &dcBlockL, &dcBlockR, &dcBlockL, &dcBlockR };
    lanes4<dcblock_f> dc (blockers);
    const auto dcBlock = [&dc] (float4 x) SIMD_INLINE_LAMBDA { return dc.process (x); };
    // The feedback with its jitter: g + jitter, and g − jitter on the right chain's even stages.
    const float g = inputL[0].getfeedback();
    for (std::int64_t s = 0; s < n; ++s)
    {
        feedbackUp[s] = g + jitter[s];
        feedbackDown[s] = g - jitter[s];
    }
    // Whether both tracks' whole offsets stay put over samples i … i + 3 (all in the pass).
    const auto steadyFour = [plus, minus] (std::int64_t i) SIMD_INLINE_LAMBDA {
        const auto moves = [i] (const auto* whole) { return (whole[i + 1] ^ whole[i]) | (whole[i + 2] ^ whole[i]) | (whole[i + 3] ^ whole[i]); };
        return (moves (plus.whole) | moves (minus.whole)) == 0;
    };

    const auto wholeOf = [plus, minus] (int c, std::int64_t i) SIMD_INLINE_LAMBDA { return (c < minusLanes ? minus : plus)[i].whole; };
    const auto restOf = [plus, minus] (auto group, std::int64_t i) SIMD_INLINE_LAMBDA {
        constexpr int first = 4 * decltype (group)::value;
        if constexpr (first + 4 <= minusLanes)
            return float4 (minus[i].rest);
        else if constexpr (first >= minusLanes)
            return float4 (plus[i].rest);
        else
            return float4::blend<(1 << (minusLanes - first)) - 1> (float4 (plus[i].rest), float4 (minus[i].rest));
    };
    // The state steps below start at sample `at` of the window that starts at `begin` (rows of
    // inputStates start there).
    std::int64_t begin = 0, at = 0;
    // Where group j's four lanes read the older sample of step `at`.
    const auto readsOf = [&] (int j, const float*(&read)[4]) SIMD_INLINE_LAMBDA {
        for (int c = 0; c < 4; ++c)
            read[c] = older[4 * j + c] + at - wholeOf (4 * j + c, at);
    };
    const auto fourStates = [&] (auto group) SIMD_INLINE_LAMBDA {
        // Four states of a group from five contiguous samples per lane (their offsets staying put):
        // row k holds sample k of each lane, rows 0 … 3 loaded per lane and transposed (fewer loads
        // than gathering each row); the steps are transposed back into the lanes' rows.
        constexpr int j = decltype (group)::value;
        const float* read[4];
        readsOf (j, read);
        float4 row[5] = { float4::load (read[0]), float4::load (read[1]), float4::load (read[2]), float4::load (read[3]), laneSamples (read, 4) };
        float4::transpose (row[0], row[1], row[2], row[3]);
        float4 s = state[j], steps[4];
        for (int k = 0; k < 4; ++k) // the newer sample of a step is the older one of the next
            steps[k] = s = interpolationStep (row[k], row[k + 1], restOf (group, at + k), s);
        state[j] = s;
        float4::transpose (steps[0], steps[1], steps[2], steps[3]);
        for (int c = 0; c < 4; ++c)
            steps[c].store (inputStates[laneRow[4 * j + c]] + (at - begin));
    };
    const auto oneState = [&] (auto group) SIMD_INLINE_LAMBDA {
        constexpr int j = decltype (group)::value;
        const float* read[4];
        readsOf (j, read);
        float4 olderSamples, newerSamples;
        lanePairs (read, olderSamples, newerSamples);
        state[j] = interpolationStep (olderSamples, newerSamples, restOf (group, at), state[j]);
        alignas (16) float s[4];
        state[j].store (s);
        for (int c = 0; c < 4; ++c)
            inputStates[laneRow[4 * j + c]][at - begin] = s[c];
    };
    const auto groupSequence = std::make_integer_sequence<int, groups>();

    // Windows of `reach` samples (whole runs of eight where they are that long; reach ≥ 1, as the
    // allpasses read plainly): the states and the DC blockers, then the signal.
    const std::int64_t window = reach >= 8 ? reach - reach % 8 : reach;
    for (;; begin += window)
    {
        const std::int64_t end = std::min (n, begin + window);
        for (at = begin; at < end;)
        {
            if (at + 4 <= end && steadyFour (at))
            {
                simd::forEachIndex (fourStates, groupSequence);
                mapStereoFour (float4::load (dryInL + at), float4::load (dryInR + at), tankInL + at, tankInR + at, dcBlock);
                at += 4;
            }
            else
            {
                simd::forEachIndex (oneState, groupSequence);
                mapStereoOne (dryInL[at], dryInR[at], tankInL + at, tankInR + at, dcBlock);
                at += 1;
            }
        }

        for (int side = 0; side < 2; ++side)
        {
            float* const x = side == 0 ? tankInL : tankInR;
            const auto through = [&] (auto v, std::int64_t s) SIMD_INLINE_LAMBDA {
                // Loaded once: the stores below could alias them as far as the compiler knows.
                const auto up = loadSamples (feedbackUp + s, v), down = loadSamples (feedbackDown + s, v);
                for (int k = 0; k < inputStages; ++k)
                {
                    const int row = side * inputStages + k;
                    const auto gk = side == 1 && k % 2 == 0 ? down : up;
                    decltype (v) written;
                    v = allpassmOutput (v, loadSamples (inputStates[row] + (s - begin), v), gk, undecayed(), written);
                    storeSamples (written, write[row] + s);
                }
                return v;
            };
            std::int64_t s = begin;
            for (; s + 8 <= end; s += 8)
                storeSamples (through (float8::load (x + s), s), x + s);
            for (; s < end; ++s)
                x[s] = through (x[s], s);
        }
        if (end == n)
            break;
    }

    dc.store();
    for (int row = 0; row < lanes; ++row)
    {
        allpassm_f& e = element (row);
        e.interpolationState() = inputStates[row][n - 1 - begin];
        e.setfeedbacknow ((row >= inputStages && row % 2 == 0 ? feedbackDown : feedbackUp)[n - 1]);
        e.advance (n);
    }
}

SIMD_HOT_LOOP void progenitor2_f::runCrossFeed (std::int64_t n) noexcept
{
    std::int64_t shortest = crossL[0].getsize();
    const float* readL[crossStages];
    const float* readR[crossStages];
    float* writeL[crossStages];
    float* writeR[crossStages];
    for (int k = 0; k < crossStages; ++k)
    {
        shortest = std::min ({ shortest, crossL[k].getsize(), crossR[k].getsize() });
        crossL[k].reserve (n);
        crossR[k].reserve (n);
        readL[k] = crossL[k].readCursor();
        readR[k] = crossR[k].readCursor();
        writeL[k] = crossL[k].writeCursor();
        writeR[k] = crossR[k].writeCursor();
    }
    float* const inL = tankInL;
    float* const inR = tankInR;

    // Both cross-feed chains, then the cross-mix, over runs of samples of type V (eight, then four
    // samples at a time), where no allpass reads what the run writes (its delay is at least that long).
    std::int64_t i = 0;
    const auto runs = [&] (auto lanes) SIMD_INLINE_LAMBDA {
        using V = decltype (lanes);
        constexpr std::int64_t span = V::laneCount;
        if (shortest < span)
            return;
        V gL[crossStages], gR[crossStages];
        for (int k = 0; k < crossStages; ++k)
        {
            gL[k] = V (crossL[k].getfeedback());
            gR[k] = V (crossR[k].getfeedback());
        }
        const V mix (crossmix);
        for (; i + span <= n; i += span)
        {
            const V l = V::load (inL + i), r = V::load (inR + i);
            V shapedL = l, shapedR = r;
            for (int k = 0; k < crossStages; ++k)
            {
                V t;
                shapedL = allpassStep (shapedL, V::load (readL[k] + i), gL[k], t);
                t.store (writeL[k] + i);
                shapedR = allpassStep (shapedR, V::load (readR[k] + i), gR[k], t);
                t.store (writeR[k] + i);
            }
            (l + mix * shapedR).store (inL + i);
            (r + mix * shapedL).store (inR + i);
        }
    };
    runs (float8());
    runs (float4());
    for (; i < n; ++i)
    {
        float shapedL = inL[i], shapedR = inR[i];
        for (int k = 0; k < crossStages; ++k)
        {
            shapedL = allpassStep (shapedL, readL[k][i], crossL[k].getfeedback(), writeL[k][i]);
            shapedR = allpassStep (shapedR, readR[k][i], crossR[k].getfeedback(), writeR[k][i]);
        }
        const float l = inL[i], r = inR[i];
        inL[i] = l + crossmix * shapedR;
        inR[i] = r + crossmix * shapedL;
    }
    for (int k = 0; k < crossStages; ++k)
    {
        crossL[k].advance (n);
        crossR[k].advance (n);
    }
}

void progenitor2_f::processSamples (float* inL, float* inR, float* outL, float* outR, std::int64_t count) noexcept
{
    noFrames none;
    runTypePasses (inL, inR, outL, outR, count, none);
}

namespace
{

/** The output taps' sums per side, groups summed in float and weighted in double (tap (k): tap[k − 1]).
    The sums are written through pointers of their own, so that the compiler sees they overlap no tap. */
SIMD_INLINE void sumOutputTaps (const float* const* taps, float* __restrict sumL, float* __restrict sumR, std::int64_t n) noexcept
{
    const auto tap = [taps] (int number) { return taps[number - 1]; };
    for (std::int64_t i = 0; i < n; ++i)
    {
        const float nearL = tap (8)[i] - tap (10)[i] + tap (1)[i] - tap (12)[i] - tap (2)[i];
        const float deepL = tap (11)[i] + tap (15)[i] + tap (17)[i] - tap (19)[i] + tap (21)[i] + tap (23)[i] + tap (25)[i] - tap (29)[i];
        const float nearR = tap (2)[i] - tap (4)[i] + tap (6)[i] - tap (7)[i] - tap (13)[i] - tap (14)[i];
        const float deepR = tap (5)[i] + tap (16)[i] + tap (18)[i] - tap (20)[i] + tap (22)[i] + tap (24)[i] + tap (26)[i] - tap (30)[i];
        sumL[i] = static_cast<float> (0.219 * nearL + 0.469 * tap (9)[i] + 0.064 * deepL + 0.045 * tap (27)[i]);
        sumR[i] = static_cast<float> (0.219 * nearR + 0.469 * tap (3)[i] + 0.064 * deepR + 0.045 * tap (28)[i]);
    }
}

} // namespace

progenitor_f::modulationFrames progenitor2_f::modulationAhead (std::int64_t count) noexcept
{
    modulatedAhead = 0;
    const std::int64_t n = std::min (count, blockSize);
    if (n <= 0 || reverbType == reverbTypeCore || ! lfo_f::inStep (tankLfo, combLfo) || tankLfo.plainSteps() < n)
        return {};
    fillNoise (n);
    return modulationOf (noise, lfojitter, n);
}

void progenitor2_f::useModulationAhead (const modulationFrames& frames) noexcept
{
    if (frames.count <= 0)
        return;
    keepModulation (frames, frames.count);
    modulatedAhead = frames.count;
}

SIMD_HOT_LOOP void progenitor2_f::preparePass (const float* inL, const float* inR, std::int64_t n) noexcept
{
    // Control signals: noise, tank modulation (jittered by the noise), comb modulation and the read
    // offsets of every modulated element.
    if (modulatedAhead != n)
    {
        fillNoise (n);
        fillModulation (n, noise, lfojitter);
    }
    modulatedAhead = 0;
    for (std::int64_t i = 0; i < n; ++i)
        jitter[i] = noise[i] * feedbackjitter;
    const float inputDepth = inputL[0].getdepth();
    fillTracks (n, { { inputPlus, inputDepth, 1.0f }, { inputMinus, inputDepth, -1.0f } });

    // Input, DC blockers and input chains.
    for (std::int64_t i = 0; i < n; ++i)
    {
        dryInL[i] = flush (inL[i]); // non-finite or subnormal input enters as silence
        dryInR[i] = flush (inR[i]);
    }
    runInputChains (n);

    runCrossFeed (n);

    // Tank and output taps (groups summed in float, weighted in double).
    runTankBlock (n, jitter, &bassAllpassL, &bassAllpassR);
    sumOutputTaps (tapReads, tapOutL, tapOutR, n);
}

} // namespace fv3
