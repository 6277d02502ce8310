#pragma once

/** A gain read once per block that moves linearly across the block from the value the previous
    block used to its new value, reaching it at the block's last sample, so that automating it steps
    the signal by a small amount at every sample instead of by the whole change at the block boundary.

    A block whose value equals the previous one is steady: callers then apply the plain value, which
    keeps the result bit for bit what a fixed gain gives. */
class BlockRamp
{
public:
    /** Forgets the previous block: the next block starts at its own value, without a ramp. */
    void reset() noexcept { primed = false; }

    /** Starts a block of `numSamples` samples with `value`. A block without samples changes nothing,
        so the ramp to a value set meanwhile runs in the next block that has samples. */
    void startBlock (float value, int numSamples) noexcept
    {
        if (numSamples <= 0)
            return;

        start = primed ? end : value;
        end = value;
        step = (end - start) / (float) numSamples;
        primed = true;
    }

    /** True when the block runs at one value throughout (`getTarget`). */
    bool isSteady() const noexcept { return start == end; }

    /** The block's value. */
    float getTarget() const noexcept { return end; }

    /** The value at sample `i` of the block (0-based): the previous value plus i + 1 steps. */
    float at (int i) const noexcept { return start + step * (float) (i + 1); }

private:
    float start = 0.0f, end = 0.0f, step = 0.0f;
    bool primed = false;
};
