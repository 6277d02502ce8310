#include "fv3/progenitor2_f.h"

#include <cmath>
#include <iterator>

namespace fv3 {

namespace {

constexpr float baseRate = 34125.0f;

// Input allpass lengths at the base rate, in processing order, and their modulation depth.
constexpr std::int64_t iAllpassLCo[] = {617, 535, 434, 347, 218, 162, 144, 122, 109, 74};
constexpr std::int64_t iAllpassRCo[] = {603, 547, 416, 364, 236, 162, 140, 131, 111, 79};
constexpr std::int64_t inputModDepth = 10;

// Cross-feed allpass lengths at the base rate, in processing order.
constexpr std::int64_t crossLCo[] = {430, 341, 264, 174};
constexpr std::int64_t crossRCo[] = {447, 324, 247, 191};

// Offsets of tap12 … tap30 at the base rate.
constexpr std::int64_t extraTapOffsets[] = {110, 790, 189, 121, 10, 480, 359, 103, 30, 26,
                                            10,  780, 109, 1200, 1310, 780, 10, 310, 800};

constexpr std::uint64_t randomSeed = 0x2545f4914f6cdd1dULL;
constexpr unsigned reverbTypeCore = 30;

} // namespace

progenitor2_f::progenitor2_f()
{
    noisetable.alloc(noiselength, 1);
    noisecounter = 0;
    randomState = randomSeed;
    setidiffusion1(0.78f);
    setcrossdiffusion(0.78f);
    // Sized at the default rate from the start, like the core.
    progenitor2_f::setFsFactors();
}

progenitor2_f::~progenitor2_f() = default;

void progenitor2_f::setFsFactors()
{
    progenitor_f::setFsFactors();
    const float factor = getTotalFactorFs() / baseRate;
    const float modFactor = getTotalSampleRate() / baseRate;
    try {
        const std::int64_t depth = p_(inputModDepth, modFactor);
        for (int k = 0; k < inputStages; ++k) {
            inputL[k].setsize(p_(iAllpassLCo[k], factor), depth);
            inputR[k].setsize(p_(iAllpassRCo[k], factor), depth);
        }
    } catch (...) {
        fitOwnTaps();
        throw;
    }
    std::int64_t* const taps[] = {&tap12, &tap13, &tap14, &tap15, &tap16, &tap17, &tap18, &tap19, &tap20, &tap21,
                                  &tap22, &tap23, &tap24, &tap25, &tap26, &tap27, &tap28, &tap29, &tap30};
    for (std::size_t i = 0; i < std::size(taps); ++i) *taps[i] = f_(extraTapOffsets[i], factor);
    fitOwnTaps();
    for (int k = 0; k < crossStages; ++k) {
        crossL[k].setsize(p_(crossLCo[k], factor));
        crossR[k].setsize(p_(crossRCo[k], factor));
    }
    setidiffusion1(idiffusion1);
    setcrossdiffusion(crossdiffusion);
    setbassallpass(bassallpassfreq, bassallpassbandwidth);
}

void progenitor2_f::fitOwnTaps() noexcept
{
    auto fit = [](std::int64_t& tap, std::int64_t size) { tap = std::clamp<std::int64_t>(tap, 1, std::max<std::int64_t>(size, 1)); };
    fit(tap12, delayR2.getsize());
    fit(tap13, delayL2.getsize());
    fit(tap14, delayL3.getsize());
    fit(tap15, nestL.getinnersize());
    fit(tap16, nestR.getinnersize());
    fit(tap17, nestL.getoutersize());
    fit(tap18, nestR.getoutersize());
    fit(tap19, nestR.getoutersize());
    fit(tap20, nestL.getoutersize());
    fit(tap21, dnestL.getsize1());
    fit(tap22, dnestR.getsize1());
    fit(tap23, dnestL.getsize2());
    fit(tap24, dnestR.getsize2());
    fit(tap25, dnestL.getsize3());
    fit(tap26, dnestR.getsize3());
    fit(tap27, delayL4.getsize());
    fit(tap28, delayR4.getsize());
    fit(tap29, dnestR.getsize2());
    fit(tap30, dnestL.getsize2());
}

void progenitor2_f::setidiffusion1(float v)
{
    idiffusion1 = v;
    for (int k = 0; k < inputStages; ++k) {
        inputL[k].setfeedback(-v);
        inputR[k].setfeedback(-v);
    }
}

void progenitor2_f::setcrossdiffusion(float v)
{
    crossdiffusion = v;
    for (int k = 0; k < crossStages; ++k) {
        crossL[k].setfeedback(v);
        crossR[k].setfeedback(v);
    }
}

void progenitor2_f::setbassallpass(float freq, float bandwidth)
{
    bassallpassfreq = freq;
    bassallpassbandwidth = bandwidth;
    bassAllpassL.setAPF_RBJ(freq, bandwidth, getTotalSampleRate());
    bassAllpassR.setAPF_RBJ(freq, bandwidth, getTotalSampleRate());
}

void progenitor2_f::mute()
{
    progenitor_f::mute();
    bassAllpassL.mute();
    bassAllpassR.mute();
    noisetable.mute();
    noisecounter = 0;
    randomState = randomSeed; // a muted engine replays the same noise, so renders are reproducible
    for (int k = 0; k < inputStages; ++k) {
        inputL[k].mute();
        inputR[k].mute();
    }
    for (int k = 0; k < crossStages; ++k) {
        crossL[k].mute();
        crossR[k].mute();
    }
}

std::int64_t progenitor2_f::nextRandom() noexcept
{
    // 64-bit linear congruential generator (Knuth's MMIX constants); its top 31 bits are uniform.
    randomState = randomState * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::int64_t>(randomState >> 33);
}

void progenitor2_f::regenerateNoise() noexcept
{
    const std::int64_t length = noiselength;
    float* const table = noisetable.L;
    noisecounter = length;
    if (table == nullptr) return;
    table[0] = 0.0f;
    if (length < 2) return;
    // Midpoint displacement: each pass halves the step and sets the midpoints between known points to
    // their mean plus a random offset whose amplitude shrinks by 2^roughness per pass.
    float amp = static_cast<float>(2.0 * noiseroughness * noiseroughness + 0.3);
    const float ratio = std::pow(2.0f, noiseroughness);
    constexpr std::int64_t half = std::int64_t{1} << 30;
    constexpr float toUnit = 1.0f / static_cast<float>(std::int64_t{1} << 31);
    for (std::int64_t step = length;; step /= 2) {
        const float scale = 2.0f * amp * toUnit;
        for (std::int64_t i0 = 0; i0 + step <= length; i0 += step) {
            const std::int64_t i1 = i0 + step < length ? i0 + step : i0 + step - length;
            const float mean = (table[i0] + table[i1]) * 0.5f;
            table[i0 + step / 2] = clampFloat(mean + scale * static_cast<float>(nextRandom() - half), -1.0f, 1.0f);
        }
        amp = amp / ratio;
        if (step <= 3) break;
    }
}

void progenitor2_f::fillNoise(std::int64_t n) noexcept
{
    for (std::int64_t done = 0; done < n;) {
        if (noisecounter <= 0) regenerateNoise();
        const std::int64_t run = std::min(n - done, noisecounter);
        std::copy_n(noisetable.L + (noiselength - noisecounter), run, noise + done);
        noisecounter -= run;
        done += run;
    }
}

const modpoint* progenitor2_f::offsets(modTrack& track, float depth, float sign, std::int64_t n) noexcept
{
    if (track.depth != depth) {
        for (std::int64_t i = 0; i < n; ++i) track.points[i] = allpassm_f::modulateDepth(depth, sign * tankMod[i]);
        track.depth = depth;
    }
    return track.points;
}

void progenitor2_f::processreplace(float* inL, float* inR, float* outL, float* outR, std::int64_t count)
{
    if (reverbType == reverbTypeCore) {
        progenitor_f::processreplace(inL, inR, outL, outR, count);
        return;
    }
    for (std::int64_t done = 0; done < count;) {
        const std::int64_t n = std::min(count - done, blockSize);

        // Control signals: noise, tank modulation (jittered by the noise) and comb modulation.
        fillNoise(n);
        tankLfo.generate(tankMod, n);
        for (std::int64_t i = 0; i < n; ++i) {
            tankMod[i] = tankLfoSmoother.process((lfojitter * noise[i] + tankMod[i]) * lfodepth);
            jitter[i] = noise[i] * feedbackjitter;
        }
        fillCombModulation(n);
        plusTrack.depth = minusTrack.depth = -1.0f;

        // Input, DC blocker.
        for (std::int64_t i = 0; i < n; ++i) {
            dryInL[i] = flush(inL[done + i]); // non-finite or subnormal input enters as silence
            dryInR[i] = flush(inR[done + i]);
            tankInL[i] = dcBlockL.process(dryInL[i]);
            tankInR[i] = dcBlockR.process(dryInR[i]);
        }

        // Input chains, one allpass at a time over the pass. The left chain alternates the modulation
        // sign (−, +, −, …) and the right chain the jitter sign.
        for (int k = 0; k < inputStages; ++k) {
            const float sign = (k % 2 == 0) ? -1.0f : 1.0f;
            const modpoint* const left = sign < 0.0f ? offsets(minusTrack, inputL[k].getdepth(), -1.0f, n)
                                                     : offsets(plusTrack, inputL[k].getdepth(), 1.0f, n);
            inputL[k].processBlock(tankInL, left, jitter, 1.0f, n);
            inputR[k].processBlock(tankInR, offsets(plusTrack, inputR[k].getdepth(), 1.0f, n), jitter, sign, n);
        }

        // Cross-feed shaping, cross-mix and input low-pass.
        std::copy_n(tankInL, n, crossOutL);
        std::copy_n(tankInR, n, crossOutR);
        for (int k = 0; k < crossStages; ++k) {
            crossL[k].processBlock(crossOutL, n);
            crossR[k].processBlock(crossOutR, n);
        }
        for (std::int64_t i = 0; i < n; ++i) {
            const float l = tankInL[i] + crossmix * crossOutR[i];
            const float r = tankInR[i] + crossmix * crossOutL[i];
            tankInL[i] = inputLowpassL.process(l);
            tankInR[i] = inputLowpassR.process(r);
        }

        // Tank and output taps (groups summed in float, weighted in double).
        for (std::int64_t i = 0; i < n; ++i) {
            const float fbL = delayR4.head(), fbR = delayL4.head();
            const float bL = bassL.process(bassAllpassL.process(fbL));
            const float bR = bassR.process(bassAllpassR.process(fbR));
            runTank(tankInL[i], tankInR[i], fbL, fbR, bL, bR, tankMod[i], jitter[i]);

            const float nearL = delayL3.tap(tap8) - delayR3.tap(tap10) + delayL3.tap(tap1) - delayR2.tap(tap12) -
                                delayR3.tap(tap2);
            const float deepL = delayL4.tap(tap11) + nestL.innerTap(tap15) + nestL.outerTap(tap17) -
                                nestR.outerTap(tap19) + dnestL.tap1(tap21) + dnestL.tap2(tap23) + dnestL.tap3(tap25) -
                                dnestR.tap2(tap29);
            const float nearR = delayR3.tap(tap2) - delayL3.tap(tap4) + delayR3.tap(tap6) - delayL4.tap(tap7) -
                                delayL2.tap(tap13) - delayL3.tap(tap14);
            const float deepR = delayR4.tap(tap5) + nestR.innerTap(tap16) + nestR.outerTap(tap18) -
                                nestL.outerTap(tap20) + dnestR.tap1(tap22) + dnestR.tap2(tap24) + dnestR.tap3(tap26) -
                                dnestL.tap2(tap30);
            tapOutL[i] = static_cast<float>(0.219 * nearL + 0.469 * delayL2.tap(tap9) + 0.064 * deepL +
                                            0.045 * delayL4.tap(tap27));
            tapOutR[i] = static_cast<float>(0.219 * nearR + 0.469 * delayR2.tap(tap3) + 0.064 * deepR +
                                            0.045 * delayR4.tap(tap28));
        }

        finishBlock(n, outL + done, outR + done);
        done += n;
    }
}

} // namespace fv3
