#include "fv3/delay_f.h"
#include "simd/float4.h"

#include <cinttypes>
#include <cstdio>
#include <new>

namespace fv3
{

SIMD_HOT_LOOP void delay_f::processBlock (float* x, std::int64_t count) noexcept
{
    if (line.size <= 0)
        return;
    for (std::int64_t done = 0; done < count;)
    {
        // The inputs go in first, so that a piece longer than the delay reads its own start.
        const std::int64_t n = std::min (count - done, linearRing::slack);
        line.reserve (n);
        copySamples (x + done, n, line.cursor);
        copySamples (line.cursor - line.size, n, x + done);
        line.cursor += n;
        done += n;
    }
}

void delay_f::setsize (std::int64_t n)
{
    if (n < 1)
        return;
    try
    {
        line.resizeCarrying (n, linearRing::silence::first); // the pending output comes after it
    }
    catch (const std::bad_alloc&)
    {
        std::fprintf (stderr, "delay::setsize(%" PRId64 ") bad_alloc\n", n);
        throw;
    }
}

} // namespace fv3
