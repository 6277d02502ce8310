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
    addTap(fromDelayR2, &tap12);
    addTap(fromDelayL2, &tap13);
    addTap(fromDelayL3, &tap14);
    addTap(fromNestLInner, &tap15);
    addTap(fromNestRInner, &tap16);
    addTap(fromNestLOuter, &tap17);
    addTap(fromNestROuter, &tap18);
    addTap(fromNestROuter, &tap19);
    addTap(fromNestLOuter, &tap20);
    addTap(fromDnestL1, &tap21);
    addTap(fromDnestR1, &tap22);
    addTap(fromDnestL2, &tap23);
    addTap(fromDnestR2, &tap24);
    addTap(fromDnestL3, &tap25);
    addTap(fromDnestR3, &tap26);
    addTap(fromDelayL4, &tap27);
    addTap(fromDelayR4, &tap28);
    addTap(fromDnestR2, &tap29);
    addTap(fromDnestL2, &tap30);
    noisetable.alloc(noiselength, 1);
    noisecounter = 0;
    randomState = randomSeed;
    // The input allpasses run undecayed: their output is state - t * feedbackNow.
    for (int k = 0; k < inputStages; ++k) {
        inputL[k].setdecay(1.0f);
        inputR[k].setdecay(1.0f);
    }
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
        for (modTrack* t : {&tankPlus, &tankMinus, &dnestPlus, &dnestMinus, &inputPlus, &inputMinus}) t->depth = -1.0f;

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
            const modpoint* const left = sign < 0.0f ? offsets(inputMinus, inputL[k].getdepth(), -1.0f, n)
                                                     : offsets(inputPlus, inputL[k].getdepth(), 1.0f, n);
            inputL[k].processBlock(tankInL, left, jitter, 1.0f, n);
            inputR[k].processBlock(tankInR, offsets(inputPlus, inputR[k].getdepth(), 1.0f, n), jitter, sign, n);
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
        runTankBlock(n, jitter, &bassAllpassL, &bassAllpassR);
        const auto tap = [this](int number) { return tapValues[number - 1]; };
        for (std::int64_t i = 0; i < n; ++i) {
            const float nearL = tap(8)[i] - tap(10)[i] + tap(1)[i] - tap(12)[i] - tap(2)[i];
            const float deepL = tap(11)[i] + tap(15)[i] + tap(17)[i] - tap(19)[i] + tap(21)[i] + tap(23)[i] + tap(25)[i] -
                                tap(29)[i];
            const float nearR = tap(2)[i] - tap(4)[i] + tap(6)[i] - tap(7)[i] - tap(13)[i] - tap(14)[i];
            const float deepR = tap(5)[i] + tap(16)[i] + tap(18)[i] - tap(20)[i] + tap(22)[i] + tap(24)[i] + tap(26)[i] -
                                tap(30)[i];
            tapOutL[i] = static_cast<float>(0.219 * nearL + 0.469 * tap(9)[i] + 0.064 * deepL + 0.045 * tap(27)[i]);
            tapOutR[i] = static_cast<float>(0.219 * nearR + 0.469 * tap(3)[i] + 0.064 * deepR + 0.045 * tap(28)[i]);
        }

        finishBlock(n, outL + done, outR + done);
        done += n;
    }
}

} // namespace fv3
