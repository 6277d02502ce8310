// Plain delay: its output is the input of `size` samples ago (storage: linearRing).
#pragma once

#include "fv3/utils.h"

namespace fv3
{

class delay_f
{
public:
    /** Outputs the sample stored size samples ago and stores x; requires storage. */
    float process (float x) noexcept
    {
        line.reserve (1);
        const float out = line.cursor[-line.size];
        *line.cursor++ = x;
        return out;
    }

    /** Like process(), but a delay without storage passes x through. */
    float processOrPass (float x) noexcept { return line.size > 0 ? process (x) : x; }

    /** Delays count samples in place; a delay without storage leaves them unchanged. */
    void processBlock (float* x, std::int64_t count) noexcept;

    /** Makes room for n ≤ linearRing::slack samples: until they have been written nothing moves, so
        the pointers below stay valid. */
    void reserve (std::int64_t n) noexcept { line.reserve (n); }

    /** Tap of offset k (0 < k ≤ size) read in place over the next samples, after reserve() for them:
        origin[i] is what tap(k) will read after sample i. */
    const float* tapOrigin (std::int64_t k) const noexcept { return line.cursor + 1 - k; }

    /** The next count outputs (count ≤ size), without advancing. */
    void peek (float* out, std::int64_t count) const noexcept { copySamples (pending(), count, out); }

    // In place, after reserve() for the samples: an element before the delay can write its output at
    // writeCursor() and then advance(), and one after it read the delay's output at pending(), the
    // same run of storage: pending()[i] is the output of the i-th sample from here, for i ≥ size the
    // input written at writeCursor()[i − size].
    const float* pending() const noexcept { return line.cursor - line.size; }
    float* writeCursor() noexcept { return line.cursor; }
    /** Moves on by n inputs written at writeCursor() (after reserve() for them). */
    void advance (std::int64_t n) noexcept { line.cursor += n; }

    /** After a sample's write: the input of k − 1 samples ago (0 < k ≤ size). */
    float tap (std::int64_t k) const noexcept { return line.cursor[-k]; }

    /** Resizes to n samples keeping the pending output; sizes below 1 are ignored. */
    void setsize (std::int64_t n);

    /** Releases the storage; the engines then treat the delay as a pass-through. */
    void free() noexcept { line.release(); }

    /** Zeroes the samples. */
    void mute() noexcept { line.clear(); }

    /** Delay length in samples (0: no storage). */
    std::int64_t getsize() const noexcept { return line.size; }

private:
    linearRing line;
};

} // namespace fv3
