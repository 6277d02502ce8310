// Decay gains of the late reverb from the decay time and the room size.
#include "EngineProbes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{

using enginetest::CoreProbe;

// Holds the loop gain, the left nested allpass's inner decay, and the decays of the first and
// second left modulated allpasses.
struct Gains
{
    float loop;
    float inner;
    float outer;
    float secondMod;
};

// Reads only left-side members. The next test checks that the right side and the dnest pair hold
// the same values.
Gains gainsOf (const CoreProbe& e)
{
    return { e.getloopgain(), e.nestL.getinnerdecay(), e.modL1.getdecay(), e.modL2.getdecay() };
}

TEST (Decay, GainsFollowDecayTimeAndRoomSize)
{
    struct Case
    {
        const char* name;
        float decay;
        float room;
        Gains expected;
    };
    // Decay 4 s at room 1 and decay 2 s at room 0.5 give identical gains. In these cases, halving
    // the room has the same effect as doubling the decay time.
    const Case cases[] = {
        { "defaults", 2.0f, 1.0f, { 0.48683f, 0.96850f, 0.91869f, 0.95184f } },
        { "decay 4 s", 4.0f, 1.0f, { 0.69773f, 0.98413f, 0.95849f, 0.97562f } },
        { "room 0.5", 2.0f, 0.5f, { 0.69773f, 0.98413f, 0.95849f, 0.97562f } },
        { "decay 10 s", 10.0f, 1.0f, { 0.86591f, 0.99362f, 0.98318f, 0.99018f } },
    };
    for (const auto& c : cases)
    {
        CoreProbe e;
        e.setSampleRate (48000.0f);
        e.setdecaytime (c.decay);
        e.setRSFactor (c.room);
        const Gains g = gainsOf (e);
        EXPECT_NEAR (g.loop, c.expected.loop, 2e-5f) << c.name;
        EXPECT_NEAR (g.inner, c.expected.inner, 2e-5f) << c.name;
        EXPECT_NEAR (g.outer, c.expected.outer, 2e-5f) << c.name;
        EXPECT_NEAR (g.secondMod, c.expected.secondMod, 2e-5f) << c.name;
    }
}

TEST (Decay, EveryAllpassReceivesItsGain)
{
    CoreProbe e;
    e.setdecaytime (4.0f);
    const Gains g = gainsOf (e);
    // The dnest allpasses take the inner gain for decays 1 and 2 and the outer gain for decay 3.
    // The right-side members must equal the left-side values exactly.
    for (const auto* a : { &e.dnestL, &e.dnestR })
    {
        EXPECT_EQ (a->getdecay1(), g.inner);
        EXPECT_EQ (a->getdecay2(), g.inner);
        EXPECT_EQ (a->getdecay3(), g.outer);
    }
    EXPECT_EQ (e.nestR.getinnerdecay(), g.inner);
    EXPECT_EQ (e.nestR.getouterdecay(), g.outer);
    EXPECT_EQ (e.modR1.getdecay(), g.outer);
    EXPECT_EQ (e.modR2.getdecay(), g.secondMod);
}

TEST (Decay, DecayScaleAffectsOnlyTheAllpasses)
{
    CoreProbe e;
    // With the default 2 s decay and a scale of 2, the loop gain keeps the defaults value 0.48683.
    // The inner decay, however, moves to 0.98413, the value for a 4 s decay.
    e.setdecayscale (2.0f);
    EXPECT_NEAR (e.getloopgain(), 0.48683f, 2e-5f);
    EXPECT_NEAR (e.nestL.getinnerdecay(), 0.98413f, 2e-5f);
}

TEST (Decay, TailDecaysByTheDecayTime)
{
    // The late reverb's energy after an impulse falls faster with a short decay time than with a long one.
    auto tailEnergy = [] (float decay) {
        fv3::progenitor2_f e;
        e.setSampleRate (48000.0f);
        e.setdecaytime (decay);
        // The dry signal is switched off so only the tail is measured. Energy is summed over the
        // third second, from sample 96000 onward.
        e.setdryr (0.0f);
        enginetest::Stereo in (48000 * 3);
        in.left[0] = in.right[0] = 1.0f;
        const auto out = enginetest::render (e, in);
        double energy = 0.0;
        for (std::size_t i = 48000 * 2; i < out.size(); ++i)
            energy += out.left[i] * out.left[i] + out.right[i] * out.right[i];
        return energy;
    };
    const double shortTail = tailEnergy (0.5f), longTail = tailEnergy (4.0f);
    EXPECT_GT (longTail, 0.0);
    // The 0.5 s tail must carry less than a millionth of the 4 s tail's energy, which is 60 dB
    // lower.
    EXPECT_LT (shortTail, longTail * 1e-6);
}

TEST (Decay, TankDiesAwayWhateverItsSettings)
{
    // Short loops with long decays, a strong or resonant bass branch, high tank diffusions and
    // feedback jitter, beyond what the plug-in uses: the tail after a burst keeps losing energy and
    // stays below the level the burst reached.
    struct Case
    {
        const char* name;
        float room, decay, bassGain, bassBandwidth, diffusion, jitter;
    };
    const Case cases[] = {
        { "plug-in's smallest, longest", 0.25f, 6.0f, 0.1f, 2.0f, 0.0f, 0.04f },
        { "tiny room, 10 s", 0.05f, 10.0f, 0.1f, 2.0f, 0.0f, 0.0f },
        { "tiny room, 60 s", 0.05f, 60.0f, 0.1f, 2.0f, 0.0f, 0.0f },
        { "bass gain 1", 0.25f, 10.0f, 1.0f, 2.0f, 0.0f, 0.0f },
        { "negative bass gain", 0.25f, 10.0f, -1.0f, 2.0f, 0.0f, 0.0f },
        { "resonant bass", 0.25f, 10.0f, 0.5f, 0.2f, 0.0f, 0.0f },
        { "high tank diffusion", 0.25f, 10.0f, 0.1f, 2.0f, 0.8f, 0.0f },
        { "large jitter", 0.25f, 10.0f, 0.1f, 2.0f, 0.0f, 0.2f },
    };
    // At 22050 Hz the noise burst lasts rate / 4 = 5512 samples, followed by silence for the rest
    // of the 8 seconds.
    constexpr std::size_t rate = 22050, seconds = 8;
    for (const auto& c : cases)
    {
        fv3::progenitor2_f e;
        e.setSampleRate (static_cast<float> (rate));
        e.setRSFactor (c.room);
        e.setdecaytime (c.decay);
        e.setbassgain (c.bassGain);
        e.setbassbandwidth (c.bassBandwidth);
        // Tank diffusions are set only when the case asks for them. The other cases keep the
        // engine's own values.
        if (c.diffusion > 0.0f)
        {
            e.settankdiffusion1 (c.diffusion);
            e.settankdiffusion2 (c.diffusion);
            e.settankdiffusion3 (c.diffusion);
        }
        e.setfeedbackjitter (c.jitter);
        e.setdryr (0.0f);
        auto in = enginetest::whiteNoise (rate * seconds, 0.5f);
        std::fill (in.left.begin() + rate / 4, in.left.end(), 0.0f);
        std::fill (in.right.begin() + rate / 4, in.right.end(), 0.0f);
        const auto out = enginetest::render (e, in);
        auto energy = [&out] (std::size_t from, std::size_t to) {
            double sum = 0.0;
            for (std::size_t i = from; i < to; ++i)
                sum += out.left[i] * out.left[i] + out.right[i] * out.right[i];
            return sum;
        };
        // peak returns infinity on any non-finite sample, so this check catches a NaN or inf
        // anywhere in the output.
        const float burstPeak = enginetest::peak (out);
        EXPECT_TRUE (std::isfinite (burstPeak)) << c.name;
        // From second 2 on, no sample may reach the burst's peak.
        EXPECT_LT (enginetest::peak (out, rate * 2), burstPeak) << c.name;
        // Each second from 3 to 7 must have less energy than the second two seconds earlier.
        // Comparing with s - 2 rather than s - 1 tolerates small short-term swings.
        for (std::size_t s = 3; s < seconds; ++s)
            EXPECT_LT (energy (s * rate, (s + 1) * rate), energy ((s - 2) * rate, (s - 1) * rate)) << c.name << ", second " << s;
    }
}

} // namespace
