#include "fv3/allpass_f.h"

#include "simd/float4.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <new>

namespace fv3
{

SIMD_HOT_LOOP void allpass_f::processBlock (float* x, std::int64_t count) noexcept
{
    const float g = feedback;
    // With at least four samples of delay, four samples at a time read nothing they write.
    const bool vectors = line.size >= 4;
    for (std::int64_t done = 0; done < count;)
    {
        const std::int64_t n = std::min (count - done, linearRing::slack);
        reserve (n);
        float* const in = x + done;
        const float* const read = readCursor();
        float* const write = writeCursor();
        std::int64_t i = 0;
        if (vectors)
        {
            const float4 g4 (g);
            for (; i + 4 <= n; i += 4)
            {
                float4 t;
                const float4 y = allpassStep (float4::load (in + i), float4::load (read + i), g4, t);
                t.store (write + i);
                y.store (in + i);
            }
        }
        for (; i < n; ++i)
            in[i] = allpassStep (in[i], read[i], g, write[i]);
        advance (n);
        done += n;
    }
}

void allpass_f::setsize (std::int64_t n)
{
    if (n < 1)
        return;
    const float g = feedback;
    try
    {
        // The newest samples stay pending (growing puts silence before them); with zero input each
        // pending sample b then leaves as b − g·(g·b), flushed.
        const std::int64_t kept = std::min (line.size, n);
        line.resizeCarrying (n, linearRing::silence::first);
        for (float* b = line.cursor - kept; b < line.cursor; ++b)
        {
            float written;
            *b = flush (allpassStep (0.0f, *b, g, written));
        }
    }
    catch (const std::bad_alloc&)
    {
        std::fprintf (stderr, "allpass::setsize(%" PRId64 ") bad_alloc\n", n);
        throw;
    }
}

} // namespace fv3
