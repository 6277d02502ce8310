// Allpass nested inside an allpass: the outer loop runs through the inner allpass and a plain delay.
#pragma once

#include "fv3/utils.h"

namespace fv3
{

/** One step of the nested allpass on samples of type T (float, or float4 for four samples whose reads
    do not meet each other's writes): b2 and b1 are what the outer and the inner buffer hold for the
    step, go, gi, dO, di the outer and inner feedbacks and decays. Returns the output; the inner
    buffer takes innerWritten, the outer one outerWritten. */
template <class T>
inline T allpass2Step (T x, T b2, T b1, T go, T gi, T dO, T di, T& innerWritten, T& outerWritten) noexcept
{
    const T t = x + go * b2;
    const T y = b2 * dO - go * t;
    innerWritten = t + gi * b1;
    outerWritten = b1 * di - gi * innerWritten;
    return y;
}

class allpass2_f
{
public:
    /** One sample; requires storage. Each buffer gives the sample written `size` samples ago. */
    float process (float x) noexcept
    {
        reserve (1);
        const float out = allpass2Step (x, outer.cursor[-outer.size], inner.cursor[-inner.size], outerFeedback, innerFeedback,
                                        outerDecay, innerDecay, *inner.cursor, *outer.cursor);
        ++inner.cursor;
        ++outer.cursor;
        return out;
    }

    /** Runs process() over count samples in place. */
    void processBlock (float* x, std::int64_t count) noexcept { processBlock (x, x, count); }
    /** Runs process() over count samples from in into out (the same, or not overlapping). */
    void processBlock (const float* in, float* out, std::int64_t count) noexcept;

    /** Makes room in both buffers for n ≤ linearRing::slack samples: until they have been processed,
        the tap origins stay valid. */
    void reserve (std::int64_t n) noexcept
    {
        inner.reserve (n);
        outer.reserve (n);
    }
    /** Taps of offset k read in place over the next samples, after reserve() for them: origin[i] is what
        innerTap(k) (outerTap(k)) will read after sample i. */
    const float* innerTapOrigin (std::int64_t k) const noexcept { return inner.cursor + 1 - k; }
    const float* outerTapOrigin (std::int64_t k) const noexcept { return outer.cursor + 1 - k; }

    /** Sizes both buffers (zeroed, no carry-over); ignored unless both lengths are at least 1.
        On allocation failure the element keeps its old storage. */
    void setsize (std::int64_t innerLen, std::int64_t outerLen);

    /** Zeroes both buffers. */
    void mute() noexcept;

    /** The inner buffer's sample written k − 1 samples ago (0 < k ≤ inner size). */
    float innerTap (std::int64_t k) const noexcept { return inner.cursor[-k]; }
    /** The outer buffer's sample written k − 1 samples ago (0 < k ≤ outer size). */
    float outerTap (std::int64_t k) const noexcept { return outer.cursor[-k]; }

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
    linearRing inner;
    linearRing outer;
};

} // namespace fv3
