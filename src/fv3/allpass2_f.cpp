#include "fv3/allpass2_f.h"

#include "simd/float4.h"

#include <cinttypes>
#include <cstdio>
#include <new>

namespace fv3
{

SIMD_HOT_LOOP void allpass2_f::processBlock (float* x, std::int64_t count, float* innerWritten, float* outerWritten) noexcept
{
    const float gi = innerFeedback, go = outerFeedback, di = innerDecay, dO = outerDecay;
    for (std::int64_t done = 0; done < count;)
    {
        // Runs up to the next wrap of either buffer need no index tests.
        const std::int64_t run = std::min ({ count - done, inner.size - inner.index, outer.size - outer.index });
        float* const in = inner.buffer.get() + inner.index - done;
        float* const out = outer.buffer.get() + outer.index - done;
        std::int64_t i = done;
        {
            // Four samples at a time: each sample reads and then writes its own positions, which are
            // distinct within a run, so the group's reads meet none of its writes.
            const float4 gi4 (gi), go4 (go), di4 (di), do4 (dO);
            for (; i + 4 <= done + run; i += 4)
            {
                float4 u, v;
                const float4 y = allpass2Step (float4::load (x + i), float4::load (out + i), float4::load (in + i), go4, gi4, do4, di4, u, v);
                v.store (out + i);
                u.store (in + i);
                u.store (innerWritten + i);
                v.store (outerWritten + i);
                y.store (x + i);
            }
        }
        for (; i < done + run; ++i)
        {
            float u, v;
            const float y = allpass2Step (x[i], out[i], in[i], go, gi, dO, di, u, v);
            out[i] = v;
            in[i] = u;
            innerWritten[i] = u;
            outerWritten[i] = v;
            x[i] = y;
        }
        inner.advance (run);
        outer.advance (run);
        done += run;
    }
}

void allpass2_f::setsize (std::int64_t innerLen, std::int64_t outerLen)
{
    if (innerLen < 1 || outerLen < 1)
        return;
    if (innerLen == inner.size && outerLen == outer.size)
    {
        inner.clear();
        outer.clear();
        return;
    }
    // Allocate both before touching the element, so a failure leaves it as it was.
    ring freshInner, freshOuter;
    try
    {
        freshInner.reallocate (innerLen);
        freshOuter.reallocate (outerLen);
    }
    catch (const std::bad_alloc&)
    {
        std::fprintf (stderr, "allpass2::setsize(%" PRId64 ",%" PRId64 ") bad_alloc\n", innerLen, outerLen);
        throw;
    }
    inner = std::move (freshInner);
    outer = std::move (freshOuter);
}

void allpass2_f::mute() noexcept
{
    inner.zero();
    outer.zero();
}

} // namespace fv3
