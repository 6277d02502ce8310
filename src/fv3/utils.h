// Small helpers shared by the engine classes: the flush rule, safe length
// conversions, the prime search and sample storage (circular, or linear with ring semantics).
#pragma once

#include "simd/float8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace fv3
{

// The four-lane type, its stereo loop and the flush rule (one value or per lane), from the SIMD helpers.
using simd::copySamples;
using simd::float4;
using simd::flush;
using simd::lanePairs;
using simd::laneSamples;
using simd::mapStereo;
using simd::mapStereoFour;
using simd::mapStereoOne;

/** A modulated read offset: its whole samples, the fraction and one minus the fraction. */
struct modpoint
{
    std::int64_t whole = 0;
    float frac = 0.0f;
    float rest = 1.0f;
};

/** The read offsets of a run of samples, their wholes, fractions and rests each in an array of its
    own: a sweep that computes four offsets at a time then stores three vectors, with no shuffles to
    interleave them (see allpassm_f::modulateTracks). Indexed like an array of modpoint. */
template <class Whole, class Real>
struct modpointsOf
{
    Whole* whole;
    Real* frac;
    Real* rest;

    modpoint operator[] (std::int64_t i) const noexcept { return { whole[i], frac[i], rest[i] }; }
    modpointsOf operator+ (std::int64_t k) const noexcept { return { whole + k, frac + k, rest + k }; }
};

/** Read offsets to read. */
using modpoints = modpointsOf<const std::int32_t, const float>;

/** Read offsets to write. */
struct modpointsOut : modpointsOf<std::int32_t, float>
{
    void set (std::int64_t i, const modpoint& p) const noexcept
    {
        whole[i] = static_cast<std::int32_t> (p.whole);
        frac[i] = p.frac;
        rest[i] = p.rest;
    }

    operator modpoints() const noexcept { return { whole, frac, rest }; }
};

/** Storage for the read offsets of `size` samples (wholes within the 32-bit range). */
template <std::int64_t size>
struct modpointArrays
{
    modpointsOut out() noexcept { return { { whole, frac, rest } }; }
    modpoints in() const noexcept { return { whole, frac, rest }; }

    alignas (16) std::int32_t whole[size] = {};
    alignas (16) float frac[size] = {};
    alignas (16) float rest[size] = {};
};

/** Limits v to [lo, hi]; NaN gives lo. */
inline float clampFloat (float v, float lo, float hi) noexcept
{
    return v > lo ? (v < hi ? v : hi) : lo;
}

/** Truncates toward zero, saturating at the 64-bit range; NaN gives 0 (a length never wraps around). */
std::int64_t truncToInt64 (double v) noexcept;

/** Smallest "prime" not below n as the engines count them: 1 counts as prime, even numbers above 2 are skipped,
    odd numbers are tried by 3, 5, 7, ... up to their square root. Numbers below 9 that are odd are accepted. */
std::int64_t nextPrime (std::int64_t n) noexcept;

/** Allocates n zeroed samples; throws std::bad_alloc when n is below 1 or its byte count overflows. */
std::unique_ptr<float[]> newSamples (std::int64_t n);

/** Sample storage with the semantics of a ring of `size` samples, kept linear so that neither reads
    nor writes ever wrap: inputs are written at `cursor`, which moves on by one per sample, and the last
    `size` inputs lie just before it (cursor[−k] is the input of k − 1 samples ago, 1 ≤ k ≤ size). When
    the room after them runs out they are moved back to the start; only reserve() does that, so a
    pointer into the storage stays valid over the writes a reserve() made room for. */
struct linearRing
{
    /** Samples before the oldest input, which lane code may read (and discard) when it loads four
        neighbouring samples at once. */
    static constexpr std::int64_t headroom = 3;
    /** Room for writes after the history: the most one reserve() can make room for. Each move back
        copies the history, so the room sets how often a buffer pays that copy; with 4096 samples the
        tank is faster than with 1024 (a copy of its longest buffers every four passes) and than with
        16 384 (more memory swept through the caches). */
    static constexpr std::int64_t slack = 4096;

    std::unique_ptr<float[]> storage;
    std::int64_t size = 0;
    float* cursor = nullptr;

    /** Replaces the storage by a zeroed history of n ≥ 1 samples (the cursor after it). On allocation
        failure nothing changes and std::bad_alloc propagates. */
    void allocate (std::int64_t n);

    /** Where a grown history puts its silence: before the kept samples (read out first) or after them. */
    enum class silence
    {
        first,
        last
    };
    /** Resizes the history to n ≥ 1 samples keeping its newest samples: shrinking drops the oldest ones,
        growing adds silence before or after them. Allocates only when the size changes; on allocation
        failure nothing changes and std::bad_alloc propagates. */
    void resizeCarrying (std::int64_t n, silence added);

    /** Zeroes the storage and puts the cursor after the history. */
    void clear() noexcept
    {
        if (size <= 0)
            return;
        std::fill_n (storage.get(), headroom + size + slack, 0.0f);
        cursor = start() + size;
    }

    /** Releases the storage (size 0). */
    void release() noexcept
    {
        storage.reset();
        size = 0;
        cursor = nullptr;
    }

    /** Makes room for n ≤ slack more writes at the cursor without moving the history in between. */
    void reserve (std::int64_t n) noexcept
    {
        if (cursor + n > start() + size + slack)
            rewind();
    }

    /** Moves the history back to the start. */
    void rewind() noexcept
    {
        std::copy (cursor - size, cursor, start());
        cursor = start() + size;
    }

    /** Where the history starts after a rewind. */
    float* start() const noexcept { return storage.get() + headroom; }

    /** The age (cursor[−age]) that a ring of `size` samples reads for an age one step outside 1 … size:
        its age 0 is its oldest sample, its age size + 1 its newest. */
    std::int64_t ringAge (std::int64_t age) const noexcept { return age < 1 ? age + size : (age > size ? age - size : age); }
};

/** Circular sample storage as the elements use it: a buffer, its size and the position used next. */
struct ring
{
    std::unique_ptr<float[]> buffer;
    std::int64_t size = 0;
    std::int64_t index = 0;

    /** Zeroes the samples and restarts at position 0. */
    void clear() noexcept
    {
        if (size > 0)
            std::fill_n (buffer.get(), size, 0.0f);
        index = 0;
    }

    /** Resizes to n samples keeping the pending output: the samples due next, each passed through
        `out`, are placed in output order ending at the new buffer's end when growing; when shrinking
        the first (size − n) of them are dropped. Afterwards index is 0. Allocates only when the size
        changes; on allocation failure nothing changes and std::bad_alloc propagates. */
    template <class Out>
    void resizeCarrying (std::int64_t n, Out out)
    {
        float* const old = buffer.get();
        if (n == size)
        {
            for (std::int64_t k = 0; k < size; ++k)
                old[k] = out (old[k]);
            std::rotate (old, old + index, old + size);
            index = 0;
            return;
        }
        auto fresh = newSamples (n);
        if (size > 0)
        {
            const std::int64_t kept = std::min (size, n);
            std::int64_t from = index + (size - kept); // skip the outputs that no longer fit
            if (from >= size)
                from -= size;
            float* to = fresh.get() + (n - kept);
            for (std::int64_t k = 0; k < kept; ++k)
            {
                to[k] = out (old[from]);
                if (++from == size)
                    from = 0;
            }
        }
        buffer = std::move (fresh);
        size = n;
        index = 0;
    }

    /** Walks count positions from index in runs that do not wrap: run(slot, done, length) gets the
        buffer at the run's first position, the positions already walked and the run's length. */
    template <class Run>
    void walk (std::int64_t count, Run run) noexcept
    {
        std::int64_t done = 0;
        while (done < count)
        {
            const std::int64_t length = std::min (count - done, size - index);
            run (buffer.get() + index, done, length);
            done += length;
            advance (length);
        }
    }

    /** Delays count samples in place by size samples, as a plain delay on this storage. Requires storage. */
    void delayBlock (float* x, std::int64_t count) noexcept;

    /** Moves the position n steps on (0 ≤ n ≤ size), wrapping by comparison. */
    void advance (std::int64_t n) noexcept
    {
        index += n;
        if (index >= size)
            index -= size;
    }

    /** Advances a position by one, wrapping by comparison. */
    std::int64_t next (std::int64_t p) const noexcept { return p + 1 < size ? p + 1 : 0; }
};

} // namespace fv3
