// Plain Schroeder allpass on a circular buffer.
#pragma once

#include "fv3/utils.h"

namespace fv3
{

class allpass_f
{
public:
    /** b = read; t = x + feedback·b is stored; returns b − feedback·t, flushed. Requires storage. */
    float process (float x) noexcept
    {
        float* const slot = line.buffer.get() + line.index;
        const float b = *slot;
        const float t = x + feedback * b;
        *slot = t;
        line.index = line.next (line.index);
        return flush (b - feedback * t);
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

private:
    float feedback = 0.0f;
    ring line;
};

} // namespace fv3
