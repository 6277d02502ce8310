#pragma once

/** A float value that ramps linearly to a new target over a fixed number of steps.

    `reset` sets the ramp length and ends any ramp; `setTarget` starts a ramp from the current value;
    `next` advances by one step. A target that is approximately the current target starts nothing. */
class LinearSmoother
{
public:
    /** Sets the ramp length in steps and jumps the current value to the target. */
    void reset (int numSteps) noexcept;

    /** Makes `newValue` both the current value and the target; no ramp runs afterwards. */
    void setCurrentAndTarget (float newValue) noexcept;

    /** Starts a ramp to `newValue`, or jumps there at once when the ramp length is 0 or less. */
    void setTarget (float newValue) noexcept;

    /** Advances one step and returns the new current value. */
    float next() noexcept;

    /** The current value (reading it does not advance the ramp). */
    float getCurrentValue() const noexcept { return currentValue; }

    /** The value the ramp is heading for. */
    float getTarget() const noexcept { return target; }

    /** True while a ramp is running. */
    bool isSmoothing() const noexcept { return countdown > 0; }

    /** The ramp length in steps. */
    int getStepsToTarget() const noexcept { return stepsToTarget; }

    /** True when the two values are equal up to float rounding (see `setTarget`). */
    static bool approximatelyEqual (float a, float b) noexcept;

private:
    float currentValue = 0.0f;
    float target = 0.0f;
    int countdown = 0;
    float step = 0.0f;
    int stepsToTarget = 0;
};
