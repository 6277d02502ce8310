// Delay line with a decrementing write position, read at arbitrary taps.
#pragma once

#include "fv3/utils.h"

namespace fv3
{

class delayline_f
{
public:
    delayline_f();
    virtual ~delayline_f();
    delayline_f (const delayline_f&) = delete;
    delayline_f& operator= (const delayline_f&) = delete;

    virtual void setSampleRate (float fs) { sampleRate = fs; }
    virtual float getSampleRate() const { return sampleRate; }
    /** Zeroes the samples. */
    virtual void mute() { line.clear(); }
    /** Steps the position back by one, outputs the sample stored there and stores x. Requires storage. */
    virtual float process (float x)
    {
        line.reserve (1);
        const float out = line.cursor[-line.size]; // the input of size samples ago
        *line.cursor++ = x;
        return out;
    }
    virtual void setPrimeMode (bool mode) { primeMode = mode; }
    virtual bool getPrimeMode() const { return primeMode; }
    /** Length in samples of ms milliseconds at the stored rate, truncated, raised to a prime in prime mode. */
    virtual std::int64_t p_ (float ms);

    /** After process(): the input of d samples ago (0 ≤ d < size; d = 0 is the sample just written). */
    float tap (std::int64_t d) const noexcept { return line.cursor[-1 - d]; }

    /** Inputs written in place: reserve(n) for n ≤ linearRing::slack, write them at writeCursor() (as
        n calls of process() would store them; their outputs are not needed), then advance(n). Until the
        next reserve() nothing moves. Requires storage. */
    void reserve (std::int64_t n) noexcept { line.reserve (n); }
    float* writeCursor() noexcept { return line.cursor; }
    void advance (std::int64_t n) noexcept { line.cursor += n; }

    /** The inputs in the order written, contiguous up to the one just written: after n inputs written in
        place, end()[−1 − d] is the input of d samples ago for d < n + size. */
    const float* end() const noexcept { return line.cursor; }

    /** Resizes to n samples keeping the most recent inputs: a grown line reads the kept ones after
        n − kept silent samples (as if they had been input after them), a shrunk one keeps the n most
        recent. Sizes below 1 are ignored. */
    void setsize (std::int64_t n);
    std::int64_t getsize() const noexcept { return line.size; }

private:
    linearRing line;
    float sampleRate = 48000.0f;
    bool primeMode = true;
};

} // namespace fv3
