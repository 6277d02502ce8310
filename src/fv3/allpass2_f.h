// Allpass nested inside an allpass: the outer loop runs through the inner allpass and a plain delay.
#pragma once

#include "fv3/utils.h"

namespace fv3
{

class allpass2_f
{
public:
    /** One sample; requires storage. */
    float process (float x) noexcept
    {
        float* const outerSlot = outer.buffer.get() + outer.index;
        float* const innerSlot = inner.buffer.get() + inner.index;
        const float b2 = *outerSlot;
        const float t = x + outerFeedback * b2;
        const float out = flush (b2 * outerDecay - outerFeedback * t);
        const float b1 = *innerSlot;
        const float u = t + innerFeedback * b1;
        const float v = b1 * innerDecay - innerFeedback * u;
        *outerSlot = flush (v);
        *innerSlot = u;
        inner.index = inner.next (inner.index);
        outer.index = outer.next (outer.index);
        return out;
    }

    /** Runs process() over count samples in place, keeping the values written to the inner and the
        outer buffer (for taps). */
    void processBlock (float* x, std::int64_t count, float* innerWritten, float* outerWritten) noexcept;

    /** The inner and outer buffers, for taps. */
    const ring& innerLine() const noexcept { return inner; }
    const ring& outerLine() const noexcept { return outer; }

    /** Sizes both buffers (zeroed, no carry-over); ignored unless both lengths are at least 1.
        On allocation failure the element keeps its old storage. */
    void setsize (std::int64_t innerLen, std::int64_t outerLen);

    /** Zeroes both buffers; the indices stay. */
    void mute() noexcept;

    /** Inner buffer at position index − k (0 < k ≤ inner size). */
    float innerTap (std::int64_t k) const noexcept { return inner.behind (k); }
    /** Outer buffer at position index − k (0 < k ≤ outer size). */
    float outerTap (std::int64_t k) const noexcept { return outer.behind (k); }

    void setinnerfeedback (float v) noexcept { innerFeedback = v; }
    void setouterfeedback (float v) noexcept { outerFeedback = v; }
    void setinnerdecay (float v) noexcept { innerDecay = v; }
    void setouterdecay (float v) noexcept { outerDecay = v; }
    float getinnerfeedback() const noexcept { return innerFeedback; }
    float getouterfeedback() const noexcept { return outerFeedback; }
    float getinnerdecay() const noexcept { return innerDecay; }
    float getouterdecay() const noexcept { return outerDecay; }
    std::int64_t getinnersize() const noexcept { return inner.size; }
    std::int64_t getoutersize() const noexcept { return outer.size; }

private:
    float innerFeedback = 0.0f;
    float outerFeedback = 0.0f;
    float innerDecay = 0.0f;
    float outerDecay = 0.0f;
    ring inner;
    ring outer;
};

} // namespace fv3
