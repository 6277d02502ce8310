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
    /** Zeroes the samples; the position stays. */
    virtual void mute();
    /** Steps the position back by one, outputs the sample stored there and stores x. Requires storage. */
    virtual float process (float x)
    {
        reserve (1);
        const float out = cursor[-size]; // the input of size samples ago
        *cursor++ = x;
        return out;
    }
    virtual void setPrimeMode (bool mode) { primeMode = mode; }
    virtual bool getPrimeMode() const { return primeMode; }
    /** Length in samples of ms milliseconds at the stored rate, truncated, raised to a prime in prime mode. */
    virtual std::int64_t p_ (float ms);

    /** After process(): the input of d samples ago (0 ≤ d < size; d = 0 is the sample just written). */
    float tap (std::int64_t d) const noexcept { return cursor[-1 - d]; }

    /** The inputs in the order written, contiguous up to the one just written: after writeBlock(x, n) with
        n ≤ 16384, end()[−1 − d] is the input of d samples ago for d < n + size. */
    const float* end() const noexcept { return cursor; }

    /** Writes count inputs as count calls of process() would (their outputs are not needed). Requires storage. */
    void writeBlock (const float* x, std::int64_t count) noexcept
    {
        for (std::int64_t done = 0; done < count;)
        {
            const std::int64_t n = std::min (count - done, slack);
            reserve (n);
            std::copy_n (x + done, n, cursor);
            cursor += n;
            done += n;
        }
    }

    /** Resizes to n samples keeping the most recent inputs in read-out order; index 0. Sizes below 1 are ignored. */
    void setsize (std::int64_t n);
    std::int64_t getsize() const noexcept { return size; }

private:
    // The buffer is linear: inputs are written at the position, which moves up by one per input, and the
    // last `size` inputs lie just below it, oldest first. When the end is reached they are moved back to
    // the start, so nothing wraps. This keeps the ring semantics of a line with a decrementing index.

    /** Samples beyond the history, written before the history is moved back. */
    static constexpr std::int64_t slack = 16384;

    /** Makes room for n more inputs (n ≤ slack) without moving the history in between. */
    void reserve (std::int64_t n) noexcept
    {
        if (cursor + n > buffer.get() + size + slack)
        {
            std::copy (cursor - size, cursor, buffer.get());
            cursor = buffer.get() + size;
        }
    }

    std::unique_ptr<float[]> buffer;
    float* cursor = nullptr;
    float sampleRate = 48000.0f;
    std::int64_t size = 0;
    bool primeMode = true;
};

} // namespace fv3
