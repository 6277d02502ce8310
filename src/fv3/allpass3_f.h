// Double-nested allpass: the outer allpass loops through the middle one and buffer3, the middle one
// through the innermost one and buffer2, and the innermost one through buffer1, whose length is modulated.
#pragma once

#include "fv3/allpassm_f.h"

namespace fv3
{

/** Feedbacks and decays of the three allpasses of allpass3_f, as samples of type T. */
template <class T>
struct allpass3Gains
{
    T feedback1, feedback2, feedback3, decay1, decay2, decay3;
};

/** One step of the double-nested allpass on samples of type T (float: one sample; float4: four
    samples at once whose reads do not meet each other's writes). b3 and b2 are what buffers 3 and 2
    hold for the step; buffer1 is read between `older` and `newer` with the weights frac and rest
    (linear interpolation). Returns the output; w3, w2 and w1 are written to buffers 3, 2 and 1. */
template <class T>
inline T allpass3Step (T x, T b3, T b2, T older, T newer, T frac, T rest, const allpass3Gains<T>& g, T& w3, T& w2,
                       T& w1) noexcept
{
    const T t3 = g.feedback3 * b3 + x;
    const T out = b3 * g.decay3 - g.feedback3 * t3;
    const T t2 = g.feedback2 * b2 + t3;
    w3 = b2 * g.decay2 - g.feedback2 * t2;
    const T mv = frac * older + rest * newer;
    w1 = g.feedback1 * mv + t2;
    w2 = mv * g.decay1 - g.feedback1 * w1;
    return out;
}

class allpass3_f
{
public:
    /** Read offset of buffer1 for a modulation value m (limited to [−1, 1]). */
    modpoint modulate (float m) const noexcept { return allpassm_f::modulateDepth (depth, m); }

    /** One sample with the buffer1 read offset p; requires storage. */
    float process (float x, const modpoint& p) noexcept
    {
        reserve (1);
        const float out = step (x, p, gains<float>(), 0);
        advance (1);
        return out;
    }

    /** Runs process() over count samples in place, sample i with offset p[i]. */
    void processBlock (float* x, modpoints p, std::int64_t count) noexcept { processBlock (x, x, p, count); }
    /** Runs process() over count samples from in into out (the same, or not overlapping). */
    void processBlock (const float* in, float* out, modpoints p, std::int64_t count) noexcept;

    /** Makes room in the three buffers for n ≤ linearRing::slack samples: until they have been
        processed, the tap origins stay valid. */
    void reserve (std::int64_t n) noexcept
    {
        line1.reserve (n);
        line2.reserve (n);
        line3.reserve (n);
    }
    /** Taps of offset k read in place over the next samples, after reserve() for them: origin[i] is what
        tap1(k) (tap2(k), tap3(k)) will read after sample i. */
    const float* tap1Origin (std::int64_t k) const noexcept { return line1.cursor + 1 - tap1Age (k); }
    const float* tap2Origin (std::int64_t k) const noexcept { return line2.cursor + 1 - k; }
    const float* tap3Origin (std::int64_t k) const noexcept { return line3.cursor + 1 - k; }

    /** Sizes the buffers: N1 + mod (mod limited to [0, N1]), N2 and N3 zeroed samples, no carry-over.
        Ignored unless N1, N2 and N3 are at least 1. On allocation failure the element keeps its old storage. */
    void setsize (std::int64_t n1, std::int64_t mod, std::int64_t n2, std::int64_t n3);

    /** Zeroes the buffers. */
    void mute() noexcept;

    /** buffer1 k samples before its read position of offset 0 (0 < k ≤ size1, wrapping as a ring of size1). */
    float tap1 (std::int64_t k) const noexcept { return line1.cursor[-tap1Age (k)]; }
    /** buffer2's sample written k − 1 samples ago (0 < k ≤ size2). */
    float tap2 (std::int64_t k) const noexcept { return line2.cursor[-k]; }
    /** buffer3's sample written k − 1 samples ago (0 < k ≤ size3). */
    float tap3 (std::int64_t k) const noexcept { return line3.cursor[-k]; }

    void setfeedback1 (float v) noexcept { feedback1 = v; }
    void setfeedback2 (float v) noexcept { feedback2 = v; }
    void setfeedback3 (float v) noexcept { feedback3 = v; }
    void setdecay1 (float v) noexcept { decay1 = v; }
    void setdecay2 (float v) noexcept { decay2 = v; }
    void setdecay3 (float v) noexcept { decay3 = v; }
    float getfeedback1() const noexcept { return feedback1; }
    float getfeedback2() const noexcept { return feedback2; }
    float getfeedback3() const noexcept { return feedback3; }
    float getdecay1() const noexcept { return decay1; }
    float getdecay2() const noexcept { return decay2; }
    float getdecay3() const noexcept { return decay3; }
    /** buffer1 length: innermost delay plus depth. */
    std::int64_t getsize1() const noexcept { return line1.size; }
    std::int64_t getsize2() const noexcept { return line2.size; }
    std::int64_t getsize3() const noexcept { return line3.size; }
    std::int64_t getmodsize() const noexcept { return modSize; }
    float getdepth() const noexcept { return depth; }

private:
    // Ages: a buffer's sample written a − 1 samples ago is cursor[−a] (1 ≤ a ≤ size). buffer1 is read
    // as a ring of size1 whose read position runs 2 · modSize ahead of its write position: offset 0
    // reads age size1 − 2 · modSize, the ring's position `size1` samples on being the same one.

    /** Age of the newer of the two buffer1 samples read for a whole offset. */
    std::int64_t newerAge (std::int64_t whole) const noexcept { return line1.ringAge (line1.size - 2 * modSize + whole); }
    /** Age of the sample before it in the ring: one older, or the newest after the oldest. */
    std::int64_t olderAge (std::int64_t newer) const noexcept { return line1.ringAge (newer + 1); }
    /** Age of what tap1(k) reads. */
    std::int64_t tap1Age (std::int64_t k) const noexcept
    {
        const std::int64_t d = (k - 2 * modSize) % line1.size;
        return d > 0 ? d : d + line1.size;
    }

    /** process() with the given gains as sample i after the cursors (which stay). */
    float step (float x, const modpoint& p, const allpass3Gains<float>& g, std::int64_t i) noexcept
    {
        const std::int64_t newer = newerAge (p.whole);
        float* const c1 = line1.cursor + i;
        float* const c2 = line2.cursor + i;
        float* const c3 = line3.cursor + i;
        return allpass3Step (x, c3[-line3.size], c2[-line2.size], c1[-olderAge (newer)], c1[-newer], p.frac, p.rest, g, *c3, *c2, *c1);
    }

    /** Moves the three cursors on by n samples written after them. */
    void advance (std::int64_t n) noexcept
    {
        line1.cursor += n;
        line2.cursor += n;
        line3.cursor += n;
    }

    /** The feedbacks and decays as samples of type T (all lanes alike). */
    template <class T>
    allpass3Gains<T> gains() const noexcept
    {
        return { T (feedback1), T (feedback2), T (feedback3), T (decay1), T (decay2), T (decay3) };
    }

    float feedback1 = 0.0f;
    float feedback2 = 0.0f;
    float feedback3 = 0.0f;
    linearRing line1; // buffer1 (modulated)
    linearRing line2;
    linearRing line3;
    float decay1 = 0.0f;
    float decay2 = 0.0f;
    float decay3 = 0.0f;
    float depth = 0.0f;
    std::int64_t modSize = 0;
};

} // namespace fv3
