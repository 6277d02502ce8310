/*
 * setTarget derives a per-step increment from the current value, and next spends one step of
 * countdown per call; reset and setCurrentAndTarget end any ramp. With current 0, a new target 1
 * and 4 steps, next returns 0.25, 0.5, 0.75, then exactly 1.
 */
#include "dsp/LinearSmoother.h"

#include <algorithm>
#include <cmath>
#include <limits>

void LinearSmoother::reset (int numSteps) noexcept
{
    stepsToTarget = numSteps;
    // The target is kept, so the value jumps to where a running ramp was heading.
    setCurrentAndTarget (target);
}

void LinearSmoother::setCurrentAndTarget (float newValue) noexcept
{
    currentValue = newValue;
    target = newValue;
    countdown = 0;
}

void LinearSmoother::setTarget (float newValue) noexcept
{
    if (approximatelyEqual (newValue, target))
        return;

    if (stepsToTarget <= 0)
    {
        setCurrentAndTarget (newValue);
        return;
    }

    target = newValue;
    countdown = stepsToTarget;
    step = (target - currentValue) / (float) countdown;
}

float LinearSmoother::next() noexcept
{
    if (countdown <= 0)
        return target;

    --countdown;

    // The last step lands exactly on the target, free of accumulated rounding.
    currentValue = countdown > 0 ? currentValue + step : target;
    return currentValue;
}

bool LinearSmoother::approximatelyEqual (float a, float b) noexcept
{
    // Infinities equal only themselves, and a NaN equals nothing.
    if (! (std::isfinite (a) && std::isfinite (b)))
        return a == b;

    const auto difference = std::abs (a - b);
    return difference <= std::numeric_limits<float>::min()
           || difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
}
