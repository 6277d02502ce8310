/*
 * Implements the out-of-line helpers: saturating truncation, the prime search for delay sizes,
 * zeroed sample allocation, and the allocating and block-delay parts of the two sample stores.
 */
#include "fv3/utils.h"
#include "simd/float4.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <new>

namespace fv3
{

std::int64_t truncToInt64 (double v) noexcept
{
    constexpr double limit = 9223372036854775808.0; // 2^63
    // Only NaN compares unequal to itself.
    if (! (v == v))
        return 0;
    // 2^63 is exact in double, so any value at or beyond it saturates. Otherwise the cast
    // truncates: 3.9 gives 3 and −3.9 gives −3.
    if (v >= limit)
        return std::numeric_limits<std::int64_t>::max();
    if (v <= -limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t> (v);
}

std::int64_t nextPrime (std::int64_t n) noexcept
{
    for (;;)
    {
        if (n == 2)
            return 2;
        // An even n moves on to the next odd number. For example, 9 has root 3, is divisible,
        // becomes 10 and then 11.
        if (n % 2 == 0)
        {
            ++n;
            continue;
        }
        if (n < 9)
            return n; // the square root is below 3: no divisor to try
        const auto root = static_cast<std::int64_t> (std::sqrt (static_cast<double> (n)));
        bool divisible = false;
        for (std::int64_t d = 3; d <= root; d += 2)
            if (n % d == 0)
            {
                divisible = true;
                break;
            }
        // At the largest int64 the search stops even if n is divisible, so ++n never overflows.
        if (! divisible || n == std::numeric_limits<std::int64_t>::max())
            return n;
        ++n;
    }
}

std::unique_ptr<float[]> newSamples (std::int64_t n)
{
    constexpr auto maxCount = static_cast<std::int64_t> (std::numeric_limits<std::ptrdiff_t>::max() / sizeof (float));
    if (n < 1 || n > maxCount)
        throw std::bad_alloc();
    // The () value-initializes every sample to zero.
    return std::unique_ptr<float[]> (new float[static_cast<std::size_t> (n)]());
}

void linearRing::allocate (std::int64_t n)
{
    if (n < 1 || n > std::numeric_limits<std::int64_t>::max() / 4 - headroom - slack)
        throw std::bad_alloc();
    // The storage is laid out as headroom, then n history samples, then slack. Fields change only
    // after newSamples succeeds.
    storage = newSamples (headroom + n + slack);
    size = n;
    cursor = start() + n;
}

void linearRing::resizeCarrying (std::int64_t n, silence added)
{
    if (n == size)
        return;
    // The new store is built first, so a failed allocation leaves this one unchanged.
    linearRing fresh;
    fresh.allocate (n);
    // Growing a, b, c to 5 gives 0, 0, a, b, c for silence::first and a, b, c, 0, 0 for
    // silence::last.
    const std::int64_t kept = std::min (size, n); // the newest samples
    if (kept > 0)
        std::copy (cursor - kept, cursor, added == silence::first ? fresh.cursor - kept : fresh.start());
    *this = std::move (fresh);
}

SIMD_HOT_LOOP void ring::delayBlock (float* x, std::int64_t count) noexcept
{
    // A delay at least as long as the stretch swaps it with the buffer; a shorter one outputs its whole
    // buffer and then the stretch's own start, and keeps the stretch's end.
    constexpr std::int64_t stretch = 256;
    for (std::int64_t done = 0; done < count;)
    {
        const std::int64_t n = std::min (count - done, stretch);
        float* const block = x + done;
        if (size >= n)
        {
            // Each swap hands the block the sample stored size steps ago and leaves the new input
            // in its slot.
            walk (n, [block] (float* slot, std::int64_t at, std::int64_t length) {
                std::swap_ranges (slot, slot + length, block + at);
            });
        }
        else
        {
            // Here size < n ≤ stretch, so kept holds the block's last size samples. For example,
            // size 2 with block a b c d and buffer p q: kept is c d, the block becomes p q a b,
            // and the buffer becomes c d.
            float kept[stretch];
            std::copy_n (block + n - size, size, kept);
            std::copy_backward (block, block + n - size, block + n);
            walk (size, [block] (float* slot, std::int64_t at, std::int64_t length) { std::copy_n (slot, length, block + at); });
            // The first walk of size positions brings index back to its start, so this walk stores
            // kept into the slots just read.
            walk (size, [&kept] (float* slot, std::int64_t at, std::int64_t length) { std::copy_n (kept + at, length, slot); });
        }
        done += n;
    }
}

} // namespace fv3
