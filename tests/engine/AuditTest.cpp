// Construction defaults of engine elements that the engines' own processing does not reach.
#include "fv3/comb_f.h"
#include "fv3/progenitor_f.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

/** The late reverb core with both output combs in reach. */
struct CombProbe : fv3::progenitor_f
{
    using progenitor_f::combL;
    using progenitor_f::combR;
};

TEST (EngineDefaults, OutputCombsStartUndamped)
{
    // The late reverb's output combs are built with state weight 0 and input weight 1: used as damped
    // combs they feed every echo back undamped (the late reverb itself runs them feed-forward only).
    CombProbe e;
    e.setSampleRate (48000.0f);
    for (fv3::comb_f* comb : { &e.combL, &e.combR })
    {
        const std::int64_t n = comb->getsize();
        ASSERT_GT (n, 0);
        EXPECT_EQ (comb->getdamp(), 0.0f);
        comb->setfeedback (0.5f);
        std::vector<float> out { comb->process (1.0f) };
        for (std::int64_t i = 1; i <= 2 * n; ++i)
            out.push_back (comb->process (0.0f));
        EXPECT_EQ (out[static_cast<std::size_t> (n)], 1.0f);
        EXPECT_EQ (out[static_cast<std::size_t> (2 * n)], 0.5f) << "the first echo is not fed back";
    }
}

} // namespace
