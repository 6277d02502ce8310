/*
 * Checks that LinearSmoother ramps in equal steps and lands exactly on its target. It also checks
 * that it jumps when it has no ramp length or is reset, and that a retarget within float precision
 * leaves the running ramp alone.
 */
#include "dsp/LinearSmoother.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
TEST (LinearSmoother, RampsLinearlyAndLandsExactlyOnTheTarget)
{
    LinearSmoother s;
    s.reset (4);
    s.setTarget (1.0f);

    EXPECT_FLOAT_EQ (s.getCurrentValue(), 0.0f) << "reading does not advance";
    // With 4 steps from 0 to 1 each call adds 0.25, and the fifth call stays at 1 because the ramp
    // has ended.
    for (auto expected : { 0.25f, 0.5f, 0.75f, 1.0f, 1.0f })
        EXPECT_FLOAT_EQ (s.next(), expected);
    EXPECT_FALSE (s.isSmoothing());

    // Three steps of 0.1 / 3 would not add up to 0.1 in float; the last step is the target itself.
    s.reset (3);
    s.setCurrentAndTarget (0.0f);
    s.setTarget (0.1f);
    s.next();
    s.next();
    EXPECT_EQ (s.next(), 0.1f);
}

TEST (LinearSmoother, JumpsWithoutStepsAndOnReset)
{
    LinearSmoother s;
    s.setTarget (5.0f);
    EXPECT_EQ (s.getCurrentValue(), 5.0f) << "no ramp length yet: the value jumps";

    s.reset (10);
    s.setTarget (7.0f);
    s.next();
    s.reset (10);
    EXPECT_EQ (s.getCurrentValue(), 7.0f) << "reset ends a running ramp at its target";
    EXPECT_FALSE (s.isSmoothing());
}

TEST (LinearSmoother, ANearlyEqualTargetDoesNotRestartTheRamp)
{
    struct Case
    {
        float target, retarget;
        bool restarts;
    };
    const auto eps = std::numeric_limits<float>::epsilon();
    // Each case starts a 4-step ramp from target − 8, retargets after two steps, then takes two
    // more. The first ramp would end there, so isSmoothing is true only when the retarget started
    // a new ramp.
    const Case cases[] = {
        { 1.0f, 1.0f, false },
        { 1.0f, 1.0f + eps, false }, // within float epsilon of the larger magnitude
        { 1.0f, 1.0f + 16.0f * eps, true },
        { 0.0f, 1.0e-39f, false }, // below the smallest normal float
        { 0.0f, 1.0e-30f, true },
        { -1000.0f, std::nextafter (-1000.0f, -2000.0f), false },
    };

    for (const auto& c : cases)
    {
        LinearSmoother s;
        s.reset (4);
        // Starting 8 below makes the first ramp large, so a restart is plainly distinguishable
        // from no change.
        s.setCurrentAndTarget (c.target - 8.0f);
        s.setTarget (c.target);
        s.next();
        s.next();
        s.setTarget (c.retarget);
        s.next();
        s.next();
        EXPECT_EQ (s.isSmoothing(), c.restarts) << c.target << " -> " << c.retarget;
    }
}
} // namespace
