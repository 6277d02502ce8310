// Late reverb tank: two cross-coupled halves of modulated, nested and double-nested allpasses and
// delays, with decay gains from a decay time, damping, a bass branch, LFO modulation, output taps,
// LFO-modulated feed-forward combs and an output low-pass. Lengths are given at 34125 Hz.
#pragma once

#include "fv3/allpass2_f.h"
#include "fv3/allpass3_f.h"
#include "fv3/allpassm_f.h"
#include "fv3/comb_f.h"
#include "fv3/delay_f.h"
#include "fv3/filters.h"
#include "fv3/lfo_f.h"
#include "fv3/revbase_f.h"

namespace fv3 {

class progenitor_f : public revbase_f
{
public:
    progenitor_f();
    ~progenitor_f() override;

    /** Sizes the tank for rate × room size, sets the taps, decay gains, feedbacks and every filter and oscillator. */
    void setFsFactors() override;
    /** Clears all signal state: mix delays, filters, tank, oscillators and combs. */
    void mute() override;
    /** The core's own processing (reverb type 30 of the modulated engine). In-place use is allowed. */
    void processreplace(float* inL, float* inR, float* outL, float* outR, std::int64_t count) override;

    /** Recomputes the loop gain and the allpass decay gains from the decay settings and the room size. */
    void resetdecay();

    void setdecaytime(float v);
    void setloopdecay(float v);
    void setinnerdecay(float v);
    void setouterdecay(float v);
    void setsecondmoddecay(float v);
    void setdecayscale(float v);
    void settankdiffusion1(float v);
    void settankdiffusion2(float v);
    void settankdiffusion3(float v);
    void settankdiffusion4(float v);
    void setdcblockfreq(float v);
    void setinputlowpass(float v);
    void setloopdampfreq(float v);
    void setbassfreq(float v);
    void setbassbandwidth(float v);
    void setbassgain(float v);
    void setoutputlowpass(float v);
    void setoutputbandwidth(float v);
    void setlfofreq(float v);
    void setlfosmoothing(float v);
    void setlfodepth(float v);
    void setcombdelay(float v);
    void setcomblfofreq(float v);
    void setcomblfosmoothing(float v);
    void setcomblfodepth(float v);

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

protected:
    /** Samples per pass: the per-sample control signals of a pass are computed ahead of it. */
    static constexpr std::int64_t blockSize = 256;

    /** Runs both halves for one sample: fbL/fbR are the heads of delayR4/delayL4, bL/bR their bass-filtered
        versions, m the tank modulation, nf the feedback jitter of the modulated allpasses (0 for none). */
    void runTank(float inL, float inR, float fbL, float fbR, float bL, float bR, float m, float nf) noexcept;

    /** The comb modulation of n samples into combMod. */
    void fillCombModulation(std::int64_t n) noexcept;

    /** Combs, output low-passes and the final mix for n samples: from tapOutL/R, combMod and dryInL/R into out. */
    void finishBlock(std::int64_t n, float* outL, float* outR) noexcept;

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
    comb_f combL, combR;

    // Output taps (offsets into the tank buffers).
    std::int64_t tap1 = 0, tap2 = 0, tap3 = 0, tap4 = 0, tap5 = 0, tap6 = 0, tap7 = 0, tap8 = 0, tap9 = 0, tap10 = 0,
                 tap11 = 0;

    // Per-pass work arrays.
    float tankMod[blockSize] = {};  // tank modulation m
    float combMod[blockSize] = {};  // comb modulation n
    float dryInL[blockSize] = {}, dryInR[blockSize] = {};   // the input, non-finite values silenced
    float tankInL[blockSize] = {}, tankInR[blockSize] = {}; // the input as it enters the tank
    float tapOutL[blockSize] = {}, tapOutR[blockSize] = {}; // the tap sums

private:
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

inline void progenitor_f::runTank(float inL, float inR, float fbL, float fbR, float bL, float bR, float m,
                                  float nf) noexcept
{
    float l = (bL * bassgain + fbL) * loopgain + inL;
    l = dampL.process(l);
    l = modL1.process(l, modL1.modulate(m), nf);
    l = delayL1.process(l);
    l = modL2.process(l, modL2.modulate(-m), -nf);
    l = delayL2.process(l);
    l = nestL.process(l);
    l = delayL3.process(l);
    l = dnestL.process(l, dnestL.modulate(m));
    delayL4.process(l); // its output was read as fbR

    float r = (bR * bassgain + fbR) * loopgain + inR;
    r = dampR.process(r);
    r = modR1.process(r, modR1.modulate(-m), -nf);
    r = delayR1.process(r);
    r = modR2.process(r, modR2.modulate(m), nf);
    r = delayR2.process(r);
    r = nestR.process(r);
    r = delayR3.process(r);
    r = dnestR.process(r, dnestR.modulate(-m));
    delayR4.process(r); // its output was read as fbL
}

} // namespace fv3
