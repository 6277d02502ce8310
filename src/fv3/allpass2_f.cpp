/*
 * Block processing and resizing for the nested allpass. processBlock cuts the input into chunks of
 * at most linearRing::slack samples and reserves that much room in both rings. It runs
 * allpass2Step over four-sample groups and then single samples, and moves both cursors past the
 * chunk. setsize either replaces both rings or zeroes them.
 */
#include "fv3/allpass2_f.h"

#include "simd/float4.h"

#include <cinttypes>
#include <cstdio>
#include <new>

namespace fv3
{

SIMD_HOT_LOOP void allpass2_f::processBlock (const float* x, float* out, std::int64_t count) noexcept
{
    const float gi = innerFeedback, go = outerFeedback, di = innerDecay, dO = outerDecay;
    // Four samples at a time where each reads samples written at least four before it, so that a
    // group's reads meet none of its writes.
    const bool vectors = inner.size >= 4 && outer.size >= 4;
    const float4 gi4 (gi), go4 (go), di4 (di), do4 (dO);
    for (std::int64_t done = 0; done < count;)
    {
        // reserve promises room for at most slack samples, so no chunk may be longer.
        const std::int64_t n = std::min (count - done, linearRing::slack);
        reserve (n);
        float* const innerWrite = inner.cursor;
        float* const outerWrite = outer.cursor;
        // Sample i reads what was written size samples before it. With size 4, the group at i
        // reads innerWrite + i − 4 up to innerWrite + i − 1, all written by earlier groups.
        const float* const innerRead = innerWrite - inner.size;
        const float* const outerRead = outerWrite - outer.size;
        const float* const from = x + done;
        float* const y = out + done;
        std::int64_t i = 0;
        for (; vectors && i + 4 <= n; i += 4)
        {
            float4 u, v;
            const float4 r = allpass2Step (float4::load (from + i), float4::load (outerRead + i), float4::load (innerRead + i), go4,
                                           gi4, do4, di4, u, v);
            v.store (outerWrite + i);
            u.store (innerWrite + i);
            r.store (y + i);
        }
        // Takes the leftover samples: with n = 10 the groups start at 0 and 4, and samples 8 and 9
        // go here. When a buffer is shorter than 4, it takes every sample.
        for (; i < n; ++i)
            y[i] = allpass2Step (from[i], outerRead[i], innerRead[i], go, gi, dO, di, innerWrite[i], outerWrite[i]);
        inner.cursor += n;
        outer.cursor += n;
        done += n;
    }
}

void allpass2_f::setsize (std::int64_t innerLen, std::int64_t outerLen)
{
    if (innerLen < 1 || outerLen < 1)
        return;
    if (innerLen == inner.size && outerLen == outer.size)
    {
        // Same sizes: the rings are zeroed in place, without reallocating.
        mute();
        return;
    }
    // Allocate both before touching the element, so a failure leaves it as it was.
    linearRing freshInner, freshOuter;
    try
    {
        freshInner.allocate (innerLen);
        freshOuter.allocate (outerLen);
    }
    catch (const std::bad_alloc&)
    {
        std::fprintf (stderr, "allpass2::setsize(%" PRId64 ",%" PRId64 ") bad_alloc\n", innerLen, outerLen);
        // The exception still reaches the caller, and neither ring has been replaced yet.
        throw;
    }
    inner = std::move (freshInner);
    outer = std::move (freshOuter);
}

void allpass2_f::mute() noexcept
{
    inner.clear();
    outer.clear();
}

} // namespace fv3
