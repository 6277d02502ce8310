// Plain Schroeder allpass on ring storage kept linear (see linearRing).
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
    /** b = the input of size samples ago; t = x + feedback·b is stored; returns b − feedback·t. Requires storage. */
    float process (float x) noexcept
    {
        line.reserve (1);
        float written;
        const float y = allpassStep (x, line.cursor[-line.size], feedback, written);
        *line.cursor++ = written;
        return y;
    }

    /** Runs process() over count samples in place. Requires storage. */
    void processBlock (float* x, std::int64_t count) noexcept;

    /** Resizes to n samples; the pending content leaves through the allpass (flushed). Sizes below 1 are ignored. */
    void setsize (std::int64_t n);

    /** Zeroes the buffer. */
    void mute() noexcept { line.clear(); }

    void setfeedback (float v) noexcept { feedback = v; }
    float getfeedback() const noexcept { return feedback; }
    std::int64_t getsize() const noexcept { return line.size; }

    // Direct access for code that runs several allpasses side by side (see progenitor2_f).

    /** Makes room for n ≤ linearRing::slack samples: then sample i of them reads readCursor()[i] and
        writes writeCursor()[i], and the reads of size samples never meet the writes. */
    void reserve (std::int64_t n) noexcept { line.reserve (n); }
    const float* readCursor() const noexcept { return line.cursor - line.size; }
    float* writeCursor() noexcept { return line.cursor; }
    /** Moves on by n reserved samples written through writeCursor(). */
    void advance (std::int64_t n) noexcept { line.cursor += n; }

private:
    float feedback = 0.0f;
    linearRing line;
};

} // namespace fv3
