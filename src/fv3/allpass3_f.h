// Double-nested allpass: the outer allpass loops through the middle one and buffer3, the middle one
// through the innermost one and buffer2, and the innermost one through buffer1, whose length is modulated.
#pragma once

#include "fv3/allpassm_f.h"

namespace fv3
{

class allpass3_f
{
public:
    /** Read offset of buffer1 for a modulation value m (limited to [−1, 1]). */
    modpoint modulate (float m) const noexcept { return allpassm_f::modulateDepth (depth, m); }

    /** One sample with the buffer1 read offset p; requires storage. */
    float process (float x, const modpoint& p) noexcept
    {
        float* const buf1 = line1.buffer.get();
        float* const slot2 = line2.buffer.get() + line2.index;
        float* const slot3 = line3.buffer.get() + line3.index;
        const std::int64_t r = readIndex1 - p.whole < 0 ? readIndex1 - p.whole + line1.size : readIndex1 - p.whole;
        const std::int64_t r1 = r < 1 ? r - 1 + line1.size : r - 1;

        const float b3 = *slot3;
        const float t3 = feedback3 * b3 + x;
        const float out = flush (b3 * decay3 - feedback3 * t3);

        const float b2 = *slot2;
        const float t2 = feedback2 * b2 + t3;
        *slot3 = flush (b2 * decay2 - feedback2 * t2);

        const float mv = p.frac * buf1[r1] + p.rest * buf1[r]; // linear interpolation
        const float t1 = feedback1 * mv + t2;
        *slot2 = flush (mv * decay1 - feedback1 * t1);

        buf1[line1.index] = t1;
        line1.index = line1.next (line1.index);
        readIndex1 = line1.next (readIndex1);
        line2.index = line2.next (line2.index);
        line3.index = line3.next (line3.index);
        return out;
    }

    /** Runs process() over count samples in place, sample i with offset p[i], keeping the values written
        to the three buffers (for taps). */
    void processBlock (float* x, const modpoint* p, std::int64_t count, float* written1, float* written2,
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
