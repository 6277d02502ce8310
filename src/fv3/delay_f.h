// Plain delay: a circular buffer whose output is the input of `size` samples ago.
#pragma once

#include "fv3/utils.h"

namespace fv3
{

class delay_f
{
public:
    /** Outputs the sample stored size samples ago and stores x; requires storage. */
    float process (float x) noexcept
    {
        float* const slot = line.buffer.get() + line.index;
        const float out = *slot;
        *slot = x;
        line.index = line.next (line.index);
        return out;
    }

    /** Like process(), but a delay without storage passes x through. */
    float processOrPass (float x) noexcept { return line.size > 0 ? process (x) : x; }

    /** Delays count samples in place; a delay without storage leaves them unchanged. */
    void processBlock (float* x, std::int64_t count) noexcept;

    /** Tap of offset k over a block about to be processed from `in`: out[i] is what tap(k) reads after
        sample i. Call before processBlock(). */
    void tapBlock (const float* in, std::int64_t k, float* out, std::int64_t count) const noexcept
    {
        line.tapBeforeBlock (k, out, count);
        ring::tapFromBlock (in, k, out, count);
    }

    /** Stores count inputs as count calls of process() would, without producing the outputs (known from
        peek()); a delay without storage ignores them. */
    void push (const float* x, std::int64_t count) noexcept;

    /** The next count outputs (count ≤ size), without advancing. */
    void peek (float* out, std::int64_t count) const noexcept;

    /** After a sample's write: the value at position index − k, the input of k − 1 samples ago (0 < k ≤ size). */
    float tap (std::int64_t k) const noexcept { return line.behind (k); }

    /** Resizes to n samples keeping the pending output; sizes below 1 are ignored. */
    void setsize (std::int64_t n);

    /** Releases the storage; the engines then treat the delay as a pass-through. */
    void free() noexcept;

    /** Zeroes the samples and restarts at position 0. */
    void mute() noexcept { line.clear(); }

    /** Delay length in samples (0: no storage). */
    std::int64_t getsize() const noexcept { return line.size; }

private:
    ring line;
};

} // namespace fv3
