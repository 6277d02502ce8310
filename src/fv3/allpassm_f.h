// Allpass whose delay is read at a modulated, fractional position (first-order allpass interpolation).
#pragma once

#include "simd/float4.h"
#include "fv3/utils.h"

namespace fv3
{

/** The decay of an allpass that does not decay: multiplying by it gives the other factor. */
struct undecayed
{
    template <class T>
    friend SIMD_INLINE T operator* (undecayed, T x) noexcept
    {
        return x;
    }
};

// The modulated allpass on samples of type T (float: one element; float4, float8: several side by
// side). Its step has two halves. The interpolation state moves to older + rest · (newer − state), a
// first-order allpass interpolation between the two samples read: a recursion of its own, which the
// input x does not enter. From the new state the delay takes written = state · g + x and the output is
// decay · state − written · g. A decay of type `undecayed` leaves the state as it is (1 · state is
// state), without the multiplication.

/** The interpolation state after the samples (older, newer) read with weight rest. */
template <class T>
SIMD_INLINE T interpolationStep (T older, T newer, T rest, T state) noexcept
{
    return older + rest * (newer - state);
}

/** The output for input x at interpolation state `state`; `written` receives what the delay takes. */
template <class T, class Decay = T>
SIMD_INLINE T allpassmOutput (T x, T state, T g, Decay decay, T& written) noexcept
{
    written = state * g + x;
    return decay * state - written * g;
}

/** One whole step: the state's, then the output's. */
template <class T, class Decay = T>
inline T allpassmStep (T x, T older, T newer, T rest, T g, Decay decay, T& state, T& written) noexcept
{
    state = interpolationStep (older, newer, rest, state);
    return allpassmOutput (x, state, g, decay, written);
}

class allpassm_f
{
public:
    /** Read offset for a modulation value m (limited to [−1, 1]): depth · (m + 1) in double, rounded to float. */
    modpoint modulate (float m) const noexcept { return modulateDepth (depth, m); }

    /** The read offset of modulate() for any depth; elements of equal depth can share it. */
    static modpoint modulateDepth (float depth, float m) noexcept
    {
        const float fd = static_cast<float> (static_cast<double> (depth) * (static_cast<double> (clampFloat (m, -1.0f, 1.0f)) + 1.0));
        modpoint p;
        p.whole = static_cast<std::int64_t> (fd); // fd ≥ 0, so truncation is the floor
        p.frac = fd - static_cast<float> (p.whole);
        if (fd >= 2.0f * depth && depth >= 1.0f)
        {
            // The longest delay reads the oldest sample; its neighbour would be the newest one (the
            // buffer has no older sample), so it is read as the full-weight neighbour of the next one.
            p.whole -= 1;
            p.frac = 1.0f;
        }
        p.rest = 1.0f - p.frac;
        return p;
    }

    /** Where modulateTracks writes the offsets of one depth and sign. */
    struct modTarget
    {
        float depth;
        float sign;
        modpointsOut out;
    };
    /** Up to maxTargets targets in one sweep over m: out[i] = modulateDepth(depth, sign · m[i]) for
        i < n, four at a time where SSE2 is present. Neighbouring targets of the same sign share the
        clamp and the widening to double. */
    static void modulateTracks (const float* m, std::int64_t n, const modTarget* targets, int count) noexcept;
    static constexpr int maxTargets = 8;

    /** One sample with the read offset p; the feedback used is feedback + jitter (kept as feedbackNow).
        The delay seen by the read sweeps between N − modSize and N + modSize. Requires storage. */
    float process (float x, const modpoint& p, float jitter) noexcept
    {
        reserve (1);
        feedbackNow = feedback + jitter;
        const float a = older (p), b = newer (p);
        return allpassmStep (x, a, b, p.rest, feedbackNow, decay, state, *line.cursor++);
    }

    /** Runs process() over count samples in place, sample i with offset p[i] and jitter sign · jitter[i]. */
    void processBlock (float* x, modpoints p, const float* jitter, float sign, std::int64_t count) noexcept;

    /** Sizes the element for a nominal delay n and a depth mod (limited to [0, n]): n + mod zeroed samples,
        no carry-over. Sizes below 1 are ignored. */
    void setsize (std::int64_t n, std::int64_t mod);

    /** Zeroes the buffer and state, restarts both indices, feedbackNow = feedback. */
    void mute() noexcept;

    /** Sets the feedback and the feedback used by the next sample. */
    void setfeedback (float v) noexcept { feedback = feedbackNow = v; }
    float getfeedback() const noexcept { return feedback; }
    float getfeedbacknow() const noexcept { return feedbackNow; }
    void setdecay (float v) noexcept { decay = v; }
    float getdecay() const noexcept { return decay; }
    float getdepth() const noexcept { return depth; }
    /** Buffer length: nominal delay plus depth. */
    std::int64_t getsize() const noexcept { return line.size; }
    std::int64_t getmodsize() const noexcept { return modSize; }

    // Direct access for code that runs several elements side by side (see progenitor2_f).

    /** True when every read of a modulated sample lies inside the last `size` inputs without wrapping
        (a depth of at least 1 and a nominal delay longer than the depth), so that
        readOrigin()[i − whole] and its predecessor are the two samples sample i interpolates. */
    bool plainReads() const noexcept { return modSize >= 1 && readLag() >= 1; }
    /** Samples from the newest sample read at offset 0 to the write cursor: every sample read was
        written at least this many samples before the sample that reads it. */
    std::int64_t readLag() const noexcept { return line.size - 2 * modSize; }
    /** Makes room for n ≤ linearRing::slack more samples without moving the history in between. */
    void reserve (std::int64_t n) noexcept { line.reserve (n); }
    /** Where the next input is written. */
    float* writeCursor() noexcept { return line.cursor; }
    /** The newer of the two samples read for offset 0 (see plainReads()). Lane code may read up to
        linearRing::headroom samples before the oldest one (and discard them). */
    const float* readOrigin() const noexcept { return line.cursor - readLag(); }
    /** Moves on by n samples written through writeCursor() (after reserve(n)). */
    void advance (std::int64_t n) noexcept { line.cursor += n; }
    float& interpolationState() noexcept { return state; }
    void setfeedbacknow (float v) noexcept { feedbackNow = v; }

private:
    // The buffer (linearRing) keeps the ring semantics of a buffer of `size` samples whose read index
    // runs 2 · modSize ahead of its write index.

    /** Age (samples since written, 1 … size) of the newer sample read for offset p, as the ring reads it. */
    std::int64_t newerAge (const modpoint& p) const noexcept { return line.ringAge (readLag() + p.whole); }
    float newer (const modpoint& p) const noexcept { return line.cursor[-newerAge (p)]; }
    /** The sample before it in the ring: one sample older, or the newest input after the oldest one. */
    float older (const modpoint& p) const noexcept { return line.cursor[-line.ringAge (newerAge (p) + 1)]; }

    float feedback = 0.0f;
    float feedbackNow = 0.0f;
    linearRing line; // delay plus depth
    float state = 0.0f;
    float decay = 0.0f;
    float depth = 0.0f;
    std::int64_t modSize = 0;
};

} // namespace fv3
