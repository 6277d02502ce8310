#include "fv3/comb_f.h"

#include <cinttypes>
#include <cstdio>
#include <new>

namespace fv3
{

void comb_f::setsize (std::int64_t n)
{
    if (n < 1)
        return;
    try
    {
        // Running the comb with zero input outputs each pending sample once, flushed.
        line.resizeCarrying (n, [] (float v) { return flush (v); });
    }
    catch (const std::bad_alloc&)
    {
        std::fprintf (stderr, "comb::setsize(%" PRId64 ") bad_alloc\n", n);
        throw;
    }
    lowpassState = 0.0f;
}

} // namespace fv3
