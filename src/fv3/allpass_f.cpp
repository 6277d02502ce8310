#include "fv3/allpass_f.h"

#include "simd/float4.h"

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
    line.walk (count, [x, g, vectors] (float* slot, std::int64_t done, std::int64_t length) {
        float* const in = x + done;
        std::int64_t i = 0;
        if (vectors)
        {
            const float4 g4 (g);
            for (; i + 4 <= length; i += 4)
            {
                float4 t;
                const float4 y = allpassStep (float4::load (in + i), float4::load (slot + i), g4, t);
                t.store (slot + i);
                y.store (in + i);
            }
        }
        for (; i < length; ++i)
        {
            in[i] = allpassStep (in[i], slot[i], g, slot[i]);
        }
    });
}

void allpass_f::setsize (std::int64_t n)
{
    if (n < 1)
        return;
    const float g = feedback;
    try
    {
        // With zero input each pending sample b leaves as b − g·(g·b), flushed.
        line.resizeCarrying (n, [g] (float b) {
            float written;
            return flush (allpassStep (0.0f, b, g, written));
        });
    }
    catch (const std::bad_alloc&)
    {
        std::fprintf (stderr, "allpass::setsize(%" PRId64 ") bad_alloc\n", n);
        throw;
    }
}

} // namespace fv3
