// Delay line with a decrementing write position, read at arbitrary taps.
#pragma once

#include "fv3/utils.h"

namespace fv3 {

class delayline_f
{
public:
    delayline_f();
    virtual ~delayline_f();
    delayline_f(const delayline_f&) = delete;
    delayline_f& operator=(const delayline_f&) = delete;

    virtual void setSampleRate(float fs) { sampleRate = fs; }
    virtual float getSampleRate() const { return sampleRate; }
    /** Zeroes the samples; the position stays. */
    virtual void mute();
    /** Steps the position back by one, outputs the sample stored there and stores x. Requires storage. */
    virtual float process(float x)
    {
        index = index > 0 ? index - 1 : index - 1 + size;
        float* const slot = buffer.get() + index;
        const float out = *slot;
        *slot = x;
        slot[size] = x; // the mirror half lets taps read past the end without wrapping
        return out;
    }
    virtual void setPrimeMode(bool mode) { primeMode = mode; }
    virtual bool getPrimeMode() const { return primeMode; }
    /** Length in samples of ms milliseconds at the stored rate, truncated, raised to a prime in prime mode. */
    virtual std::int64_t p_(float ms);

    /** After process(): the input of d samples ago (0 ≤ d < size; d = 0 is the sample just written). */
    float tap(std::int64_t d) const noexcept { return buffer[index + d]; }

    /** The samples from the one just written back to the oldest, contiguous (2 · size − index readable values). */
    const float* window() const noexcept { return buffer.get() + index; }

    /** Resizes to n samples keeping the most recent inputs in read-out order; index 0. Sizes below 1 are ignored. */
    void setsize(std::int64_t n);
    std::int64_t getsize() const noexcept { return size; }

private:
    // buffer holds 2 · size samples: positions size … 2 · size − 1 repeat positions 0 … size − 1.
    std::unique_ptr<float[]> buffer;
    float sampleRate = 48000.0f;
    std::int64_t size = 0;
    std::int64_t index = 0;
    bool primeMode = true;
};

} // namespace fv3
