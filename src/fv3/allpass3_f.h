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
        float w1, w2, w3;
        return step (x, p, gains<float>(), w1, w2, w3);
    }

    /** Runs process() over count samples in place, sample i with offset p[i], keeping the values written
        to the three buffers (for taps). */
    void processBlock (float* x, modpoints p, std::int64_t count, float* written1, float* written2,
                       float* written3) noexcept;

    /** The three buffers, for taps. */
    const ring& line1View() const noexcept { return line1; }
    const ring& line2View() const noexcept { return line2; }
    const ring& line3View() const noexcept { return line3; }

    /** The offset from buffer1's write index that reads what tap1(k) reads. */
    std::int64_t tap1WriteOffset (std::int64_t k) const noexcept
    {
        const std::int64_t d = (k - readStart()) % line1.size;
        return d > 0 ? d : d + line1.size;
    }

    /** Sizes the buffers: N1 + mod (mod limited to [0, N1]), N2 and N3 zeroed samples, no carry-over.
        Ignored unless N1, N2 and N3 are at least 1. On allocation failure the element keeps its old storage. */
    void setsize (std::int64_t n1, std::int64_t mod, std::int64_t n2, std::int64_t n3);

    /** Zeroes the buffers and restarts buffer1's indices. */
    void mute() noexcept;

    /** buffer1 at position readIndex1 − k (0 < k ≤ size1). */
    float tap1 (std::int64_t k) const noexcept { return line1.buffer[wrapOnce (readIndex1 - k, line1.size)]; }
    /** buffer2 at position index2 − k (0 < k ≤ size2). */
    float tap2 (std::int64_t k) const noexcept { return line2.behind (k); }
    /** buffer3 at position index3 − k (0 < k ≤ size3). */
    float tap3 (std::int64_t k) const noexcept { return line3.behind (k); }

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
    /** process() with the given gains; w1, w2 and w3 take the values written to the three buffers. */
    float step (float x, const modpoint& p, const allpass3Gains<float>& g, float& w1, float& w2, float& w3) noexcept
    {
        float* const buf1 = line1.buffer.get();
        float* const slot2 = line2.buffer.get() + line2.index;
        float* const slot3 = line3.buffer.get() + line3.index;
        const std::int64_t r = readIndex1 - p.whole < 0 ? readIndex1 - p.whole + line1.size : readIndex1 - p.whole;
        const std::int64_t r1 = r < 1 ? r - 1 + line1.size : r - 1;
        float v3, v2, v1;
        const float out = allpass3Step (x, *slot3, *slot2, buf1[r1], buf1[r], p.frac, p.rest, g, v3, v2, v1);
        *slot3 = w3 = v3;
        *slot2 = w2 = v2;
        buf1[line1.index] = w1 = v1;
        line1.index = line1.next (line1.index);
        readIndex1 = line1.next (readIndex1);
        line2.index = line2.next (line2.index);
        line3.index = line3.next (line3.index);
        return out;
    }

    /** The feedbacks and decays as samples of type T (all lanes alike). */
    template <class T>
    allpass3Gains<T> gains() const noexcept
    {
        return { T (feedback1), T (feedback2), T (feedback3), T (decay1), T (decay2), T (decay3) };
    }

    std::int64_t readStart() const noexcept { return line1.size > 0 ? (2 * modSize) % line1.size : 0; }

    float feedback1 = 0.0f;
    float feedback2 = 0.0f;
    float feedback3 = 0.0f;
    ring line1; // buffer1 (modulated) with its write index
    ring line2;
    ring line3;
    float decay1 = 0.0f;
    float decay2 = 0.0f;
    float decay3 = 0.0f;
    float depth = 0.0f;
    std::int64_t readIndex1 = 0;
    std::int64_t modSize = 0;
};

} // namespace fv3
