// Decay gains of the late reverb from the decay time and the room size.
#include "EngineProbes.h"

#include <gtest/gtest.h>

namespace {

using enginetest::CoreProbe;

struct Gains { float loop; float inner; float outer; float secondMod; };

Gains gainsOf(const CoreProbe& e)
{
    return {e.getloopgain(), e.nestL.getinnerdecay(), e.modL1.getdecay(), e.modL2.getdecay()};
}

TEST(Decay, GainsFollowDecayTimeAndRoomSize)
{
    struct Case { const char* name; float decay; float room; Gains expected; };
    const Case cases[] = {
        {"defaults", 2.0f, 1.0f, {0.48683f, 0.96850f, 0.91869f, 0.95184f}},
        {"decay 4 s", 4.0f, 1.0f, {0.69773f, 0.98413f, 0.95849f, 0.97562f}},
        {"room 0.5", 2.0f, 0.5f, {0.69773f, 0.98413f, 0.95849f, 0.97562f}},
        {"decay 10 s", 10.0f, 1.0f, {0.86591f, 0.99362f, 0.98318f, 0.99018f}},
    };
    for (const auto& c : cases) {
        CoreProbe e;
        e.setSampleRate(48000.0f);
        e.setdecaytime(c.decay);
        e.setRSFactor(c.room);
        const Gains g = gainsOf(e);
        EXPECT_NEAR(g.loop, c.expected.loop, 2e-5f) << c.name;
        EXPECT_NEAR(g.inner, c.expected.inner, 2e-5f) << c.name;
        EXPECT_NEAR(g.outer, c.expected.outer, 2e-5f) << c.name;
        EXPECT_NEAR(g.secondMod, c.expected.secondMod, 2e-5f) << c.name;
    }
}

TEST(Decay, EveryAllpassReceivesItsGain)
{
    CoreProbe e;
    e.setdecaytime(4.0f);
    const Gains g = gainsOf(e);
    for (const auto* a : {&e.dnestL, &e.dnestR}) {
        EXPECT_EQ(a->getdecay1(), g.inner);
        EXPECT_EQ(a->getdecay2(), g.inner);
        EXPECT_EQ(a->getdecay3(), g.outer);
    }
    EXPECT_EQ(e.nestR.getinnerdecay(), g.inner);
    EXPECT_EQ(e.nestR.getouterdecay(), g.outer);
    EXPECT_EQ(e.modR1.getdecay(), g.outer);
    EXPECT_EQ(e.modR2.getdecay(), g.secondMod);
}

TEST(Decay, DecayScaleAffectsOnlyTheAllpasses)
{
    CoreProbe e;
    e.setdecayscale(2.0f);
    EXPECT_NEAR(e.getloopgain(), 0.48683f, 2e-5f);
    EXPECT_NEAR(e.nestL.getinnerdecay(), 0.98413f, 2e-5f);
}

TEST(Decay, TailDecaysByTheDecayTime)
{
    // The late reverb's energy after an impulse falls faster with a short decay time than with a long one.
    auto tailEnergy = [](float decay) {
        fv3::progenitor2_f e;
        e.setSampleRate(48000.0f);
        e.setdecaytime(decay);
        e.setdryr(0.0f);
        enginetest::Stereo in(48000 * 3);
        in.left[0] = in.right[0] = 1.0f;
        const auto out = enginetest::render(e, in);
        double energy = 0.0;
        for (std::size_t i = 48000 * 2; i < out.size(); ++i) energy += out.left[i] * out.left[i] + out.right[i] * out.right[i];
        return energy;
    };
    const double shortTail = tailEnergy(0.5f), longTail = tailEnergy(4.0f);
    EXPECT_GT(longTail, 0.0);
    EXPECT_LT(shortTail, longTail * 1e-6);
}

} // namespace
