// Plain Schroeder allpass on a circular buffer.
#pragma once

#include "fv3/utils.h"

namespace fv3
{

/** One step of the allpass on samples of type T (float, or float4 for four samples whose reads do not
    meet each other's writes): b is what the delay holds for the step; it takes written = x + g·b;
    returns b − g·written. */
template <class T>
inline T allpassStep (T x, T b, T g, T& written) noexcept
{
    written = x + g * b;
    return b - g * written;
}

class allpass_f
{
public:
    /** b = read; t = x + feedback·b is stored; returns b − feedback·t. Requires storage. */
    float process (float x) noexcept
    {
        float* const here = slot();
        const float y = allpassStep (x, *here, feedback, *here);
        line.index = line.next (line.index);
        return y;
    }

    /** Runs process() over count samples in place. Requires storage. */
    void processBlock (float* x, std::int64_t count) noexcept;

    /** Resizes to n samples; the pending content leaves through the allpass (flushed). Sizes below 1 are ignored. */
    void setsize (std::int64_t n);

    /** Zeroes the buffer; index 0. */
    void mute() noexcept { line.clear(); }

    void setfeedback (float v) noexcept { feedback = v; }
    float getfeedback() const noexcept { return feedback; }
    std::int64_t getsize() const noexcept { return line.size; }

    // Direct access for code that runs several allpasses side by side (see progenitor2_f).

    /** The slot the next sample reads and writes; the next untilWrap() samples' slots follow it in order. */
    float* slot() noexcept { return line.buffer.get() + line.index; }
    std::int64_t untilWrap() const noexcept { return line.size - line.index; }
    /** Moves on by n ≤ untilWrap() samples written through slot(). */
    void advance (std::int64_t n) noexcept { line.advance (n); }

private:
    float feedback = 0.0f;
    ring line;
};

} // namespace fv3
