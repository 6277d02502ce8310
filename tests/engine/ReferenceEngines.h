// Plain per-sample descriptions of the reverb engines, for checking their block paths. Each element
// runs through its own per-sample process() in the order of the network; sizes, gains, taps,
// modulation and noise are read from the engine described, so the description follows it.
#pragma once

#include "fv3/earlyref_f.h"
#include "fv3/progenitor2_f.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace reference
{

class EarlyReference;
class LateReference;

/** The early-reflection engine, with its configuration readable by EarlyReference. */
class EarlyEngine : public fv3::earlyref_f
{
    friend class EarlyReference;
};

/** The late-reverb engine, with its configuration readable by LateReference. */
class LateEngine : public fv3::progenitor2_f
{
    friend class LateReference;
};

/** One stereo sample. */
struct Frame
{
    float left = 0.0f, right = 0.0f;
};

/** The wet pre-delay and the dry delay of revbase_f: a positive initial delay delays the wet path,
    a negative one the dry path; a delay without storage passes its input through. */
struct MixDelays
{
    explicit MixDelays (std::int64_t initialDelay);
    fv3::delay_f wetL, wetR, dryL, dryR;
};

/** earlyref_f, one sample at a time. */
class EarlyReference
{
public:
    /** Mirrors an engine that has not processed since it was sized or muted. */
    explicit EarlyReference (const EarlyEngine& engine);

    /** Takes over the settings that change without a re-size: the mix levels and the filters' coefficients. */
    void follow (const EarlyEngine& engine);

    Frame process (Frame in);

private:
    struct Side
    {
        fv3::delayline_f line; // the input, read at the reflection taps
        std::vector<float> gain;
        std::vector<std::int64_t> offset;
        fv3::delay_f cross; // the other side's signal, delayed
        fv3::biquad_f crossAllpass, mixAllpass;
        fv3::firstorder_f highpass, lowpass;

        /** Writes x and sums gain · the input of offset samples ago over the taps, in table order. */
        float reflect (float x);
    };

    /** Calls visit (mine, theirs) for every element and its counterpart in the engine. */
    template <class Visit>
    void eachElement (const EarlyEngine& engine, Visit visit);

    Side left, right;
    MixDelays delays;
    float dryLevel = 0.0f, ownWet = 0.0f, otherWet = 0.0f;
};

/** progenitor2_f (and with reverb type 30 the core's own processing of progenitor_f), one sample at a time. */
class LateReference
{
public:
    /** Mirrors an engine that has not processed since it was sized or muted; throws std::logic_error
        when its noise generator shows that it has. */
    explicit LateReference (const LateEngine& engine);
    ~LateReference();

    /** Takes over the settings that change without a re-size: decay gains, diffusions, filter
        coefficients, modulation rates, depths and jitters, the cross-mix, the mix levels and the type. */
    void follow (const LateEngine& engine);

    Frame process (Frame in);

private:
    /** The per-sample control signals. */
    struct Control
    {
        float tankMod = 0.0f; // the smoothed tank LFO, jittered by the noise
        float combMod = 0.0f; // the smoothed comb LFO
        float jitter = 0.0f; // added to the modulated allpasses' feedback
    };

    /** One half of the tank, from the feedback of the other half to the input of its last delay. */
    struct Half
    {
        fv3::biquad_f preBass, bass; // the pre-bass allpass runs in progenitor2_f's own processing only
        fv3::firstorder_f damp;
        fv3::allpassm_f mod1;
        fv3::delay_f delay1;
        fv3::allpassm_f mod2;
        fv3::delay_f delay2;
        fv3::allpass2_f nest;
        fv3::delay_f delay3;
        fv3::allpass3_f dnest;
        fv3::delay_f delay4; // the half's output on its way to the other half
        float sign = 1.0f; // +1 left, −1 right: the sign of the modulation and jitter

        float run (float feedback, float input, const Control& c, bool preBassOn, float bassGainNow, float loopGainNow);
    };

    /** Which engine element and offset a tap reads (the engine's tap table). */
    struct Tap
    {
        int source = 0;
        std::int64_t offset = 0;
    };

    /** Calls visit (mine, theirs) for every element and its counterpart in the engine. */
    template <class Visit>
    void eachElement (const LateEngine& engine, Visit visit);

    Control nextControl();
    Frame inputStage (Frame dry, const Control& c);
    /** The tank over one sample; afterwards every tap reads its element. */
    void tank (Frame in, const Control& c);
    float tapValue (const Tap& t) const;
    Frame tapMix() const;
    Frame finish (Frame wet, Frame dry, const Control& c);

    struct Noise;
    std::unique_ptr<Noise> noiseSource; // the engine's own noise generator, in a second engine

    bool coreProcessing = false;
    fv3::lfo_f tankLfo, combLfo;
    fv3::firstorder_f tankSmoother, combSmoother;
    float lfoDepth = 0.0f, combLfoDepth = 0.0f, lfoJitter = 0.0f, feedbackJitter = 0.0f;

    fv3::dcblock_f dcBlockL, dcBlockR;
    fv3::allpassm_f inputL[LateEngine::inputStages], inputR[LateEngine::inputStages];
    fv3::allpass_f crossL[LateEngine::crossStages], crossR[LateEngine::crossStages];
    float crossMix = 0.0f;
    fv3::firstorder_f inputLowpassL, inputLowpassR;

    Half left, right;
    float bassGain = 0.0f, loopGain = 0.0f;
    std::vector<Tap> taps;
    std::vector<float> tapValues;

    fv3::comb_f combL, combR;
    fv3::biquad_f outputLowpassL, outputLowpassR;
    MixDelays delays;
    float dryLevel = 0.0f, ownWet = 0.0f, otherWet = 0.0f;
};

} // namespace reference
