#include "fv3/earlyref_f.h"

#include "fv3/reflections.h"

#include <cstdio>
#include <new>

namespace fv3 {

namespace {
constexpr float crossDelayMs = 0.2f;
constexpr float initialCrossDelayMs = 0.3f;
constexpr float designRate = 48000.0f; // the output filters are designed once, for this rate
} // namespace

earlyref_f::earlyref_f()
{
    crossdelay = truncToInt64(designRate * initialCrossDelayMs / 1000.0f);
    crossDelayL.setsize(crossdelay);
    crossDelayR.setsize(crossdelay);
    setdryr(0.8f);
    setwetr(0.5f);
    setwidth(0.2f);
    crossAllpassL.setAPF_RBJ(crossallpassfreq, crossallpassbandwidth, sampleRate);
    crossAllpassR.setAPF_RBJ(crossallpassfreq, crossallpassbandwidth, sampleRate);
    mixAllpassL.setAPF_RBJ(mixallpassfreq, mixallpassbandwidth, sampleRate);
    mixAllpassR.setAPF_RBJ(mixallpassfreq, mixallpassbandwidth, sampleRate);
    reflectionpreset = 0;
    const reflection* table = findReflection(0);
    loadReflection(table->delayL, table->gainL, table->delayR, table->gainR, table->countL, table->countR);
    lowpassfreq = std::min(lowpassfreq, designRate / 2.0f);
    highpassfreq = std::min(highpassfreq, designRate / 2.0f);
    lowpassL.setLPF(lowpassfreq, designRate);
    lowpassR.setLPF(lowpassfreq, designRate);
    highpassL.setHPF(highpassfreq, designRate);
    highpassR.setHPF(highpassfreq, designRate);
    mute();
}

earlyref_f::~earlyref_f() = default;

void earlyref_f::setFsFactors()
{
    revbase_f::setFsFactors();
    crossdelay = truncToInt64(sampleRate * crossDelayMs / 1000.0f);
    crossDelayL.setsize(crossdelay);
    crossDelayR.setsize(crossdelay);
    crossAllpassL.setAPF_RBJ(crossallpassfreq, crossallpassbandwidth, sampleRate);
    crossAllpassR.setAPF_RBJ(crossallpassfreq, crossallpassbandwidth, sampleRate);
    mixAllpassL.setAPF_RBJ(mixallpassfreq, mixallpassbandwidth, sampleRate);
    mixAllpassR.setAPF_RBJ(mixallpassfreq, mixallpassbandwidth, sampleRate);
    const reflection* table = findReflection(reflectionpreset);
    if (table == nullptr) {
        reflectionpreset = 0;
        table = findReflection(0);
    }
    loadReflection(table->delayL, table->gainL, table->delayR, table->gainR, table->countL, table->countR);
}

void earlyref_f::setReflection(std::int64_t index)
{
    reflectionpreset = index;
    setFsFactors();
}

void earlyref_f::mute()
{
    revbase_f::mute();
    tapLineL.mute();
    tapLineR.mute();
    crossDelayL.mute();
    crossDelayR.mute();
    crossAllpassL.mute();
    mixAllpassL.mute();
    crossAllpassR.mute();
    mixAllpassR.mute();
}

void earlyref_f::loadReflection(const float* newDelayL, const float* newGainL, const float* newDelayR,
                                const float* newGainR, std::int64_t countL, std::int64_t countR)
{
    if (countL < 1 || countR < 1) return;
    // New arrays are allocated aside before any is installed, so a failed allocation leaves the engine
    // as it was; unchanged counts reuse the storage.
    if (gainL.size() != static_cast<std::size_t>(countL) || gainR.size() != static_cast<std::size_t>(countR)) {
        try {
            std::vector<float> gl(static_cast<std::size_t>(countL)), dl(gl.size()), gr(static_cast<std::size_t>(countR)),
                dr(gr.size());
            std::vector<std::int64_t> ol(gl.size()), orr(gr.size());
            gainL.swap(gl);
            delayL.swap(dl);
            tapOffsetL.swap(ol);
            gainR.swap(gr);
            delayR.swap(dr);
            tapOffsetR.swap(orr);
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "earlyref::loadReflection() bad_alloc\n");
            throw;
        }
    }

    float longestL = 0.0f, longestR = 0.0f;
    auto convert = [this](const float* seconds, const float* gains, std::int64_t count, std::vector<float>& gain,
                          std::vector<float>& delay, std::vector<std::int64_t>& offset, float& longest) {
        for (std::int64_t k = 0; k < count; ++k) {
            gain[k] = gains[k];
            delay[k] = seconds[k] * getTotalFactorFs();
            offset[k] = std::max<std::int64_t>(0, truncToInt64(delay[k])); // below one sample: the sample just written
            longest = std::max(longest, delay[k]);
        }
    };
    convert(newDelayL, newGainL, countL, gainL, delayL, tapOffsetL, longestL);
    convert(newDelayR, newGainR, countR, gainR, delayR, tapOffsetR, longestR);
    tapCountL = countL;
    tapCountR = countR;

    constexpr float headroom = 10.0f; // samples beyond the longest tap
    tapLineL.setsize(truncToInt64(longestL + headroom));
    tapLineR.setsize(truncToInt64(longestR + headroom));

    // A tap pass writes up to tapBlock samples before reading: keep every tap inside the line and leave
    // room for that many writes behind the longest one.
    tapBlock = maxTapBlock;
    auto fit = [this](std::vector<std::int64_t>& offset, const delayline_f& line) {
        const std::int64_t lineSize = line.getsize();
        for (auto& d : offset) {
            d = std::min(d, lineSize - 1);
            tapBlock = std::min(tapBlock, lineSize - d);
        }
    };
    fit(tapOffsetL, tapLineL);
    fit(tapOffsetR, tapLineR);
    tapBlock = std::max<std::int64_t>(tapBlock, 1);
    mute();
}

void earlyref_f::sumTaps(const delayline_f& line, const std::vector<float>& gain,
                         const std::vector<std::int64_t>& offset, std::int64_t n, float* sums) noexcept
{
    // Tap by tap over the pass, each sum still adding its taps in table order. A full pass keeps its
    // sums in a fixed-size accumulator, which the compiler holds in vector registers.
    const float* const recent = line.window();
    const std::size_t taps = gain.size();
    if (n == maxTapBlock) {
        float acc[maxTapBlock] = {};
        for (std::size_t k = 0; k < taps; ++k) {
            const float g = gain[k];
            const float* const from = recent + offset[k];
            for (std::int64_t j = 0; j < maxTapBlock; ++j) acc[j] += g * from[j];
        }
        std::copy_n(acc, maxTapBlock, sums);
        return;
    }
    std::fill_n(sums, n, 0.0f);
    for (std::size_t k = 0; k < taps; ++k) {
        const float g = gain[k];
        const float* const from = recent + offset[k];
        for (std::int64_t j = 0; j < n; ++j) sums[j] += g * from[j];
    }
}

void earlyref_f::processreplace(float* inL, float* inR, float* outL, float* outR, std::int64_t count)
{
    if (count <= 0) return;
    const float dryLevel = dryr, ownWet = wet1, otherWet = wet2;
    float xL[maxTapBlock], xR[maxTapBlock], sumsL[maxTapBlock], sumsR[maxTapBlock];
    for (std::int64_t done = 0; done < count;) {
        const std::int64_t n = std::min(count - done, tapBlock);
        for (std::int64_t i = 0; i < n; ++i) {
            xL[i] = flush(inL[done + i]); // non-finite or subnormal input enters as silence
            xR[i] = flush(inR[done + i]);
            tapLineL.process(xL[i]);
            tapLineR.process(xR[i]);
        }
        sumTaps(tapLineL, gainL, tapOffsetL, n, sumsL);
        sumTaps(tapLineR, gainR, tapOffsetR, n, sumsR);
        for (std::int64_t i = 0; i < n; ++i) {
            float oL = dryLevel * dryL.processOrPass(xL[i]);
            float oR = dryLevel * dryR.processOrPass(xR[i]);
            const float wL = wetL.processOrPass(sumsL[n - 1 - i]);
            const float wR = wetR.processOrPass(sumsR[n - 1 - i]);
            const float aL = crossAllpassL.process(crossDelayL.process(xR[i] + wR));
            const float pL = mixAllpassL.process(ownWet * wL + otherWet * aL);
            oL = oL + lowpassL.process(highpassL.process(pL));
            const float aR = crossAllpassR.process(crossDelayR.process(xL[i] + wL));
            const float pR = mixAllpassR.process(ownWet * wR + otherWet * aR);
            oR = oR + lowpassR.process(highpassR.process(pR));
            outL[done + i] = oL;
            outR[done + i] = oR;
        }
        done += n;
    }
}

} // namespace fv3
