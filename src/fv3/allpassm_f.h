// Allpass whose delay is read at a modulated, fractional position (first-order allpass interpolation).
#pragma once

#include "fv3/utils.h"

namespace fv3 {

class allpassm_f
{
public:
    /** Read offset for a modulation value m (limited to [−1, 1]): depth · (m + 1) in double, rounded to float. */
    modpoint modulate(float m) const noexcept { return modulateDepth(depth, m); }

    /** The read offset of modulate() for any depth; elements of equal depth can share it. */
    static modpoint modulateDepth(float depth, float m) noexcept
    {
        const float fd = static_cast<float>(static_cast<double>(depth) * (static_cast<double>(clampFloat(m, -1.0f, 1.0f)) + 1.0));
        modpoint p;
        p.whole = static_cast<std::int64_t>(fd); // fd ≥ 0, so truncation is the floor
        p.frac = fd - static_cast<float>(p.whole);
        if (fd >= 2.0f * depth && depth >= 1.0f) {
            // The longest delay reads the oldest sample; its neighbour would be the newest one (the
            // buffer has no older sample), so it is read as the full-weight neighbour of the next one.
            p.whole -= 1;
            p.frac = 1.0f;
        }
        p.rest = 1.0f - p.frac;
        return p;
    }

    /** One sample with the read offset p; the feedback used is feedback + jitter (kept as feedbackNow).
        The delay seen by the read sweeps between N − modSize and N + modSize. Requires storage. */
    float process(float x, const modpoint& p, float jitter) noexcept
    {
        feedbackNow = feedback + jitter;
        float* const buf = line.buffer.get();
        const float* const r = buf + readBase() - p.whole;
        state = flush(r[-1] + p.rest * (r[0] - state));
        readIndex = line.next(readIndex);
        const float t = state * feedbackNow + x;
        buf[line.index] = t;
        if (line.index < guard()) buf[line.index + line.size] = t;
        line.index = line.next(line.index);
        return decay * state - t * feedbackNow;
    }

    /** Runs process() over count samples in place, sample i with offset p[i] and jitter sign · jitter[i]. */
    void processBlock(float* x, const modpoint* p, const float* jitter, float sign, std::int64_t count) noexcept;

    /** Sizes the element for a nominal delay n and a depth mod (limited to [0, n]): n + mod zeroed samples,
        no carry-over. Sizes below 1 are ignored. */
    void setsize(std::int64_t n, std::int64_t mod);

    /** Zeroes the buffer and state, restarts both indices, feedbackNow = feedback. */
    void mute() noexcept;

    /** Sets the feedback and the feedback used by the next sample. */
    void setfeedback(float v) noexcept { feedback = feedbackNow = v; }
    float getfeedback() const noexcept { return feedback; }
    float getfeedbacknow() const noexcept { return feedbackNow; }
    void setdecay(float v) noexcept { decay = v; }
    float getdecay() const noexcept { return decay; }
    float getdepth() const noexcept { return depth; }
    /** Buffer length: nominal delay plus depth. */
    std::int64_t getsize() const noexcept { return line.size; }
    std::int64_t getmodsize() const noexcept { return modSize; }

private:
    // The buffer holds size + guard() samples: the guard after the end repeats the first guard() positions,
    // so the reads, at most 2 · modSize + 1 positions behind the read index, never need wrapping.

    /** Length of the mirrored guard. */
    std::int64_t guard() const noexcept { return 2 * modSize + 1; }

    /** Where reads are counted back from: the read index, moved into the guard while it is near the start. */
    std::int64_t readBase() const noexcept { return readIndex < guard() ? readIndex + line.size : readIndex; }

    /** Position of the read index 2 · modSize ahead of the write index. */
    std::int64_t readStart() const noexcept { return line.size > 0 ? (2 * modSize) % line.size : 0; }

    float feedback = 0.0f;
    float feedbackNow = 0.0f;
    ring line; // buffer, size (delay plus depth) and the write index
    float state = 0.0f;
    float decay = 0.0f;
    float depth = 0.0f;
    std::int64_t readIndex = 0;
    std::int64_t modSize = 0;
};

} // namespace fv3
